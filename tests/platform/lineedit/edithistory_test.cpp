// TEditHistory driven as the input field drives it, on a TGapBuffer and without a widget:
// seeded random edits, each a step of its own, undone and redone against the texts
// recorded after each; and how runs of typing and deleting group into steps.
#include "platform/lineedit/edithistory.h"
#include "text_compare.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using platform::TEditHistory;
using platform::TGapBuffer;
using namespace Qt::StringLiterals;

namespace {

// The input field's editing (platform/components/edit.cpp) reduced to its text, cursor,
// selection and history: the same calls to the history in the same order.
class TField {
public:
  TGapBuffer Chars;
  TEditHistory History;
  qsizetype Cursor = 0, SelStart = 0, SelEnd = 0;

  TEditHistory::TState State() const { return {Cursor, SelStart, SelEnd}; }
  bool HasSelection() const { return SelEnd > SelStart; }

  void SetText(const QString &Text) {
    Chars.assign(Text);
    History.Clear();
    Cursor = Chars.size();
    SelStart = SelEnd = 0;
  }
  void Separate() { History.Separate(); }

  // To Position, selecting from the anchor when Mark.
  void MoveTo(qsizetype Position, bool Mark = false) {
    if (Position != Cursor)
      Separate();
    if (Mark) {
      const qsizetype Anchor = !HasSelection() ? Cursor : Cursor == SelStart ? SelEnd : SelStart;
      SelStart = std::min(Anchor, Position);
      SelEnd = std::max(Anchor, Position);
    } else {
      SelStart = SelEnd = 0;
    }
    Cursor = Position;
  }

  // Each returns whether it edited: whether it recorded anything.
  bool Type(const QString &Text) {
    const bool Removed = RemoveSelectedText();
    return InternalInsert(Text) || Removed;
  }
  bool Paste(const QString &Text) {
    if (Text.isEmpty() && !HasSelection())
      return false;
    Separate();
    Type(Text);
    Separate();
    return true;
  }
  bool Backspace() {
    if (HasSelection())
      return RemoveSelectedText();
    if (Cursor == 0)
      return false;
    --Cursor;
    qsizetype Count = 1;
    if (Cursor > 0 && Chars.at(Cursor).isLowSurrogate() && Chars.at(Cursor - 1).isHighSurrogate()) {
      --Cursor;
      Count = 2;
    }
    return InternalDelete(true, Count);
  }
  bool Delete() {
    if (HasSelection())
      return RemoveSelectedText();
    const bool Pair = Cursor + 1 < Chars.size() && Chars.at(Cursor).isHighSurrogate() &&
                      Chars.at(Cursor + 1).isLowSurrogate();
    return InternalDelete(false, Pair ? 2 : 1);
  }

  void Undo(const TEditHistory::TChanged &Changed) { Step(false, Changed); }
  void Redo(const TEditHistory::TChanged &Changed) { Step(true, Changed); }

private:
  bool InternalInsert(const QString &Text) {
    if (Text.isEmpty())
      return false;
    if (HasSelection())
      History.Selection(State());
    Chars.insert(Cursor, Text);
    History.Inserted(Cursor, Text.size(), {Cursor + 1, SelStart, SelEnd});
    Cursor += Text.size();
    return true;
  }
  bool InternalDelete(bool WasBackspace, qsizetype Count) {
    Count = std::min(Count, Chars.size() - Cursor);
    if (Count <= 0)
      return false;
    if (HasSelection())
      History.Selection(State());
    const QString Removed = Chars.mid(Cursor, Count);
    if (WasBackspace)
      History.Backspaced(Cursor, Removed, {Cursor + Count - 1, SelStart, SelEnd});
    else
      History.Deleted(Cursor, Removed, State());
    Chars.remove(Cursor, Count);
    return true;
  }
  bool RemoveSelectedText() {
    if (SelStart >= SelEnd || SelEnd > Chars.size())
      return false;
    Separate();
    History.Selection(State());
    History.SelectionRemoved(Chars, SelStart, SelEnd - SelStart,
                             SelStart <= Cursor && Cursor < SelEnd, State());
    if (Cursor > SelStart)
      Cursor -= std::min(Cursor, SelEnd) - SelStart;
    SelStart = SelEnd = 0;
    return true;
  }
  void Step(bool Forward, const TEditHistory::TChanged &Changed) {
    if (!(Forward ? History.CanRedo() : History.CanUndo()))
      return;
    SelStart = SelEnd = 0;
    TEditHistory::TState Now = State();
    if (Forward)
      History.Redo(Chars, Now, Changed);
    else
      History.Undo(Chars, Now, Changed);
    Cursor = Now.Cursor;
    SelStart = Now.SelStart;
    SelEnd = Now.SelEnd;
  }
};

// The changes undo and redo report, replayed on a plain string that starts as the text
// before the step; each is checked against the buffer when it is reported.
class TReplay {
public:
  explicit TReplay(const TField &Field) : Field(Field), Model(Field.Chars.text()) {}

  TEditHistory::TChanged Changed() {
    return [this](qsizetype At, qsizetype Length, bool Inserted) {
      ASSERT_GE(At, 0);
      ASSERT_GT(Length, 0);
      if (Inserted) { // told after the insertion: the text holds it already
        ASSERT_EQ(Field.Chars.size(), Model.size() + Length);
        ASSERT_LE(At, Model.size());
        Model.insert(At, Field.Chars.mid(At, Length));
      } else { // told before the removal: the text holds it still
        ASSERT_EQ(Field.Chars.size(), Model.size());
        ASSERT_LE(At + Length, Model.size());
        Model.remove(At, Length);
      }
    };
  }
  const QString &Text() const { return Model; }

private:
  const TField &Field;
  QString Model;
};

// The cursor and selection lie in the text.
void ExpectInText(const TField &Field) {
  const qsizetype Size = Field.Chars.size();
  EXPECT_TRUE(0 <= Field.Cursor && Field.Cursor <= Size)
      << "cursor " << Field.Cursor << " in a text of " << Size;
  EXPECT_TRUE(0 <= Field.SelStart && Field.SelStart <= Field.SelEnd && Field.SelEnd <= Size)
      << "selection " << Field.SelStart << ".." << Field.SelEnd << " in a text of " << Size;
}

class TRandomHistory : public testing::TestWithParam<unsigned> {
protected:
  std::mt19937 Random{GetParam()};
  TField Field;
  // The text after each step, the first before any; Texts[Done] is the text now.
  std::vector<QString> Texts{QString()};
  // The cursor and selection before each step's edit, which undoing it restores.
  std::vector<TEditHistory::TState> Before{{}};
  std::size_t Done = 0;

  qsizetype Uniform(qsizetype Low, qsizetype High) {
    return std::uniform_int_distribution<qsizetype>(Low, High)(Random);
  }
  QString Run(qsizetype Length) {
    QString Chars;
    while (Chars.size() < Length)
      if (Uniform(0, 4) == 0)
        Chars += QString::fromUtf16(u"\U0001F600"); // a surrogate pair
      else
        Chars += QChar(char16_t(u'a' + Uniform(0, 25)));
    return Chars;
  }

  // One edit at a random place, as a step of its own; returns what it was.
  std::string Edit() {
    const qsizetype Size = Field.Chars.size();
    // Not between the halves of a surrogate pair, where the field never puts the cursor.
    const auto Place = [&] {
      qsizetype At = Uniform(0, Size);
      if (At > 0 && At < Size && Field.Chars.at(At).isLowSurrogate())
        --At;
      return At;
    };
    std::string Did;
    switch (Uniform(0, 9)) {
    case 0: // select most or all of the text, which keeps its whole array
      Field.MoveTo(Uniform(0, Size / 8));
      Field.MoveTo(Uniform(Size - Size / 8, Size), true);
      Did = "select most, ";
      break;
    case 1:
    case 2: {
      const qsizetype From = Place(), To = Place();
      Field.MoveTo(From);
      Field.MoveTo(To, true);
      Did = "select " + std::to_string(From) + ".." + std::to_string(To) + ", ";
      break;
    }
    case 3:
    case 4:
      Field.MoveTo(Place());
      Did = "at " + std::to_string(Field.Cursor) + ", ";
      break;
    default: // where the last edit left the cursor
      break;
    }
    const TEditHistory::TState Edited = Field.State();
    bool Recorded = false;
    switch (Uniform(0, 6)) {
    case 0:
    case 1:
      Recorded = Field.Type(Run(Uniform(1, 3)));
      Did += "type";
      break;
    case 2: // a long paste, most of the text
      Recorded = Field.Paste(Run(Uniform(200, 2000)));
      Did += "paste";
      break;
    case 3:
      Recorded = Field.Paste(Run(Uniform(0, 5)));
      Did += "paste a little";
      break;
    case 4:
    case 5:
      Recorded = Field.Backspace();
      Did += "backspace";
      break;
    default:
      Recorded = Field.Delete();
      Did += "delete";
    }
    Field.Separate();
    if (Recorded)
      Record(Edited);
    else
      EXPECT_TRUE(SameText(Field.Chars.text(), Texts[Done])) << "an edit that recorded nothing";
    return Did;
  }
  // A new step, which drops the steps undone.
  void Record(TEditHistory::TState Edited) {
    Texts.resize(++Done);
    Texts.push_back(Field.Chars.text());
    if (Edited.SelStart == Edited.SelEnd) // an empty selection is none
      Edited.SelStart = Edited.SelEnd = 0;
    Before.resize(Done);
    Before.push_back(Edited);
  }

  void Undo() {
    ASSERT_TRUE(Field.History.CanUndo());
    TReplay Replay(Field);
    Field.Undo(Replay.Changed());
    --Done;
    ASSERT_TRUE(SameText(Field.Chars.text(), Texts[Done]));
    EXPECT_TRUE(SameText(Replay.Text(), Texts[Done]));
    EXPECT_EQ(Field.Cursor, Before[Done + 1].Cursor);
    EXPECT_EQ(Field.SelStart, Before[Done + 1].SelStart);
    EXPECT_EQ(Field.SelEnd, Before[Done + 1].SelEnd);
    ExpectInText(Field);
  }
  void Redo() {
    ASSERT_TRUE(Field.History.CanRedo());
    TReplay Replay(Field);
    Field.Redo(Replay.Changed());
    ++Done;
    ASSERT_TRUE(SameText(Field.Chars.text(), Texts[Done]));
    EXPECT_TRUE(SameText(Replay.Text(), Texts[Done]));
    ExpectInText(Field);
  }
  void ExpectAvailable() {
    EXPECT_EQ(Field.History.CanUndo(), Done > 0);
    EXPECT_EQ(Field.History.CanRedo(), Done + 1 < Texts.size());
  }
  std::string Where(int Step, const std::string &Did) const {
    return "seed " + std::to_string(GetParam()) + ", step " + std::to_string(Step) + ": " + Did;
  }
};

// Edits, undos and redos mixed: a new edit after undoing drops what could be redone.
TEST_P(TRandomHistory, StepsBackAndForthThroughTheRecordedTexts) {
  for (int Step = 0; Step < 1500; ++Step) {
    std::string Did;
    const int Kind = int(Uniform(0, 9));
    if (Kind == 0 && Done > 0) {
      Did = "undo";
      SCOPED_TRACE(Where(Step, Did));
      Undo();
    } else if (Kind == 1 && Done + 1 < Texts.size()) {
      Did = "redo";
      SCOPED_TRACE(Where(Step, Did));
      Redo();
    } else {
      Did = Edit();
    }
    SCOPED_TRACE(Where(Step, Did));
    ExpectAvailable();
    if (HasFailure())
      return;
  }
}

// Every step undone in turn, then redone; then undoing part way and editing there drops
// the rest.
TEST_P(TRandomHistory, UndoesAllRedoesAllAndForgetsWhatANewEditReplaced) {
  for (int Step = 0; Step < 300; ++Step) {
    const std::string Did = Edit();
    SCOPED_TRACE(Where(Step, Did));
    ASSERT_FALSE(HasFailure());
  }
  const std::size_t Steps = Done;
  ASSERT_GT(Steps, 200u);
  while (Done > 0) {
    SCOPED_TRACE(Where(int(Done), "undo"));
    ASSERT_NO_FATAL_FAILURE(Undo());
    ExpectAvailable();
  }
  EXPECT_FALSE(Field.History.CanUndo());
  while (Done < Steps) {
    SCOPED_TRACE(Where(int(Done), "redo"));
    ASSERT_NO_FATAL_FAILURE(Redo());
    ExpectAvailable();
  }
  EXPECT_FALSE(Field.History.CanRedo());

  for (std::size_t Back = Steps / 2; Back > 0; --Back)
    ASSERT_NO_FATAL_FAILURE(Undo());
  ASSERT_TRUE(Field.History.CanRedo());
  const TEditHistory::TState Edited = Field.State();
  Field.Type(u"new"_s);
  Field.Separate();
  Record(Edited);
  EXPECT_FALSE(Field.History.CanRedo());
  while (Done > 0) {
    SCOPED_TRACE(Where(int(Done), "undo after the new edit"));
    ASSERT_NO_FATAL_FAILURE(Undo());
  }
  EXPECT_FALSE(Field.History.CanUndo());
}

INSTANTIATE_TEST_SUITE_P(EditHistory, TRandomHistory, testing::Values(1u, 7u, 42u, 20261215u),
                         [](const auto &Seed) { return "seed_" + std::to_string(Seed.param); });

// Keys as a short script: a letter is typed, < is Backspace, > is Delete, a digit moves
// the cursor there, + and a digit selects from the cursor to there, (text) is a paste.
void Play(TField &Field, const char *Keys) {
  for (const char *Key = Keys; *Key != 0; ++Key) {
    if (*Key == '<') {
      Field.Backspace();
    } else if (*Key == '>') {
      Field.Delete();
    } else if (*Key >= '0' && *Key <= '9') {
      Field.MoveTo(*Key - '0');
    } else if (*Key == '+') {
      ++Key;
      Field.MoveTo(*Key - '0', true);
    } else if (*Key == '(') {
      const char *End = std::strchr(Key, ')');
      Field.Paste(QString::fromLatin1(Key + 1, End - Key - 1));
      Key = End;
    } else {
      Field.Type(QString(QChar::fromLatin1(*Key)));
    }
  }
}

// Which edits make one step: typing until the cursor moves, a run of Backspaces or of
// Deletes, a removed selection with what replaced it, a paste. The field's own tests
// check the grouping at length against Qt's line edit.
TEST(EditHistory, GroupsRunsIntoSteps) {
  struct TCase {
    const char *Name;
    QString Start;
    const char *Keys;
    QString Edited;
    std::vector<QString> Undone; // the text after each undo, until none is left
  };
  const std::vector<TCase> Cases = {
      {"typing", u""_s, "abc", u"abc"_s, {u""_s}},
      {"typing, then typing elsewhere", u""_s, "ab1x", u"axb"_s, {u"ab"_s, u""_s}},
      {"Backspaces", u"abcd"_s, "<<<", u"a"_s, {u"abcd"_s}},
      {"Deletes", u"abcd"_s, "0>>", u"cd"_s, {u"abcd"_s}},
      {"typing, then Backspace", u""_s, "ab<", u"a"_s, {u"ab"_s, u""_s}},
      {"a selection typed over", u"hello"_s, "1+4XY", u"hXYo"_s, {u"hello"_s}},
      {"a paste after typing", u""_s, "ab(cd)", u"abcd"_s, {u"ab"_s, u""_s}},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TField Field;
    Field.SetText(Case.Start);
    Play(Field, Case.Keys);
    EXPECT_TRUE(SameText(Field.Chars.text(), Case.Edited));
    for (const QString &Text : Case.Undone) {
      ASSERT_TRUE(Field.History.CanUndo());
      Field.Undo([](qsizetype, qsizetype, bool) {});
      EXPECT_TRUE(SameText(Field.Chars.text(), Text));
    }
    EXPECT_FALSE(Field.History.CanUndo());
  }
}

// A step that typed records, for redo to return to, the cursor after its first character
// (as Qt's line edit does); when it typed at the end, that is one past the end of the text
// the step before it leaves. Redoing that earlier step must still leave the cursor in the
// text, where the next typing goes.
TEST(EditHistory, RedoLeavesTheCursorInTheText) {
  const auto Ignore = [](qsizetype, qsizetype, bool) {};
  TField Field;
  Play(Field, "ab02c");
  Field.Undo(Ignore);
  Field.Undo(Ignore);
  Field.Redo(Ignore);
  EXPECT_TRUE(SameText(Field.Chars.text(), u"ab"_s));
  EXPECT_EQ(Field.Cursor, 2);
  Play(Field, "x");
  EXPECT_TRUE(SameText(Field.Chars.text(), u"abx"_s));
}

} // namespace
