// The input field with an input method, beside Qt's line edit: every query answered as
// it answers, the composing cursor kept in view at the end of a long text, the cursor's
// rectangle sent once per change, and undo keys that keep what is being composed.
#include "platform/components/edit.h"
#include "testfield.h"

#include <QApplication>
#include <QDebug>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using platform::TEdit;
using namespace Qt::StringLiterals;

namespace {

// Both fields at the designed size in the same fully hinted font.
template <class TField> void Prepare(TField &Field, const QString &Text) {
  Field.resize(265, 21);
  QFont Hinted = Field.font();
  Hinted.setHintingPreference(QFont::PreferFullHinting);
  Field.setFont(Hinted);
  Field.setText(Text);
}

// Shown; Active, also the active window with the focus, which only one window is at once.
template <class TField> void Show(TField &Field, bool Active = false) {
  Field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Field));
  if (Active) {
    Field.activateWindow();
    Field.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Field));
  }
}

// What an input method sends while composing: Preedit underlined, its cursor at Cursor;
// or, where Preedit is empty and Commit is not, the commit of Commit.
void SendInputMethod(QWidget &Field, const QString &Preedit, int Cursor,
                     const QString &Commit = {}) {
  using TAttribute = QInputMethodEvent::Attribute;
  QTextCharFormat Underlined;
  Underlined.setFontUnderline(true);
  QList<TAttribute> Attributes;
  if (Commit.isEmpty())
    Attributes = {TAttribute(QInputMethodEvent::TextFormat, 0, int(Preedit.size()), Underlined),
                  TAttribute(QInputMethodEvent::Cursor, Cursor, 1, {})};
  QInputMethodEvent Event(Preedit, Attributes);
  Event.setCommitString(Commit);
  QApplication::sendEvent(&Field, &Event);
}

std::string Shown(const QVariant &Value) {
  QString Out;
  QDebug(&Out) << Value;
  return Out.toStdString();
}

// Every query there is, one bit each.
std::vector<Qt::InputMethodQuery> EveryQuery() {
  std::vector<Qt::InputMethodQuery> Queries;
  for (unsigned Bit = 0; Bit < 32; ++Bit)
    if (const auto Query = Qt::InputMethodQuery(1u << Bit); Query & Qt::ImQueryAll)
      Queries.push_back(Query);
  return Queries;
}

// Whether the cursor an input method's rectangle is around (five pixels in from its left,
// as Qt's line edit makes it) lies within the field's span.
bool WithinSpan(const QRect &Rect, const QWidget &Field) {
  return Rect.left() + 5 >= 0 && Rect.left() + 5 < Field.width();
}

// The states a field is in when an input method asks; each is set up alike in both.
struct TState {
  const char *Name;
  QString Text;
  int Cursor = -1;                // where set, else the text's end
  int SelectFrom = 0, Select = 0; // a selection, when Select is not 0
  QString Preedit;                // being composed, with its cursor at PreeditCursor
  int PreeditCursor = 0;
  bool ReadOnly = false;
};

template <class TField> void Enter(TField &Field, const TState &State) {
  Prepare(Field, State.Text);
  if (State.Cursor >= 0)
    Field.setCursorPosition(State.Cursor);
  if (State.Select != 0)
    Field.setSelection(State.SelectFrom, State.Select);
  Field.setReadOnly(State.ReadOnly);
  if (!State.Preedit.isEmpty())
    SendInputMethod(Field, State.Preedit, State.PreeditCursor);
}

// Each query, sent as the platform sends it and asked by name with a point as input
// methods ask, is answered as Qt's line edit answers it, in every state.
TEST(EditInputMethod, AnswersEveryQueryAsQtsLineEdit) {
  const QString Wide = u"the quick brown fox jumps over the lazy dog and runs far away"_s;
  const TState States[] = {
      {"empty", {}, -1, 0, 0, {}, 0, false},
      {"cursor inside", u"hello world"_s, 5, 0, 0, {}, 0, false},
      {"selected forwards", u"hello world"_s, -1, 2, 5, {}, 0, false},
      {"selected backwards", u"hello world"_s, -1, 9, -5, {}, 0, false},
      {"composing", u"say "_s, -1, 0, 0, u"nihao"_s, 2, false},
      {"composing inside", u"say it"_s, 3, 0, 0, u"ni"_s, 2, false},
      {"composing past the right edge", Wide, -1, 0, 0, u"nihao"_s, 5, false},
      {"read-only", u"hello world"_s, 3, 0, 0, {}, 0, true},
  };
  for (const TState &State : States) {
    TEdit Ours;
    QLineEdit Theirs;
    Enter(Ours, State);
    Enter(Theirs, State);
    Show(Ours);
    Show(Theirs);
    // Qt's line edit places its rectangles where it last painted.
    Ours.grab();
    Theirs.grab();
    for (const Qt::InputMethodQuery Query : EveryQuery()) {
      QInputMethodQueryEvent AskOurs(Query), AskTheirs(Query);
      QApplication::sendEvent(&Ours, &AskOurs);
      QApplication::sendEvent(&Theirs, &AskTheirs);
      if (Query == Qt::ImMaximumTextLength) { // ours holds any length, and says so
        EXPECT_FALSE(AskOurs.value(Query).isValid()) << State.Name;
        continue;
      }
      if (Query == Qt::ImEnabled) { // as Qt 6.8's: Qt 6.4's says a read-only one takes input
        EXPECT_EQ(AskOurs.value(Query), QVariant(!State.ReadOnly)) << State.Name;
        continue;
      }
      EXPECT_EQ(Shown(AskOurs.value(Query)), Shown(AskTheirs.value(Query)))
          << State.Name << ", query " << Query;
      // A position under a point is in the text; Qt's line edit counts the characters
      // being composed too, giving positions past the text's end.
      if (!State.Preedit.isEmpty())
        continue;
      for (const QPointF At : {QPointF(4, 10), QPointF(40, 10), QPointF(250, 10)}) {
        QVariant AnswerOurs, AnswerTheirs;
        for (auto [Field, Answer] : {std::pair<QWidget *, QVariant *>(&Ours, &AnswerOurs),
                                     std::pair<QWidget *, QVariant *>(&Theirs, &AnswerTheirs)})
          ASSERT_TRUE(QMetaObject::invokeMethod(
              Field, "inputMethodQuery", Qt::DirectConnection, Q_RETURN_ARG(QVariant, *Answer),
              Q_ARG(Qt::InputMethodQuery, Query), Q_ARG(QVariant, At)));
        EXPECT_EQ(Shown(AnswerOurs), Shown(AnswerTheirs))
            << State.Name << ", query " << Query << " at " << At.x();
      }
    }
  }
}

// In a text far longer than the field, the answers cost what a short text's do: the
// text and positions are of the stretch around the cursor, the absolute position the
// cursor's in the whole text.
TEST(EditInputMethod, AnswersCheaplyInALongText) {
  const QString Text = QString(u"abc def "_s).repeated(1 << 17); // 1 MiB
  const int Cursor = int(Text.size() / 2);
  TEdit Edit;
  Prepare(Edit, Text);
  Edit.setSelection(0, Cursor);
  QInputMethodQueryEvent Query(Qt::ImAbsolutePosition | Qt::ImCursorPosition |
                               Qt::ImSurroundingText | Qt::ImCurrentSelection);
  QApplication::sendEvent(&Edit, &Query);
  EXPECT_EQ(Query.value(Qt::ImAbsolutePosition).toInt(), Cursor);
  const QString Around = Query.value(Qt::ImSurroundingText).toString();
  EXPECT_LT(Around.size(), Text.size() / 100);
  const QString Selected = Query.value(Qt::ImCurrentSelection).toString();
  EXPECT_LT(Selected.size(), Text.size() / 100);
  EXPECT_TRUE(Around.startsWith(Selected));
}

// Composing at the end of a text wider than the field: the text being composed is
// scrolled into view, drawn as Qt's line edit draws it, and the rectangle the input
// method gets (for its candidate window) is where the composing cursor is drawn, inside
// the field, told before the paint that draws it there; in a 1 MiB text too.
TEST(EditInputMethod, ComposingAtTheEndOfALongTextIsInView) {
  const QString Wide = u"the quick brown fox jumps over the lazy dog and runs far away"_s;
  const struct {
    const char *Name;
    QString Text;
  } Cases[] = {{"60 characters", Wide}, {"1 MiB", QString(u"abc def "_s).repeated(1 << 17)}};
  for (const auto &Case : Cases) {
    TEdit Ours;
    QLineEdit Theirs;
    Prepare(Ours, Case.Text);
    Prepare(Theirs, Case.Text.right(Wide.size()));
    Show(Ours);
    Show(Theirs);
    Ours.grab();
    Theirs.grab();
    for (const auto &[Preedit, At] :
         {std::pair(u"n"_s, 1), std::pair(u"nihao"_s, 5), std::pair(u"nihao"_s, 2)}) {
      SendInputMethod(Ours, Preedit, At);
      SendInputMethod(Theirs, Preedit, At);
      const QRect Told = Ours.inputMethodQuery(Qt::ImCursorRectangle).toRect();
      const QImage Drawn = Ours.grab().toImage();
      EXPECT_TRUE(Drawn == Theirs.grab().toImage()) << Case.Name << ", " << At << ": looks";
      const QRect Painted = Ours.inputMethodQuery(Qt::ImCursorRectangle).toRect();
      EXPECT_EQ(Told, Painted) << Case.Name << ", " << At << ": told before the paint";
      EXPECT_EQ(Painted, Theirs.inputMethodQuery(Qt::ImCursorRectangle).toRect())
          << Case.Name << ", " << At;
      EXPECT_TRUE(WithinSpan(Painted, Ours)) << Case.Name << ", " << At;
    }
  }
}

// Each change a composition makes tells the input method the cursor's rectangle once (Qt's
// line edit tells it twice, and three times for a commit); an event that changes nothing
// tells it nothing.
TEST(EditInputMethod, TellsTheCursorRectangleOncePerChange) {
  TEdit Edit;
  Prepare(Edit, u"say "_s);
  Show(Edit, true);
  int Told = 0;
  const QMetaObject::Connection Counting = QObject::connect(
      QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged, [&Told] { ++Told; });
  const struct {
    const char *Name;
    QString Preedit;
    int Cursor;
    QString Commit;
    int Times;
  } Steps[] = {
      {"compose", u"n"_s, 1, {}, 1},
      {"compose more", u"ni"_s, 2, {}, 1},
      {"move within", u"ni"_s, 1, {}, 1},
      {"the same again", u"ni"_s, 1, {}, 0},
      {"commit", {}, 0, u"\u4F60"_s, 1},
      {"compose again", u"h"_s, 1, {}, 1},
      {"drop", {}, 0, {}, 1},
  };
  for (const auto &Step : Steps) {
    Told = 0;
    SendInputMethod(Edit, Step.Preedit, Step.Cursor, Step.Commit);
    EXPECT_EQ(Told, Step.Times) << Step.Name;
  }
  QObject::disconnect(Counting);
}

// Undo and redo keys during a composition keep it, as in Qt's line edit: the typed
// text is undone and redone beside it, and the composition then commits. (While the
// typed text is undone, ours shows the composition at the cursor, where it will be
// committed; Qt's line edit leaves it drawn where the cursor was.)
TEST(EditInputMethod, UndoKeysKeepTheComposition) {
  TEdit Ours;
  QLineEdit Theirs;
  Prepare(Ours, {});
  Prepare(Theirs, {});
  Show(Ours);
  Show(Theirs);
  for (QWidget *Field : {static_cast<QWidget *>(&Ours), static_cast<QWidget *>(&Theirs)})
    QTest::keyClicks(Field, "say ");
  const struct {
    const char *Name;
    std::function<void(QWidget *)> Do;
    bool Alike;
  } Steps[] = {
      {"compose", [](QWidget *Field) { SendInputMethod(*Field, u"nihao"_s, 5); }, true},
      {"undo", [](QWidget *Field) { QTest::keyClick(Field, Qt::Key_Z, Qt::ControlModifier); },
       false},
      {"redo",
       [](QWidget *Field) {
         QTest::keyClick(Field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
       },
       true},
      {"commit", [](QWidget *Field) { SendInputMethod(*Field, {}, 0, u"\u4F60\u597D"_s); }, true},
  };
  for (const auto &Step : Steps) {
    Step.Do(&Ours);
    Step.Do(&Theirs);
    EXPECT_EQ(Ours.text(), Theirs.text()) << Step.Name;
    EXPECT_EQ(Ours.cursorPosition(), Theirs.cursorPosition()) << Step.Name;
    if (Step.Alike) {
      EXPECT_TRUE(Ours.grab().toImage() == Theirs.grab().toImage()) << Step.Name << ": looks";
    }
  }
  EXPECT_EQ(Ours.text(), u"say \u4F60\u597D"_s);
}

} // namespace

// An input method's text being composed is shown at the cursor and is not the field's
// text until committed; a commit may replace text around the cursor. Both fields, ours
// and Qt's, are sent the same events and must hold and show the same.
TEST(EditInputMethod, ComposesAndCommitsAsQtsLineEditDoes) {
  QTextCharFormat Underlined;
  Underlined.setFontUnderline(true);
  // Each step composes Preedit, or (where Preedit is empty) commits Commit in place of
  // Length characters From the cursor.
  const struct {
    const char *Name;
    QString Preedit, Commit;
    int From, Length;
  } Steps[] = {
      {"compose", u"ni"_s, {}, 0, 0},
      {"compose more", u"nihao"_s, {}, 0, 0},
      {"commit", {}, u"\u4F60\u597D"_s, 0, 0},
      {"compose again", u"ma"_s, {}, 0, 0},
      {"commit replacing the character before", {}, u"\u5417"_s, -1, 1},
  };
  TField Ours(u"say "_s);
  QLineEdit Theirs(u"say "_s);
  Theirs.resize(Ours.size());
  Theirs.setFont(Ours.font());
  for (QWidget *Field : {static_cast<QWidget *>(&Ours), static_cast<QWidget *>(&Theirs)}) {
    Field->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Field));
  }
  for (const auto &Step : Steps) {
    using TAttribute = QInputMethodEvent::Attribute;
    const int End = int(Step.Preedit.size());
    for (QWidget *Field : {static_cast<QWidget *>(&Ours), static_cast<QWidget *>(&Theirs)}) {
      QInputMethodEvent Event(Step.Preedit,
                              {TAttribute(QInputMethodEvent::TextFormat, 0, End, Underlined),
                               TAttribute(QInputMethodEvent::Cursor, End, 1, {})});
      if (Step.Preedit.isEmpty())
        Event.setCommitString(Step.Commit, Step.From, Step.Length);
      QApplication::sendEvent(Field, &Event);
    }
    EXPECT_EQ(Ours.text(), Theirs.text()) << Step.Name;
    EXPECT_EQ(Ours.cursorPosition(), Theirs.cursorPosition()) << Step.Name;
    EXPECT_TRUE(Ours.grab().toImage() == Theirs.grab().toImage()) << Step.Name << ": looks";
  }
}
