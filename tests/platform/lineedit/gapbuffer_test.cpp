// TGapBuffer against a plain QString: seeded random edits, with every read compared with
// the string after every step, and a few edge cases by name.
#include "platform/lineedit/gapbuffer.h"
#include "text_compare.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using platform::TGapBuffer;
using platform::TTaken;
using namespace Qt::StringLiterals;

namespace {

// Everything the buffer tells of its text, compared with the string it should hold.
void ExpectHolds(const TGapBuffer &Chars, const QString &Model) {
  ASSERT_EQ(Chars.size(), Model.size());
  EXPECT_EQ(Chars.isEmpty(), Model.isEmpty());
  ASSERT_TRUE(SameText(Chars.text(), Model));
  for (qsizetype At = 0; At < Model.size(); ++At)
    if (Chars.at(At) != Model.at(At)) {
      ADD_FAILURE() << "at(" << At << ")";
      return;
    }
  // The text lies in at most two contiguous pieces: before the gap and after it.
  QString Joined;
  int Pieces = 0;
  for (qsizetype At = 0; At < Chars.size(); ++Pieces) {
    const QStringView Piece = Chars.piece(At);
    ASSERT_FALSE(Piece.isEmpty()) << "piece(" << At << ")";
    Joined += Piece;
    At += Piece.size();
  }
  EXPECT_LE(Pieces, 2);
  EXPECT_TRUE(SameText(Joined, Model));
}

// Reads at one place: each must show the model's characters there.
void ExpectReadsAt(const TGapBuffer &Chars, const QString &Model, qsizetype At, qsizetype Length) {
  EXPECT_EQ(Chars.mid(At, Length), Model.mid(At, Length));
  QString Copied(Length, QChar(u'#'));
  Chars.copy(At, Length, reinterpret_cast<char16_t *>(Copied.data()));
  EXPECT_EQ(Copied, Model.mid(At, Length));
  const QStringView After = Chars.piece(At);
  EXPECT_EQ(After.isEmpty(), At == Model.size());
  EXPECT_EQ(After, QStringView(Model).mid(At, After.size()));
  const QStringView Before = Chars.pieceBefore(At);
  EXPECT_EQ(Before.isEmpty(), At == 0);
  EXPECT_EQ(Before, QStringView(Model).mid(At - Before.size(), Before.size()));
}

class TRandomEdits : public testing::TestWithParam<unsigned> {
protected:
  std::mt19937 Random{GetParam()};

  qsizetype Uniform(qsizetype Low, qsizetype High) {
    return std::uniform_int_distribution<qsizetype>(Low, High)(Random);
  }
  // Mostly a few characters, as typed; sometimes a long run, as pasted. Letters, a
  // two-unit character (a surrogate pair) and the odd lone unit of one.
  QString Run() {
    const qsizetype Length = Uniform(0, 9) == 0 ? Uniform(40, 700) : Uniform(1, 4);
    QString Chars;
    while (Chars.size() < Length) {
      switch (Uniform(0, 5)) {
      case 0:
        Chars += QString::fromUtf16(u"\U0001F600");
        break;
      case 1:
        Chars += QChar(char16_t(0xD83D)); // half a pair: a buffer of code units keeps it
        break;
      case 2:
        Chars += QChar(u'\u00E9');
        break;
      default:
        Chars += QChar(char16_t(u'a' + Uniform(0, 25)));
      }
    }
    return Chars;
  }
};

// What take() removed, and the text it must come back to.
struct TOutstanding {
  qsizetype From;
  TTaken Taken;
  QString Before;
};

TEST_P(TRandomEdits, KeepTheTextAPlainStringKeeps) {
  TGapBuffer Chars;
  QString Model;
  std::vector<TOutstanding> Taken; // take()s not yet put back, the last one first
  int Wholes = 0;                  // take()s that kept the whole array
  for (int Step = 0; Step < 4000; ++Step) {
    const qsizetype Size = Model.size();
    const qsizetype At = Uniform(0, Size);
    const qsizetype Tail = Size - At;
    // A long text shrinks more often than it grows, so that it stays a few KiB.
    const int Kind = int(Uniform(0, Size > 3000 ? 12 : 9));
    std::string Did;
    if (Kind == 0) {
      // take() and put() are for undo: while anything is taken, the text changes only by
      // nested take()s and put()s, and by edits that cancel out (which move the gap).
      // Often most of the text, which keeps the whole array instead of copying.
      const qsizetype From = Uniform(0, 1) ? Uniform(0, Size / 4) : At;
      const qsizetype Rest = Size - From;
      const qsizetype Length = Rest == 0       ? 0
                               : Uniform(0, 1) ? Uniform((Rest + 1) / 2, Rest)
                                               : Uniform(1, std::min(Rest, 1 + Rest / 8));
      Did = "take(" + std::to_string(From) + ", " + std::to_string(Length) + ")";
      TOutstanding Next{From, Chars.take(From, Length), Model};
      EXPECT_EQ(Next.Taken.size(), Length);
      EXPECT_EQ(Next.Taken.text(), Model.mid(From, Length));
      Wholes += !Next.Taken.isCopy();
      Model.remove(From, Length);
      Taken.push_back(std::move(Next));
    } else if (Kind == 1 && !Taken.empty()) {
      TOutstanding &Last = Taken.back();
      Did = "put(" + std::to_string(Last.From) + ")";
      Chars.put(Last.From, Last.Taken);
      Model = Last.Before;
      Taken.pop_back();
    } else if (Kind == 2 || !Taken.empty()) {
      const QString Passing = Run();
      Did = "insert then remove " + std::to_string(Passing.size()) + " at " + std::to_string(At);
      Chars.insert(At, Passing);
      Chars.remove(At, Passing.size());
    } else if (Kind == 3 && Uniform(0, 11) == 0) {
      Model = Uniform(0, 3) == 0 ? QString() : Run();
      Did = "assign " + std::to_string(Model.size());
      Chars.assign(Model);
    } else if (Kind <= 6) {
      const QString Run1 = Run();
      Did = "insert " + std::to_string(Run1.size()) + " at " + std::to_string(At);
      Chars.insert(At, Run1);
      Model.insert(At, Run1);
    } else {
      const qsizetype Length = Uniform(0, Uniform(0, 7) == 0 ? Tail : std::min<qsizetype>(Tail, 3));
      Did = "remove(" + std::to_string(At) + ", " + std::to_string(Length) + ")";
      Chars.remove(At, Length);
      Model.remove(At, Length);
    }
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", step " + std::to_string(Step) + ": " +
                 Did);
    ExpectHolds(Chars, Model);
    for (int Read = 0; Read < 3; ++Read) {
      const qsizetype From = Uniform(0, Model.size());
      ExpectReadsAt(Chars, Model, From, Uniform(0, Model.size() - From));
    }
    if (HasFailure())
      return;
  }
  while (!Taken.empty()) {
    Chars.put(Taken.back().From, Taken.back().Taken);
    Model = Taken.back().Before;
    Taken.pop_back();
  }
  ExpectHolds(Chars, Model);
  EXPECT_GE(Wholes, 10) << "the seed hardly takes most of the text";
}

INSTANTIATE_TEST_SUITE_P(GapBuffer, TRandomEdits, testing::Values(1u, 7u, 42u, 20261215u),
                         [](const auto &Seed) { return "seed_" + std::to_string(Seed.param); });

TEST(GapBuffer, EmptyReadsNothing) {
  TGapBuffer Chars;
  ExpectHolds(Chars, {});
  ExpectReadsAt(Chars, {}, 0, 0);
  EXPECT_EQ(Chars.mid(-3, 10), QString());
  Chars.remove(0, 0);
  Chars.insert(0, u"");
  TTaken Nothing = Chars.take(0, 0);
  EXPECT_EQ(Nothing.size(), 0);
  Chars.put(0, Nothing);
  Chars.assign(u"");
  ExpectHolds(Chars, {});
}

TEST(GapBuffer, MidClampsToTheText) {
  TGapBuffer Chars;
  Chars.assign(u"abcdef");
  Chars.insert(3, u"XY"); // the gap in the middle
  EXPECT_EQ(Chars.mid(0, 4), u"abcX");
  EXPECT_EQ(Chars.mid(6, 100), u"ef");
  EXPECT_EQ(Chars.mid(9, 1), QString());
}

// Removals at either end, with the gap at the other end, in the middle or right there.
TEST(GapBuffer, RemovesAtTheEnds) {
  for (const qsizetype GapAt : {0, 3, 6}) {
    SCOPED_TRACE("gap at " + std::to_string(GapAt));
    TGapBuffer Chars;
    Chars.assign(u"abcdef");
    Chars.insert(GapAt, u"+");
    Chars.remove(GapAt, 1);
    Chars.remove(0, 1);
    ExpectHolds(Chars, u"bcdef"_s);
    Chars.remove(Chars.size() - 2, 2);
    ExpectHolds(Chars, u"bcd"_s);
    Chars.remove(0, Chars.size());
    ExpectHolds(Chars, {});
    Chars.insert(0, u"z");
    ExpectHolds(Chars, u"z"_s);
  }
}

// Taking everything keeps the whole array and leaves an empty buffer that still edits.
TEST(GapBuffer, TakesEverythingAndPutsItBack) {
  TGapBuffer Chars;
  Chars.assign(u"hello");
  TTaken All = Chars.take(0, 5);
  EXPECT_FALSE(All.isCopy());
  EXPECT_EQ(All.text(), u"hello");
  ExpectHolds(Chars, {});
  Chars.insert(0, u"xy"); // edits that cancel out before the put
  Chars.remove(0, 2);
  Chars.put(0, All);
  ExpectHolds(Chars, u"hello"_s);
  EXPECT_EQ(All.size(), 0);
}

// Both paths of take(), put back after the gap has moved elsewhere, and into a buffer
// whose array changed: a copy goes back by insertion, a whole only where it was taken.
TEST(GapBuffer, PutsBackAfterTheGapMoved) {
  struct TCase {
    qsizetype From, Length;
    bool Copy;
  };
  for (const TCase Case :
       {TCase{2, 3, true}, TCase{1, 7, false}, TCase{0, 9, false}, TCase{9, 1, true}}) {
    SCOPED_TRACE("take(" + std::to_string(Case.From) + ", " + std::to_string(Case.Length) + ")");
    TGapBuffer Chars;
    Chars.assign(u"0123456789");
    TTaken Taken = Chars.take(Case.From, Case.Length);
    EXPECT_EQ(Taken.isCopy(), Case.Copy);
    QString Rest = u"0123456789"_s;
    Rest.remove(Case.From, Case.Length);
    ExpectHolds(Chars, Rest);
    Chars.insert(Chars.size(), u"tail"); // the gap to the end, and back to the start
    Chars.insert(0, u"head");
    Chars.remove(Chars.size() - 4, 4);
    Chars.remove(0, 4);
    ExpectHolds(Chars, Rest);
    Chars.put(Case.From, Taken);
    ExpectHolds(Chars, u"0123456789"_s);
  }
}

// A copy grows by the runs beside it (a run of Backspaces or Deletes) and goes back whole.
TEST(GapBuffer, PutsBackAGrownCopy) {
  TGapBuffer Chars;
  Chars.assign(u"abcdefgh");
  TTaken Taken = Chars.take(3, 1); // "d"
  Chars.remove(2, 1);              // "c", before it
  Taken.prepend(u"c");
  Chars.remove(2, 1); // "e", after it
  Taken.append(u"e");
  EXPECT_EQ(Taken.text(), u"cde");
  EXPECT_EQ(Taken.size(), 3);
  ExpectHolds(Chars, u"abfgh"_s);
  Chars.put(2, Taken);
  ExpectHolds(Chars, u"abcdefgh"_s);
}

TEST(GapBuffer, MovedFromIsEmpty) {
  TGapBuffer Chars;
  Chars.assign(u"abc");
  TGapBuffer Other(std::move(Chars));
  ExpectHolds(Chars, {}); // NOLINT(bugprone-use-after-move): the moved-from state is stated
  ExpectHolds(Other, u"abc"_s);
  Chars.insert(0, u"x");
  ExpectHolds(Chars, u"x"_s);
}

// A text taken over holds the buffer's characters in its own array, not a copy; the edits
// after it (the gap opening where the array grows, moving, a removal of most of the text
// and its return) keep the text, and a holder the array was shared with sees none of them.
TEST(GapBuffer, TakesOverATextAndEditsIt) {
  struct TCase {
    const char *Name;
    qsizetype Length, Unused;
    bool Shared, TakenOver;
  };
  const TCase Cases[] = {
      {"the whole text", 5000, 0, false, true},
      {"all but a trailing line break", 5000, 2, false, true},
      {"a text shared with another holder", 5000, 1, true, true},
      {"a short text", 3, 0, false, true},
      {"a first line far shorter than the text", 100, 4900, false, false},
      {"nothing of it", 0, 10, false, false},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    QString Text(Case.Length + Case.Unused, Qt::Uninitialized);
    for (qsizetype At = 0; At < Text.size(); ++At)
      Text[At] = QChar(char16_t(u'a' + At % 23));
    const QString Other = Case.Shared ? Text : QString(); // shares the array
    const QString Was(Text.constData(), Text.size());     // a copy of its own
    QString Model = Text.left(Case.Length);
    const QChar *Array = Text.constData();
    TGapBuffer Chars;
    Chars.insert(0, std::move(Text), Case.Length);
    ExpectHolds(Chars, Model);
    EXPECT_EQ(Case.Length > 0 && Chars.piece(0).data() == Array, Case.TakenOver);
    // Into the room the text left first, then past it with the gap inside the text.
    const std::pair<qsizetype, QString> Inserts[] = {{Model.size() / 2, u"+"_s},
                                                     {Model.size() / 3, u"+-+-+"_s},
                                                     {Model.size(), u"+-"_s},
                                                     {0, u"-"_s}};
    for (const auto &[At, Run] : Inserts) {
      Chars.insert(At, Run);
      Model.insert(At, Run);
      ExpectHolds(Chars, Model);
    }
    Chars.remove(1, std::min<qsizetype>(3, Model.size() - 1));
    Model.remove(1, std::min<qsizetype>(3, Model.size() - 1));
    ExpectHolds(Chars, Model);
    TGapBuffer Moved(std::move(Chars));
    TTaken Most = Moved.take(1, Model.size() - 2);
    ExpectHolds(Moved, Model.left(1) + Model.right(1));
    Moved.put(1, Most);
    ExpectHolds(Moved, Model);
    Moved.assign(u"new");
    ExpectHolds(Moved, u"new"_s);
    if (Case.Shared) {
      EXPECT_TRUE(SameText(Other, Was));
    }
  }
}

// A text of megabytes lives in huge pages: the same edits there.
TEST(GapBuffer, EditsATextOfMegabytes) {
  QString Model(3 << 20, QChar(u'm'));
  for (qsizetype At = 0; At < Model.size(); At += 4099)
    Model[At] = QChar(char16_t(u'a' + At % 26));
  TGapBuffer Chars;
  Chars.assign(Model);
  Chars.insert(1 << 20, u"mid");
  Model.insert(1 << 20, u"mid");
  ExpectHolds(Chars, Model);
  TTaken Most = Chars.take(10, Model.size() - 20);
  EXPECT_FALSE(Most.isCopy());
  ExpectHolds(Chars, Model.left(10) + Model.right(10));
  Chars.put(10, Most);
  ExpectHolds(Chars, Model);
}

} // namespace
