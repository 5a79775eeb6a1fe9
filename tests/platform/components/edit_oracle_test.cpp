// Qt's line edit as the oracle for the input field's editing: the same keys and mouse
// gestures on the same text must leave the same text, cursor, selection and clipboard
// in both, after every step.
//
// Left out, as they depend on the platform or on time rather than on the editor: the
// X11 primary selection and middle-click (the offscreen platform has none), drag and
// drop (a drag runs the platform's own loop), autoscroll while dragging past an edge
// (a timer), the context menu, input methods and the cursor blink; and a press inside
// a selection, which starts a drag in a field that drags text out.
#include "edit_oracle.h"
#include "platform/components/edit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using platform::TEdit;

namespace {

// Both fields at the designed size in the same fully hinted font, each in a window of its
// own: in one window a click on one would take the focus from the other, and Qt's line
// edit drops its selection when it loses the focus.
template <class TField> void Prepare(TField &Field) {
  Field.resize(265, 21);
  QFont Hinted = Field.font();
  Hinted.setHintingPreference(QFont::PreferFullHinting);
  Field.setFont(Hinted);
  Field.show();
}

// Mouse events as the window system delivers them to a widget. Each gesture's time is
// far from the last one's, so two gestures never make a double click.
class TMouse {
public:
  // A press or release is of Button (the left one unless said), a move of none.
  void Send(QWidget &Field, QEvent::Type Type, int X, Qt::MouseButtons Buttons,
            Qt::KeyboardModifiers Modifiers = {}, Qt::MouseButton Button = Qt::LeftButton) {
    Send(Field, Type, QPoint(X, Field.height() / 2), Buttons, Modifiers, Button);
  }
  void Send(QWidget &Field, QEvent::Type Type, QPoint Point, Qt::MouseButtons Buttons,
            Qt::KeyboardModifiers Modifiers = {}, Qt::MouseButton Button = Qt::LeftButton) {
    const QPointF At(Point);
    QMouseEvent Event(Type, At, Field.mapToGlobal(At),
                      Type == QEvent::MouseMove ? Qt::NoButton : Button, Buttons, Modifiers);
    Event.setTimestamp(Time++);
    QApplication::sendEvent(&Field, &Event);
  }
  void Click(QWidget &Field, int X, Qt::KeyboardModifiers Modifiers = {},
             Qt::MouseButton Button = Qt::LeftButton) {
    Send(Field, QEvent::MouseButtonPress, X, Button, Modifiers, Button);
    Send(Field, QEvent::MouseButtonRelease, X, Qt::NoButton, Modifiers, Button);
  }
  // Press, release, press and double click, release: Qt's order.
  void DoubleClick(QWidget &Field, int X) {
    Click(Field, X);
    Send(Field, QEvent::MouseButtonPress, X, Qt::LeftButton);
    Send(Field, QEvent::MouseButtonDblClick, X, Qt::LeftButton);
    Send(Field, QEvent::MouseButtonRelease, X, Qt::NoButton);
  }
  void Drag(QWidget &Field, int From, int To) {
    Send(Field, QEvent::MouseButtonPress, From, Qt::LeftButton);
    for (int Step = 1; Step <= 4; ++Step)
      Send(Field, QEvent::MouseMove, From + (To - From) * Step / 4, Qt::LeftButton);
    Send(Field, QEvent::MouseButtonRelease, To, Qt::NoButton);
  }
  // Pressed at the first point, moved through the others in steps, released at the last.
  void Path(QWidget &Field, const std::vector<QPoint> &Points) {
    Send(Field, QEvent::MouseButtonPress, Points.front(), Qt::LeftButton);
    for (std::size_t I = 1; I < Points.size(); ++I)
      for (int Step = 1; Step <= 4; ++Step)
        Send(Field, QEvent::MouseMove, Points[I - 1] + (Points[I] - Points[I - 1]) * Step / 4,
             Qt::LeftButton);
    Send(Field, QEvent::MouseButtonRelease, Points.back(), Qt::NoButton);
  }
  void NextGesture() { Time += 10000; }

private:
  ulong Time = 1000000;
};

// One step of a sequence (see TOracleSequence and TOracleCase), to either field.
template <class TField> void Apply(TField &Field, const std::string &Step, TMouse &Mouse) {
  const auto Colon = Step.find(':');
  const std::string Verb = Step.substr(0, Colon);
  const std::string Argument = Colon == std::string::npos ? "" : Step.substr(Colon + 1);
  Mouse.NextGesture();
  if (const TStepKeys Keys = StepKeys(Step); Keys.Kind != TStepKeys::Mouse) {
    if (Keys.Kind == TStepKeys::Skipped)
      return;
    ASSERT_NE(Keys.Kind, TStepKeys::Unbound) << "no binding for " << Step;
    for (const TStepKey &Key : Keys.Presses)
      QTest::sendKeyEvent(QTest::Click, &Field, Key.Key.key(), Key.Text,
                          Key.Key.keyboardModifiers());
  } else if (Verb == "click") {
    Mouse.Click(Field, std::stoi(Argument));
  } else if (Verb == "shift-click") {
    Mouse.Click(Field, std::stoi(Argument), Qt::ShiftModifier);
  } else if (Verb == "drag") {
    const auto Dash = Argument.find('-');
    Mouse.Drag(Field, std::stoi(Argument.substr(0, Dash)), std::stoi(Argument.substr(Dash + 1)));
  } else if (Verb == "path") {
    std::vector<QPoint> Points;
    std::istringstream In(Argument);
    int X = 0, Y = 0;
    for (char Comma = 0, Semicolon = 0; In >> X >> Comma >> Y; In >> Semicolon)
      Points.emplace_back(X, Y);
    ASSERT_GE(Points.size(), 2u) << "a path of fewer than two points: " << Step;
    Mouse.Path(Field, Points);
  } else if (Verb == "dclick") {
    Mouse.DoubleClick(Field, std::stoi(Argument));
  } else if (Verb == "tclick") {
    Mouse.DoubleClick(Field, std::stoi(Argument));
    Mouse.Click(Field, std::stoi(Argument));
  } else if (Verb == "press" || Verb == "release") {
    const bool Press = Verb == "press";
    Mouse.Send(Field, Press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
               std::stoi(Argument), Press ? Qt::LeftButton : Qt::NoButton);
  } else if (Verb == "middle-click" || Verb == "right-click") {
    Mouse.Click(Field, std::stoi(Argument), {},
                Verb == "middle-click" ? Qt::MiddleButton : Qt::RightButton);
  } else if (Verb == "cursor") {
    Field.setCursorPosition(std::stoi(Argument));
  } else if (Verb == "select") {
    const auto Comma = Argument.find(',');
    Field.setSelection(std::stoi(Argument.substr(0, Comma)), std::stoi(Argument.substr(Comma + 1)));
  } else if (Verb == "clear") {
    Field.clear();
  } else if (Verb == "undo") {
    Field.undo();
  } else if (Verb == "paste") {
    Field.paste();
  } else if (Verb == "read-only") {
    Field.setReadOnly(true);
  } else if (Verb == "compose" || Verb == "commit" || Verb == "replace") {
    QApplication::sendEvent(&Field, InputMethodStep(Verb, Argument).get());
  } else {
    FAIL() << "unknown step " << Step;
  }
  // Qt's line edit scrolls as it paints: paint, as the window system would between events.
  Field.repaint();
}

TEST(EditOracle, KeysAndMouseDoWhatQtsLineEditDoes) {
  TEdit Edit;
  QLineEdit Oracle;
  Oracle.setMaxLength(INT_MAX);
  Prepare(Edit);
  Prepare(Oracle);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Edit));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Oracle));
  EXPECT_EQ(qsizetype(Edit.selectionLength()), qsizetype(Oracle.selectionLength()))
      << "selectionLength() without a selection";
  EXPECT_EQ(qsizetype(Edit.selectionEnd()), qsizetype(Oracle.selectionEnd()))
      << "selectionEnd() without a selection";
  TMouse Mouse;
  // A double click's clock runs in real time in Qt's line edit (a click soon after a
  // triple click selects all again): a short interval, waited out after each double click,
  // keeps one gesture from reaching into the next.
  const int DoubleClickInterval = QApplication::doubleClickInterval();
  QApplication::setDoubleClickInterval(50);
  const auto Restore =
      qScopeGuard([=] { QApplication::setDoubleClickInterval(DoubleClickInterval); });

  for (const TOracleText &Text : OracleTexts())
    for (const TOracleSequence &Sequence : OracleSequences()) {
      QApplication::clipboard()->setText(u"clip"_s);
      Edit.setText(Text.Text);
      Oracle.setText(Text.Text);
      Edit.repaint();
      Oracle.repaint();
      const std::vector<std::string> Steps = Split(Sequence.Steps);
      for (std::size_t I = 0; I < Steps.size(); ++I) {
        Apply(Edit, Steps[I], Mouse);
        ASSERT_FALSE(HasFatalFailure());
        const TOracleState Ours = TOracleState::Of(Edit);
        Apply(Oracle, Steps[I], Mouse);
        const TOracleState Expected = TOracleState::Of(Oracle);
        if (Steps[I].find("click:") == 1) {
          // qWait can return without handling a timer that fell due in its last sleep
          // (on a busy machine a sleep overruns): handle what is due after it.
          QTest::qWait(70);
          QCoreApplication::processEvents();
        }
        if (Ours != Expected) {
          ADD_FAILURE() << Text.Name << " / " << Sequence.Name << " / step " << I + 1 << " ("
                        << Steps[I] << ")\n  TEdit:     " << Ours << "\n  QLineEdit: " << Expected;
          break; // the rest of this sequence would only repeat the difference
        }
      }
    }
}

// A case's state: what TOracleState holds, and where the cursor an input method is told of
// is drawn (within the composition while one lasts).
template <class TField> std::pair<TOracleState, QRect> CaseState(const TField &Field) {
  return {TOracleState::Of(Field), Field.inputMethodQuery(Qt::ImCursorRectangle).toRect()};
}

// A new pair of fields with Text, shown, for each case: a composition a case leaves would
// outlast the next case's setText in either.
struct TCaseFields {
  TEdit Edit;
  QLineEdit Oracle;
  explicit TCaseFields(const QString &Text) {
    QApplication::clipboard()->setText(u"clip"_s);
    Oracle.setMaxLength(INT_MAX);
    Prepare(Edit);
    Prepare(Oracle);
    Edit.setText(Text);
    Oracle.setText(Text);
  }
  bool Shown() {
    return QTest::qWaitForWindowExposed(&Edit) && QTest::qWaitForWindowExposed(&Oracle);
  }
};

// Each step to one field, then to the other.
template <class TCompare>
void RunSteps(TCaseFields &Fields, const char *Name, const char *Steps, TMouse &Mouse,
              TCompare Compare) {
  const std::vector<std::string> Each = Split(Steps);
  for (std::size_t I = 0; I < Each.size(); ++I) {
    Apply(Fields.Edit, Each[I], Mouse);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    Apply(Fields.Oracle, Each[I], Mouse);
    if (Each[I].find("click:") == 1) { // as above
      QTest::qWait(70);
      QCoreApplication::processEvents();
    }
    if (!Compare(Name, I, Each[I]))
      break;
  }
}

// A short double-click interval while it lasts, as above.
struct TShortDoubleClicks {
  const int Interval = QApplication::doubleClickInterval();
  TShortDoubleClicks() { QApplication::setDoubleClickInterval(50); }
  ~TShortDoubleClicks() { QApplication::setDoubleClickInterval(Interval); }
};

TEST(EditOracle, CallsInputMethodsAndTheMouseOnACompositionAsQtsLineEdit) {
  TMouse Mouse;
  const TShortDoubleClicks Short;
  for (const TOracleCase &Case : OracleCases()) {
    TCaseFields Fields(Case.Text);
    ASSERT_TRUE(Fields.Shown());
    RunSteps(
        Fields, Case.Name, Case.Steps, Mouse, [&](const char *Name, std::size_t I, auto &Step) {
          const auto [Ours, OurCursor] = CaseState(Fields.Edit);
          const auto [Expected, ExpectedCursor] = CaseState(Fields.Oracle);
          if (Ours == Expected && OurCursor == ExpectedCursor)
            return true;
          ADD_FAILURE() << Name << " / step " << I + 1 << " (" << Step << ")\n  TEdit:     " << Ours
                        << ", cursor drawn at x " << OurCursor.x() << "\n  QLineEdit: " << Expected
                        << ", cursor drawn at x " << ExpectedCursor.x();
          return false;
        });
  }
}

// Where Qt's line edit is at fault the field keeps its own, right, state; Qt's is checked
// too, so that a release of Qt that mends it (or errs otherwise) is seen.
TEST(EditOracle, WhereQtsLineEditIsAtFaultTheFieldIsRight) {
  TMouse Mouse;
  const TShortDoubleClicks Short;
  for (const TOracleFault &Fault : OracleFaults()) {
    TCaseFields Fields(Fault.Text);
    ASSERT_TRUE(Fields.Shown());
    RunSteps(Fields, Fault.Name, Fault.Steps, Mouse, [](auto...) { return true; });
    const QString Clip = u"clip"_s;
    const TOracleState Right{Fault.OursText, Fault.OursCursor, Fault.OursStart, Fault.OursLength,
                             Clip};
    const TOracleState Faulty{Fault.QtText, Fault.QtCursor, Fault.QtStart, Fault.QtLength, Clip};
    EXPECT_EQ(TOracleState::Of(Fields.Edit), Right) << Fault.Name;
    const TOracleState Theirs = TOracleState::Of(Fields.Oracle);
    EXPECT_TRUE(Theirs == Faulty || Theirs == Right)
        << Fault.Name << ": Qt's line edit now ends in " << Theirs;
  }
}

} // namespace

namespace {

// Texts of which the field lays out a stretch, whose order and place on the line come from
// outside it, look as in Qt's line edit after each step, the cursor (drawn, with the flag
// of its direction Qt adds in a bidirectional line) and its rectangle where Qt's are; so
// do compositions among text of both directions.
TEST(EditOracle, LongAndBidirectionalTextsLookAsInQtsLineEdit) {
  // A cursor that does not blink, so that each field is drawn with it whenever grabbed.
  const int FlashTime = QGuiApplication::styleHints()->cursorFlashTime();
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  const auto Restore =
      qScopeGuard([=] { QGuiApplication::styleHints()->setCursorFlashTime(FlashTime); });
  TMouse Mouse;
  struct TSeen {
    TOracleState State;
    QRect CursorRect;
    QImage Look;
  };
  for (const TOracleLook &Look : OracleLooks()) {
    std::vector<std::string> Steps = Split(Look.Steps);
    Steps.insert(Steps.begin(), "shown");
    // Each field in turn the active window with the focus, so that its cursor is drawn.
    const auto Run = [&](auto &Field) {
      std::vector<TSeen> Seen;
      Prepare(Field);
      Field.activateWindow();
      Field.setFocus();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&Field));
      Field.setText(Look.Text);
      for (std::size_t I = 0; I < Steps.size(); ++I) {
        if (I > 0)
          Apply(Field, Steps[I], Mouse);
        Field.repaint();
        Seen.push_back({TOracleState::Of(Field),
                        Field.inputMethodQuery(Qt::ImCursorRectangle).toRect(),
                        Field.grab().toImage()});
      }
      return Seen;
    };
    TEdit Edit;
    QLineEdit Oracle;
    Oracle.setMaxLength(INT_MAX);
    const std::vector<TSeen> Ours = Run(Edit);
    const std::vector<TSeen> Theirs = Run(Oracle);
    for (std::size_t I = 0; I < Steps.size(); ++I) {
      const std::string Where =
          std::string(Look.Name) + " / step " + std::to_string(I) + " (" + Steps[I] + ")";
      EXPECT_EQ(Ours[I].State, Theirs[I].State) << Where;
      EXPECT_EQ(Ours[I].CursorRect, Theirs[I].CursorRect) << Where << ": the cursor's rectangle";
      EXPECT_TRUE(Ours[I].Look == Theirs[I].Look) << Where << ": looks";
    }
  }
}

} // namespace
