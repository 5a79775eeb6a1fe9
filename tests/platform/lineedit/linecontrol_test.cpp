// The line editor's control with no widget: the oracle's key sequences, given to the
// control as key events, must leave the text, cursor, selection and clipboard that Qt's
// line edit leaves; and the control tells its listener every change, in order.
#include "edit_oracle.h"
#include "failing_allocator.h"
#include "platform/lineedit/linecontrol.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <new>
#include <string>
#include <vector>

using platform::TLineControl;

namespace {

// A listener that does what the field does with the clipboard and records the rest.
class TRecorder : public TLineControl::TListener {
public:
  TLineControl *Control = nullptr;
  std::vector<std::string> Told;

  void Inserted(qsizetype At, qsizetype Length) override {
    Told.push_back("inserted " + std::to_string(At) + "+" + std::to_string(Length) + " \"" +
                   Control->mid(At, Length).toStdString() + '"');
  }
  void Removing(qsizetype At, qsizetype Length) override {
    Told.push_back("removing " + std::to_string(At) + "+" + std::to_string(Length) + " \"" +
                   Control->mid(At, Length).toStdString() + '"');
  }
  void Replacing(const QString &Text) override {
    Told.push_back("replacing by \"" + Text.toStdString() + '"');
  }
  void TextChanged() override { Told.push_back("text " + Control->text().toStdString()); }
  void SelectionChanged() override {
    Told.push_back("selection " + std::to_string(Control->SelectionFrom()) + "-" +
                   std::to_string(Control->SelectionTo()));
  }
  void CursorMoved() override {
    Told.push_back("cursor " + std::to_string(Control->cursorPosition()));
  }
  void PreeditChanged() override { Told.push_back("preedit"); }
  void Finished() override {}
  void CommitInputMethod() override {}
  void ResetInputMethod() override {}
  void PutOnClipboard(const QString &Text) override { QApplication::clipboard()->setText(Text); }
  void PasteFromClipboard(QClipboard::Mode Mode) override {
    Control->Paste(QApplication::clipboard()->text(Mode));
  }
};

// As TOracleState::Of reads a field.
TOracleState Of(const TLineControl &Control) {
  return {Control.text(), Control.cursorPosition(),
          Control.hasSelectedText() ? Control.SelectionFrom() : -1,
          Control.SelectionTo() - Control.SelectionFrom(), QApplication::clipboard()->text()};
}

TEST(LineControl, KeysDoWhatQtsLineEditDoes) {
  TRecorder Recorder;
  TLineControl Control(Recorder);
  Recorder.Control = &Control;
  QLineEdit Oracle;
  Oracle.setMaxLength(INT_MAX);
  int Sequences = 0;
  for (const TOracleText &Text : OracleTexts())
    for (const TOracleSequence &Sequence : OracleSequences()) {
      const std::vector<std::string> Steps = Split(Sequence.Steps);
      std::vector<TStepKeys> Keys;
      for (const std::string &Step : Steps)
        Keys.push_back(StepKeys(Step));
      if (std::any_of(Keys.begin(), Keys.end(),
                      [](const TStepKeys &Step) { return Step.Kind == TStepKeys::Mouse; }))
        continue; // the mouse needs the view; the field's own test has these
      ++Sequences;
      QApplication::clipboard()->setText(u"clip"_s);
      Control.setText(Text.Text);
      Oracle.setText(Text.Text);
      for (std::size_t I = 0; I < Steps.size(); ++I) {
        ASSERT_NE(Keys[I].Kind, TStepKeys::Unbound) << "no binding for " << Steps[I];
        for (const TStepKey &Key : Keys[I].Presses) {
          QKeyEvent Press(QEvent::KeyPress, Key.Key.key(), Key.Key.keyboardModifiers(), Key.Text);
          Control.ProcessKey(Press);
        }
        const TOracleState Ours = Of(Control);
        for (const TStepKey &Key : Keys[I].Presses)
          QTest::sendKeyEvent(QTest::Click, &Oracle, Key.Key.key(), Key.Text,
                              Key.Key.keyboardModifiers());
        const TOracleState Expected = TOracleState::Of(Oracle);
        if (Ours != Expected) {
          ADD_FAILURE() << Text.Name << " / " << Sequence.Name << " / step " << I + 1 << " ("
                        << Steps[I] << ")\n  control:   " << Ours << "\n  QLineEdit: " << Expected;
          break; // the rest of this sequence would only repeat the difference
        }
      }
    }
  EXPECT_GT(Sequences, 0) << "no sequence of keys only";
}

// A step of the oracle's cases that is not the mouse's, to the control as the field gives
// it, or to Qt's line edit.
void Apply(TLineControl &Control, const std::string &Step) {
  const auto Colon = Step.find(':');
  const std::string Verb = Step.substr(0, Colon);
  const std::string Argument = Colon == std::string::npos ? "" : Step.substr(Colon + 1);
  if (Verb == "cursor") {
    Control.setCursorPosition(std::stoi(Argument));
  } else if (Verb == "select") {
    const auto Comma = Argument.find(',');
    Control.setSelection(std::stoi(Argument.substr(0, Comma)),
                         std::stoi(Argument.substr(Comma + 1)));
  } else if (Verb == "clear") {
    Control.clear();
  } else if (Verb == "undo") {
    Control.undo();
  } else if (Verb == "paste") {
    Control.Paste(QApplication::clipboard()->text());
  } else if (Verb == "read-only") {
    Control.setReadOnly(true);
  } else if (Verb == "compose" || Verb == "commit" || Verb == "replace") {
    Control.ProcessInputMethod(*InputMethodStep(Verb, Argument));
  } else {
    const TStepKeys Keys = StepKeys(Step);
    ASSERT_EQ(Keys.Kind, TStepKeys::Keys) << "not a step of keys: " << Step;
    for (const TStepKey &Key : Keys.Presses) {
      QKeyEvent Press(QEvent::KeyPress, Key.Key.key(), Key.Key.keyboardModifiers(), Key.Text);
      Control.ProcessKey(Press);
    }
  }
}

void Apply(QLineEdit &Oracle, const std::string &Step) {
  const auto Colon = Step.find(':');
  const std::string Verb = Step.substr(0, Colon);
  const std::string Argument = Colon == std::string::npos ? "" : Step.substr(Colon + 1);
  if (Verb == "cursor") {
    Oracle.setCursorPosition(std::stoi(Argument));
  } else if (Verb == "select") {
    const auto Comma = Argument.find(',');
    Oracle.setSelection(std::stoi(Argument.substr(0, Comma)),
                        std::stoi(Argument.substr(Comma + 1)));
  } else if (Verb == "clear") {
    Oracle.clear();
  } else if (Verb == "undo") {
    Oracle.undo();
  } else if (Verb == "paste") {
    Oracle.paste();
  } else if (Verb == "read-only") {
    Oracle.setReadOnly(true);
  } else if (Verb == "compose" || Verb == "commit" || Verb == "replace") {
    QApplication::sendEvent(&Oracle, InputMethodStep(Verb, Argument).get());
  } else {
    for (const TStepKey &Key : StepKeys(Step).Presses)
      QTest::sendKeyEvent(QTest::Click, &Oracle, Key.Key.key(), Key.Text,
                          Key.Key.keyboardModifiers());
  }
}

bool TakesMouse(const char *Steps) {
  const std::vector<std::string> Each = Split(Steps);
  return std::any_of(Each.begin(), Each.end(), IsMouseStep);
}

// The oracle's cases without the mouse: the program's calls and the input method's events
// among keys leave what Qt's line edit leaves; and where Qt's line edit is at fault, what
// the field leaves (the field's own test says why).
TEST(LineControl, CallsAndInputMethodsDoWhatQtsLineEditDoes) {
  int Cases = 0;
  for (const TOracleCase &Case : OracleCases()) {
    if (TakesMouse(Case.Steps))
      continue;
    ++Cases;
    TRecorder Recorder;
    TLineControl Control(Recorder);
    Recorder.Control = &Control;
    QLineEdit Oracle;
    QApplication::clipboard()->setText(u"clip"_s);
    Control.setText(Case.Text);
    Oracle.setText(Case.Text);
    for (const std::string &Step : Split(Case.Steps)) {
      Apply(Control, Step);
      ASSERT_FALSE(HasFatalFailure());
      Apply(Oracle, Step);
      const TOracleState Ours = Of(Control), Expected = TOracleState::Of(Oracle);
      if (Ours != Expected) {
        ADD_FAILURE() << Case.Name << " / " << Step << "\n  control:   " << Ours
                      << "\n  QLineEdit: " << Expected;
        break;
      }
    }
  }
  EXPECT_GT(Cases, 0) << "no case without the mouse";
  for (const TOracleFault &Fault : OracleFaults()) {
    if (TakesMouse(Fault.Steps))
      continue;
    TRecorder Recorder;
    TLineControl Control(Recorder);
    Recorder.Control = &Control;
    QApplication::clipboard()->setText(u"clip"_s);
    Control.setText(Fault.Text);
    for (const std::string &Step : Split(Fault.Steps))
      Apply(Control, Step);
    EXPECT_EQ(Of(Control), (TOracleState{Fault.OursText, Fault.OursCursor, Fault.OursStart,
                                         Fault.OursLength, u"clip"_s}))
        << Fault.Name;
  }
}

// A refused selection leaves what is being composed; a valid one commits it first.
TEST(LineControl, AnInvalidSelectionKeepsTheComposition) {
  TRecorder Recorder;
  TLineControl Control(Recorder);
  Recorder.Control = &Control;
  Control.setText(u"say "_s);
  Control.ProcessInputMethod(*InputMethodStep("compose", "nihao"));
  for (const auto &[Start, Length] : {std::pair(9, 1), std::pair(-1, 2)}) {
    Control.setSelection(Start, Length);
    EXPECT_EQ(Control.Preedit(), u"nihao"_s) << Start;
  }
  Control.setSelection(1, 2);
  EXPECT_EQ(Control.Preedit(), QString());
  EXPECT_EQ(Control.selectedText(), u"ay"_s);
}

// What a listener hears: each edit as it is made (a removal while its characters are still
// there), then, once the change is whole, the text, the selection and the cursor.
TEST(LineControl, TellsItsListenerEachChangeInOrder) {
  TRecorder Recorder;
  TLineControl Control(Recorder);
  Recorder.Control = &Control;
  Control.setText(u"hello world"_s);
  EXPECT_EQ(Recorder.Told, (std::vector<std::string>{"replacing by \"hello world\"",
                                                     "text hello world", "cursor 11"}));
  const struct {
    const char *Name;
    std::function<void()> Change;
    std::vector<std::string> Told;
  } Cases[] = {
      {"a selection", [&] { Control.setSelection(0, 5); }, {"selection 0-5", "cursor 5"}},
      {"typing over it",
       [&] { Control.insert(u"HI"_s); },
       {"removing 0+5 \"hello\"", "inserted 0+2 \"HI\"", "text HI world", "selection 0-0",
        "cursor 2"}},
      {"undo",
       [&] { Control.undo(); },
       {"removing 0+2 \"HI\"", "inserted 0+5 \"hello\"", "text hello world", "selection 0-5",
        "cursor 5"}},
      {"a word back from the end, deleted",
       [&] {
         Control.end(false);
         QKeyEvent Key(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier);
         Control.ProcessKey(Key);
       },
       {"selection 0-0", "cursor 11", "selection 6-11", "cursor 6", "removing 6+5 \"world\"",
        "text hello ", "selection 0-0"}},
      {"a paste of two lines keeps the first",
       [&] { Control.Paste(u"a\nb"_s); },
       {"inserted 6+1 \"a\"", "text hello a", "cursor 7"}},
  };
  for (const auto &Case : Cases) {
    Recorder.Told.clear();
    Case.Change();
    EXPECT_EQ(Recorder.Told, Case.Told) << Case.Name;
  }
}

// A paste into an empty field holds the clipboard's first line itself, shared or not,
// and edits, undoes and redoes as any paste, leaving the text it was given as it was.
TEST(LineControl, PastesTheFirstLine) {
  TRecorder Recorder;
  TLineControl Control(Recorder);
  Recorder.Control = &Control;
  QString Line(5000, Qt::Uninitialized);
  for (qsizetype At = 0; At < Line.size(); ++At)
    Line[At] = QChar(char16_t(u'a' + At % 26));
  const QString Clip = Line + u"\r\n"_s;
  for (const bool Shared : {false, true}) {
    SCOPED_TRACE(Shared ? "shared" : "not shared");
    Control.setText({});
    QString Pasted(Clip.constData(), Clip.size());
    if (Shared)
      Control.Paste(Pasted);
    else
      Control.Paste(std::move(Pasted));
    EXPECT_EQ(Control.text(), Line);
    EXPECT_EQ(Control.cursorPosition(), Line.size());
    Control.insert(u"!"_s);
    Control.setCursorPosition(1);
    Control.insert(u"?"_s);
    EXPECT_EQ(Control.text(), u'a' + u"?"_s + Line.mid(1) + u'!');
    Control.undo();
    Control.undo();
    EXPECT_EQ(Control.text(), Line);
    Control.undo();
    EXPECT_EQ(Control.text(), QString());
    Control.redo();
    EXPECT_EQ(Control.text(), Line);
    if (Shared) {
      EXPECT_EQ(Pasted, Clip);
    }
  }
}

} // namespace

namespace {

// A listener that hears nothing: what the control keeps must not rest on one.
class TQuiet : public TLineControl::TListener {
public:
  void Inserted(qsizetype, qsizetype) override {}
  void Removing(qsizetype, qsizetype) override {}
  void Replacing(const QString &) override {}
  void TextChanged() override {}
  void SelectionChanged() override {}
  void CursorMoved() override {}
  void PreeditChanged() override {}
  void Finished() override {}
  void CommitInputMethod() override {}
  void ResetInputMethod() override {}
  void PutOnClipboard(const QString &) override {}
  void PasteFromClipboard(QClipboard::Mode) override {}
};

// What a field shows and keeps, its undo history read by undoing it all and redoing it
// all (which changes the control: read it last).
std::string Shown(const TLineControl &Control) {
  return '"' + Control.text().toStdString() + "\" cursor " +
         std::to_string(Control.cursorPosition()) + " selection " +
         std::to_string(Control.SelectionFrom()) + "-" + std::to_string(Control.SelectionTo());
}
std::vector<std::string> History(TLineControl &Control) {
  std::vector<std::string> Steps;
  while (Control.isUndoAvailable()) {
    Control.undo();
    Steps.push_back("undo " + Shown(Control));
  }
  while (Control.isRedoAvailable()) {
    Control.redo();
    Steps.push_back("redo " + Shown(Control));
  }
  return Steps;
}

} // namespace

// Each edit, refused at each allocation it makes in turn (and every allocation after it,
// as when memory is gone), leaves text, cursor, selection and undo history as they were;
// the first time it has all it needs, it is made whole, as it is with memory to spare.
TEST(LineControl, AnEditRefusedForMemoryChangesNothing) {
  using TStep = std::function<void(TLineControl &)>;
  // Typed, pasted, a run of Backspaces and a step undone: history both ways.
  const TStep Typed = [](TLineControl &Control) {
    for (const char16_t C : u"hello")
      if (C != 0)
        Control.insert(QString(QChar(C)));
    Control.Paste(u" wide world"_s);
    Control.backspace();
    Control.backspace();
    Control.insert(u"ld!"_s);
    Control.undo();
  };
  const TStep Selected = [&](TLineControl &Control) {
    Typed(Control);
    Control.setSelection(1, 8);
  };
  const TStep AtThree = [&](TLineControl &Control) {
    Typed(Control);
    Control.setCursorPosition(3);
  };
  // Most of the text selected: its removal keeps the text's own array.
  const TStep Most = [&](TLineControl &Control) {
    Typed(Control);
    Control.setSelection(0, Control.length() - 1);
  };
  const TStep Replaced = [&](TLineControl &Control) {
    Most(Control);
    Control.insert(u"abc"_s);
  };
  const TStep ReplacedUndone = [&](TLineControl &Control) {
    Replaced(Control);
    Control.undo();
  };
  const struct {
    const char *Name;
    TStep Before, Edit;
    bool LaysOut = false; // finds a character's end in Qt's layout: fails operator new only
  } Cases[] = {
      {"typing over a selection", Selected, [](TLineControl &C) { C.insert(u"x"_s); }},
      {"typing over most of the text", Most, [](TLineControl &C) { C.insert(u"xyz"_s); }},
      {"typing at the cursor", AtThree, [](TLineControl &C) { C.insert(u"y"_s); }},
      {"a paste over a selection", Selected,
       [](TLineControl &C) { C.Paste(u"pasted\nsecond line"_s); }},
      {"a paste at the cursor, longer than the room left", AtThree,
       [](TLineControl &C) { C.Paste(QString(300, u'p')); }},
      {"Backspace on a selection", Selected, [](TLineControl &C) { C.backspace(); }},
      {"Backspace at the cursor", AtThree, [](TLineControl &C) { C.backspace(); }},
      {"Delete at the cursor", AtThree, [](TLineControl &C) { C.del(); }, true},
      {"Delete on most of the text", Most, [](TLineControl &C) { C.del(); }},
      {"the context menu's Delete", Selected, [](TLineControl &C) { C.DeleteSelection(); }},
      {"a drag within the field", Selected, [](TLineControl &C) { C.MoveText(1, 3, 10); }},
      {"undo", Typed, [](TLineControl &C) { C.undo(); }},
      {"redo", Typed, [](TLineControl &C) { C.redo(); }},
      {"undo of a replaced text", Replaced, [](TLineControl &C) { C.undo(); }},
      {"redo of a replaced text", ReplacedUndone, [](TLineControl &C) { C.redo(); }},
      {"setText", Selected, [](TLineControl &C) { C.setText(u"new text"_s); }},
      {"clear", AtThree, [](TLineControl &C) { C.clear(); }},
  };
  for (const auto &Case : Cases) {
    TQuiet Quiet;
    TLineControl Expected(Quiet), Unchanged(Quiet);
    Case.Before(Expected);
    Case.Edit(Expected);
    Case.Before(Unchanged);
    bool Made = false;
    for (long N = 0; !Made && N < 100000; ++N) {
      TLineControl Control(Quiet);
      Case.Before(Control);
      failing::FailAfter(N, !Case.LaysOut);
      try {
        Case.Edit(Control);
        Made = true;
      } catch (const std::bad_alloc &) {
      }
      const bool Failed = failing::Disarm();
      const TLineControl &Like = Made ? Expected : Unchanged;
      if (!Made) {
        EXPECT_TRUE(Failed) << Case.Name;
      }
      const std::string Was = Shown(Control), Wanted = Shown(Like);
      if (Was != Wanted) {
        ADD_FAILURE() << Case.Name << ", refused at allocation " << N << ": " << Was
                      << "\n  expected " << Wanted;
        break;
      }
      TLineControl Reference(Quiet);
      Case.Before(Reference);
      if (Made)
        Case.Edit(Reference);
      const auto Steps = History(Control), ReferenceSteps = History(Reference);
      if (Steps != ReferenceSteps) {
        ADD_FAILURE() << Case.Name << ", refused at allocation " << N
                      << ": the undo history changed";
        break;
      }
    }
    EXPECT_TRUE(Made) << Case.Name;
  }
}
