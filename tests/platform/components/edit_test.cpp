// The input field with pasted text: one line kept of every paste, whichever way it is
// made, and a long text shown and edited as a short one is.
#include "failing_allocator.h"
#include "oracle.h"
#include "platform/components/application.h"
#include "testfield.h"
#include "window/Unit1.h"
#include "words.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <new>
#include <string>
#include <vector>

using platform::Application;
using platform::TEdit;
// u"..."_s: Qt 6.8 deprecates the older u"..."_s; both Qt 6.4 and 6.8 have _s.
using namespace Qt::StringLiterals;

namespace {

void Paste(TEdit &Edit, const QString &Clip) {
  QApplication::clipboard()->setText(Clip);
  QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
}

// Opens the field's context menu and triggers its Paste.
void PasteFromMenu(TEdit &Edit) {
  QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(5, 5), Edit.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&Edit, &Event);
  auto *Menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
  ASSERT_NE(Menu, nullptr);
  for (QAction *Action : Menu->actions())
    if (Action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
      Action->trigger();
  Menu->close();
}

// Each line break ends what a paste keeps; what comes before the first stays whole.
TEST(EditPaste, KeepsTheTextUpToTheFirstLineBreak) {
  const struct {
    QString Clip, Kept;
  } Cases[] = {
      {u"abc\ndef"_s, u"abc"_s},        {u"abc\r\ndef"_s, u"abc"_s},
      {u"abc\rdef"_s, u"abc"_s},        {u"abc\u2028def"_s, u"abc"_s},
      {u"abc\u2029def"_s, u"abc"_s},    {u"abc\n"_s, u"abc"_s},
      {u"abc\r\n\r\n"_s, u"abc"_s},     {u"\nabc"_s, u""_s},
      {u"tab\there"_s, u"tab\there"_s}, {u"no break at all"_s, u"no break at all"_s},
  };
  for (const auto &Case : Cases) {
    TField Edit(u"[]"_s, 1);
    Paste(Edit, Case.Clip);
    EXPECT_EQ(Edit.text(), u'[' + Case.Kept + u']') << Case.Clip.toStdString();
    EXPECT_EQ(Edit.cursorPosition(), 1 + Case.Kept.size());
  }
}

// Every way a person pastes into the field goes through the same rule. (The X11
// selection's middle click is tested end to end: this platform has no selection.)
TEST(EditPaste, EveryPastePathKeepsOneLine) {
  const QString Clip = u"one\r\ntwo"_s;
  const std::function<void(TEdit &)> Paths[] = {
      [](TEdit &Edit) { QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier); },
      [](TEdit &Edit) { QTest::keyClick(&Edit, Qt::Key_Insert, Qt::ShiftModifier); },
      PasteFromMenu,
      [&Clip](TEdit &Edit) {
        QMimeData Data;
        Data.setText(Clip);
        // Dragged in and dropped at the end of the text.
        const QPoint At(Edit.width() - 5, 10);
        QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, {});
        QApplication::sendEvent(&Edit, &Enter);
        QDropEvent Drop(At, Qt::CopyAction, &Data, Qt::LeftButton, {});
        QApplication::sendEvent(&Edit, &Drop);
        EXPECT_TRUE(Drop.isAccepted());
      },
  };
  for (std::size_t I = 0; I < std::size(Paths); ++I) {
    TField Edit(u"ab"_s);
    Edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Edit));
    QApplication::clipboard()->setText(Clip);
    Paths[I](Edit);
    EXPECT_EQ(Edit.text(), u"abone"_s) << "path " << I;
  }
}

// A paste replaces the selection; SetText and typed text are not pastes.
TEST(EditPaste, ReplacesTheSelectionAndLeavesSetTextAlone) {
  TField Edit(u"keep REPLACE keep"_s);
  Edit.setSelection(5, 7);
  Paste(Edit, u"new\nold"_s);
  EXPECT_EQ(Edit.text(), u"keep new keep"_s);

  Edit.SetText("two\nlines\r\n");
  EXPECT_EQ(Edit.Text(), "two\nlines\r\n");
}

// What the field shows is what is digested: "abc" pasted with its trailing newline.
TEST(EditPaste, TheWindowDigestsThePastedLine) {
  Application.CreateForm(Form1);
  Paste(*Form1->Edit1, u"abc\n"_s);
  Form1->Button1->click();
  EXPECT_EQ(Form1->Edit2->text(), u"900150983CD24FB0D6963F7D28E17F72"_s);
  Application.DestroyComponents();
}

// The context menu offers what Qt's line edit offers, under the same labels (Qt's own,
// translated where Qt is) with the same shortcuts, each enabled exactly where it applies.
TEST(EditMenu, OffersWhatQtsLineEditOffers) {
  const auto Entries = [](QMenu *Menu) {
    QStringList Shown;
    for (const QAction *Action : Menu->actions())
      if (!Action->isSeparator() && Action->menu() == nullptr) // Qt's Unicode submenu aside
        Shown << Action->text() + (Action->isEnabled() ? u" (on)"_s : u" (off)"_s);
    delete Menu;
    return Shown;
  };
  const struct {
    const char *Name;
    QString Text, Clipboard;
    bool Select, Type, ReadOnly;
  } Cases[] = {
      {"empty, nothing to paste", {}, {}, false, false, false},
      {"text selected, a clipboard, typed", u"some text"_s, u"clip"_s, true, true, false},
      {"read-only with a selection", u"8A7E2C0F"_s, u"clip"_s, true, false, true},
  };
  for (const auto &Case : Cases) {
    QApplication::clipboard()->setText(Case.Clipboard);
    TField Ours(Case.Text);
    QLineEdit Theirs(Case.Text);
    if (Case.Type) {
      QTest::keyClicks(&Ours, "ab");
      QTest::keyClicks(&Theirs, "ab");
    }
    if (Case.Select) {
      Ours.setSelection(1, 3);
      Theirs.setSelection(1, 3);
    }
    Ours.setReadOnly(Case.ReadOnly);
    Theirs.setReadOnly(Case.ReadOnly);
    QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(5, 5), Ours.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&Ours, &Event);
    auto *Menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(Menu, nullptr) << Case.Name;
    Menu->close();
    EXPECT_EQ(Entries(Menu), Entries(Theirs.createStandardContextMenu())) << Case.Name;
  }
}

// Return and Enter are the form's: the field lets them through, typed or not.
TEST(EditKeys, ReturnAndEnterAreNotTheFields) {
  TField Edit(u"text"_s);
  for (const int Key : {Qt::Key_Return, Qt::Key_Enter}) {
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, u"\r"_s);
    QApplication::sendEvent(&Edit, &Press);
    EXPECT_FALSE(Press.isAccepted()) << Key;
  }
  EXPECT_EQ(Edit.text(), u"text"_s);
}

// Held past the field's edge, the mouse goes on selecting that way: the text scrolls
// under it although the mouse no longer moves.
TEST(EditMouse, SelectingPastTheEdgeScrollsOn) {
  TField Edit(Words(2000));
  Edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Edit));
  Edit.home(false);
  // Painted, as the window system paints between a key and a click: as Qt's line edit, the
  // field scrolls only as it paints, and until then a click falls where the line was.
  Edit.repaint();
  QTest::mousePress(&Edit, Qt::LeftButton, {}, QPoint(20, 10));
  QTest::mouseMove(&Edit, QPoint(Edit.width() + 30, 10));
  const qsizetype Reached = Edit.cursorPosition();
  QTest::qWait(400);
  EXPECT_GT(Edit.cursorPosition(), Reached + 2) << "the selection stopped at the edge";
  QTest::mouseRelease(&Edit, Qt::LeftButton, {}, QPoint(Edit.width() + 30, 10));
  const qsizetype Released = Edit.cursorPosition();
  QTest::qWait(200);
  EXPECT_EQ(Edit.cursorPosition(), Released) << "it went on after the button was let go";
}

// A window with a button and a field below it, shown.
struct TFocusWindow {
  QWidget Window;
  QPushButton *Other = new QPushButton(u"other"_s, &Window);
  TField *Edit;
  explicit TFocusWindow(const QString &Text) : Edit(new TField(Text)) {
    Edit->setParent(&Window);
    Edit->move(0, 30);
    Window.show();
  }
};

// Tab into a field selects its text, so that typing replaces it; a click only places the
// cursor. As Qt's line edit does.
TEST(EditFocus, TabSelectsTheTextAClickDoesNot) {
  TFocusWindow Focus(u"some text"_s);
  QPushButton *Before = Focus.Other;
  TField *Edit = Focus.Edit;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Focus.Window));
  Before->setFocus();
  QTest::keyClick(Before, Qt::Key_Tab);
  ASSERT_TRUE(Edit->hasFocus());
  EXPECT_EQ(Edit->selectedText(), u"some text"_s);

  Before->setFocus();
  EXPECT_FALSE(Edit->hasSelectedText()) << "leaving the field keeps the selection";
  QTest::mouseClick(Edit, Qt::LeftButton, {}, QPoint(20, 10));
  ASSERT_TRUE(Edit->hasFocus());
  EXPECT_FALSE(Edit->hasSelectedText());
}

// The cursor blinks while the field has the focus, at the desktop's rate, and the field
// paints nothing once the focus has gone: an idle window costs nothing.
TEST(EditFocus, TheCursorBlinksOnlyWithTheFocus) {
  struct TPaints : QObject {
    int Count = 0;
    bool eventFilter(QObject *, QEvent *Event) override {
      Count += Event->type() == QEvent::Paint;
      return false;
    }
  } Paints;
  const int FlashTime = QGuiApplication::styleHints()->cursorFlashTime();
  QGuiApplication::styleHints()->setCursorFlashTime(200); // a blink each 100 ms
  TFocusWindow Focus(u"text"_s);
  QPushButton *Other = Focus.Other;
  TField *Edit = Focus.Edit;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Focus.Window));
  Edit->installEventFilter(&Paints);

  Edit->setFocus();
  QTest::qWait(100); // the paint of getting the focus
  Paints.Count = 0;
  QTest::qWait(650);
  EXPECT_GE(Paints.Count, 2) << "blinks with the focus"; // some 6, on a machine not too busy

  Other->setFocus();
  QTest::qWait(100);
  Paints.Count = 0;
  QTest::qWait(650);
  EXPECT_EQ(Paints.Count, 0) << "paints without the focus";
  QGuiApplication::styleHints()->setCursorFlashTime(FlashTime);
}

// The cursor is drawn inside what the field repaints to blink it, so none of it stays
// when it blinks off; in a text with glyphs from a taller fallback font too, whose line
// is drawn higher to keep the font's baseline.
TEST(EditFocus, TheCursorBlinksOffWhole) {
  struct TBlinks : QObject {
    QRegion Painted;
    bool eventFilter(QObject *, QEvent *Event) override {
      if (Event->type() == QEvent::Paint)
        Painted += static_cast<QPaintEvent *>(Event)->region();
      return false;
    }
  };
  const int FlashTime = QGuiApplication::styleHints()->cursorFlashTime();
  const auto Restore =
      qScopeGuard([=] { QGuiApplication::styleHints()->setCursorFlashTime(FlashTime); });
  for (const QString &Text : {u"plain abc"_s, u"\u2135\u2080 abc"_s}) {
    QGuiApplication::styleHints()->setCursorFlashTime(200); // a blink each 100 ms
    TFocusWindow Focus(Text);
    TField *Edit = Focus.Edit;
    WindowFont(*Edit);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Focus.Window));
    Edit->home(false);
    Edit->setFocus();
    QTest::qWait(100); // the paint of getting the focus
    TBlinks Blinks;
    Edit->installEventFilter(&Blinks);
    QTest::qWait(450);
    Edit->removeEventFilter(&Blinks);
    ASSERT_FALSE(Blinks.Painted.isEmpty()) << "no blink";

    QGuiApplication::styleHints()->setCursorFlashTime(0); // steady, and on after a key
    QTest::keyRelease(Edit, Qt::Key_Shift);
    const QImage On = Edit->grab().toImage();
    Focus.Other->setFocus();
    const QImage Off = Edit->grab().toImage();
    QRegion Cursor; // inside the frame, which shows the focus
    for (int Y = 3; Y < On.height() - 3; ++Y)
      for (int X = 3; X < On.width() - 3; ++X)
        if (On.pixel(X, Y) != Off.pixel(X, Y))
          Cursor += QRect(X, Y, 1, 1);
    EXPECT_FALSE(Cursor.isEmpty()) << "no cursor drawn in " << Text.toStdString();
    EXPECT_TRUE((Cursor - Blinks.Painted).isEmpty())
        << Text.toStdString() << ": the cursor drawn at " << Cursor.boundingRect().top() << "-"
        << Cursor.boundingRect().bottom() << ", the blink repaints "
        << Blinks.Painted.boundingRect().top() << "-" << Blinks.Painted.boundingRect().bottom();
  }
}

// The paragraph's direction follows the text's first strong character as it changes:
// typed in front of digits, deleted, replaced. After each edit both fields, ours and Qt's,
// must look the same (a right-to-left line is aligned right) and step the same way.
TEST(EditDirection, FollowsTheFirstStrongCharacterAsItChanges) {
  const struct {
    const char *Name;
    qsizetype At, Remove; // where, and how many characters to remove there first
    QString Insert;
  } Edits[] = {
      {"digits only", 0, 0, {}},
      {"Hebrew typed before the digits", 0, 0, u"\u05E9\u05DC"_s},
      {"Latin typed before the Hebrew", 0, 0, u"ab"_s},
      {"the Latin deleted", 0, 2, {}},
      {"digits typed in front", 0, 0, u"77 "_s},
      {"the Hebrew replaced by Latin", 3, 2, u"xy"_s},
      {"a strong character after the first changes nothing", 9, 0, u"\u05D0"_s},
      {"everything but digits deleted", 3, 2, {}},
  };
  TField Ours(u"123 456"_s);
  QLineEdit Theirs(u"123 456"_s);
  Theirs.resize(Ours.size());
  Theirs.setFont(Ours.font());
  for (const auto &Edit : Edits) {
    for (const bool Mine : {true, false}) {
      if (Edit.Remove > 0 || !Edit.Insert.isEmpty()) {
        Mine ? Ours.setSelection(Edit.At, Edit.Remove)
             : Theirs.setSelection(int(Edit.At), int(Edit.Remove));
        Mine ? Ours.insert(Edit.Insert) : Theirs.insert(Edit.Insert);
      }
      QWidget &Field = Mine ? static_cast<QWidget &>(Ours) : static_cast<QWidget &>(Theirs);
      QTest::keyClick(&Field, Qt::Key_Home);
      QTest::keyClick(&Field, Qt::Key_Right);
      QTest::keyClick(&Field, Qt::Key_Right);
    }
    ASSERT_EQ(Ours.text(), Theirs.text()) << Edit.Name;
    EXPECT_EQ(Ours.cursorPosition(), Theirs.cursorPosition()) << Edit.Name << ": Right";
    EXPECT_TRUE(Ours.grab().toImage() == Theirs.grab().toImage()) << Edit.Name << ": looks";
  }
}

// A long text looks as the same stretch of text does in a field that holds only that
// stretch: at its start, at its end, and with a selection across the view.
TEST(EditLongText, ShowsWhatAShortTextShows) {
  const qsizetype Size = 3 * LongText, Stretch = 400;
  const QString Text = Words(Size);
  const struct {
    const char *Where;
    qsizetype Offset; // of the short field's text in the long one
    int Cursor, SelectFrom, SelectLength;
  } Cases[] = {
      {"start", 0, 0, -1, 0},
      {"end", Size - Stretch, Stretch, -1, 0},
      {"selection at the end", Size - Stretch, Stretch, Stretch - 30, 25},
  };
  for (const auto &Case : Cases) {
    TField Long(Text), Short(Text.mid(Case.Offset, Stretch));
    Long.setCursorPosition(int(Case.Offset + Case.Cursor));
    Short.setCursorPosition(Case.Cursor);
    if (Case.SelectFrom >= 0) {
      Long.setSelection(int(Case.Offset + Case.SelectFrom), Case.SelectLength);
      Short.setSelection(Case.SelectFrom, Case.SelectLength);
    }
    EXPECT_EQ(Long.grab().toImage(), Short.grab().toImage()) << Case.Where;
  }
}

// The mouse finds the same characters in a long text's view as in a short field: a
// click, a shift-click, a drag and a double click on a word.
TEST(EditLongText, MouseHitsWhatIsShown) {
  const qsizetype Size = 3 * LongText, Stretch = 400, Offset = Size - Stretch;
  const QString Text = Words(Size);
  TField Long(Text), Short(Text.mid(Offset, Stretch));
  for (TField *Edit : {&Long, &Short}) {
    Edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit));
  }
  const std::function<void(TEdit &)> Gestures[] = {
      [](TEdit &Edit) { QTest::mouseClick(&Edit, Qt::LeftButton, {}, QPoint(100, 10)); },
      [](TEdit &Edit) {
        QTest::mouseClick(&Edit, Qt::LeftButton, {}, QPoint(60, 10));
        QTest::mouseClick(&Edit, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 10));
      },
      [](TEdit &Edit) {
        QTest::mousePress(&Edit, Qt::LeftButton, {}, QPoint(30, 10));
        QTest::mouseMove(&Edit, QPoint(150, 10));
        QTest::mouseRelease(&Edit, Qt::LeftButton, {}, QPoint(150, 10));
      },
      // QTest's double click on a widget ends with the button held, as a real one does
      // not: released, so that the button is not held into the tests that follow.
      [](TEdit &Edit) {
        QTest::mouseDClick(&Edit, Qt::LeftButton, {}, QPoint(120, 10));
        QTest::mouseRelease(&Edit, Qt::LeftButton, {}, QPoint(120, 10));
      },
  };
  for (std::size_t I = 0; I < std::size(Gestures); ++I) {
    for (TField *Edit : {&Long, &Short}) {
      Edit->end(false);
      Edit->repaint(); // Qt's line edit scrolls while it paints
      Gestures[I](*Edit);
    }
    EXPECT_EQ(Long.cursorPosition() - Offset, Short.cursorPosition()) << "gesture " << I;
    EXPECT_EQ(Long.selectedText(), Short.selectedText()) << "gesture " << I;
  }
}

// An input method is told about the text around the cursor, not sent the whole text on
// every query, and the positions it gets are within that stretch.
TEST(EditLongText, InputMethodsGetTheTextAroundTheCursor) {
  const QString Text = Words(20 * LongText);
  const int Cursor = int(Text.size() / 2);
  TField Edit(Text);
  Edit.setSelection(Cursor - 10, 10); // the anchor ten characters before the cursor
  QInputMethodQueryEvent Query(Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition |
                               Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor);
  QApplication::sendEvent(&Edit, &Query);
  const QString Around = Query.value(Qt::ImSurroundingText).toString();
  const int At = Query.value(Qt::ImCursorPosition).toInt();

  EXPECT_LT(Around.size(), Text.size() / 10);
  ASSERT_GT(At, 10);
  ASSERT_LT(At, Around.size());
  EXPECT_EQ(Around, Text.mid(Cursor - At, Around.size()));
  EXPECT_EQ(Query.value(Qt::ImAnchorPosition).toInt(), At - 10);
  EXPECT_EQ(Query.value(Qt::ImTextBeforeCursor).toString(), Around.left(At));
  EXPECT_EQ(Query.value(Qt::ImTextAfterCursor).toString(), Around.mid(At));
}

// A long paste is one step of undo, after the typing that followed it, and of redo.
TEST(EditLongText, LongPasteIsOneUndoStep) {
  const QString Pasted = Words(2 * LongText);
  TField Edit(u"before"_s, 3);
  Paste(Edit, Pasted + u"\nnot this"_s);
  const QString After = u"bef"_s + Pasted + u"ore"_s;
  ASSERT_EQ(Edit.text(), After);
  EXPECT_EQ(Edit.cursorPosition(), 3 + Pasted.size());
  QTest::keyClicks(&Edit, "typed");

  QTest::keyClick(&Edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit.text(), After);
  QTest::keyClick(&Edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit.text(), u"before"_s);
  EXPECT_EQ(Edit.cursorPosition(), 3);
  QTest::keyClick(&Edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Edit.text(), After);
}

// A text that starts with right-to-left script runs from the field's right edge: after
// Home its start is in view, as Qt's line edit shows it, however long the text.
TEST(EditLongText, RightToLeftTextShowsItsStartAfterHome) {
  for (const qsizetype Size : {qsizetype(300), LongText - 1, LongText, 3 * LongText}) {
    const QString Text = u"مرحبا"_s + QString(Size - 5, u'_');
    TField Edit(Text);
    QLineEdit Oracle;
    Oracle.setMaxLength(INT_MAX);
    Oracle.resize(Edit.size());
    Oracle.setFont(Edit.font());
    Oracle.setText(Text);
    Edit.home(false);
    Oracle.home(false);
    const QImage Shown = Oracle.grab().toImage();
    Oracle.setText(QString(Size, u'_'));
    ASSERT_FALSE(Shown == Oracle.grab().toImage()) << "the start is out of Qt's view too";
    EXPECT_TRUE(Edit.grab().toImage() == Shown) << Size << " characters: the start is out of view";
  }
}

} // namespace

namespace {

// Every exception the application's handler is given while it lives, as the default
// handler would report it.
struct TReports {
  std::vector<std::string> Told;
  TReports() {
    Application.OnException = [this](platform::TObject *, const std::exception &E) {
      const bool OutOfMemory = dynamic_cast<const std::bad_alloc *>(&E) != nullptr;
      Told.push_back(OutOfMemory ? "out of memory" : E.what());
    };
  }
  ~TReports() { Application.OnException = nullptr; }
};

} // namespace

// A text too big for the memory left, brought in any way a person or a screen reader
// brings one, is refused whole: the field as it was, the refusal reported once, and the
// field takes the next edit. Typing over a long selection needs no room for a copy of it.
TEST(EditMemory, ARefusedEditIsReportedOnceAndTheFieldGoesOn) {
  if (!failing::CoversMalloc())
    GTEST_SKIP() << "the field's array is malloc's, which the sanitizers own here";
  constexpr std::size_t Room = 256 * 1024;  // bytes a single allocation may take
  const QString Big(qsizetype(Room), u'b'); // twice that as UTF-16
  QMimeData Dropped;
  Dropped.setText(Big);
  const QPoint DropAt(200, 10);
  const std::function<void(TEdit &)> Nothing = [](TEdit &) {};
  const struct {
    const char *Name;
    std::function<void(TEdit &)> Before, Edit;
  } Refused[] = {
      {"Ctrl+V", Nothing, [&](TEdit &Edit) { Paste(Edit, Big); }},
      {"the context menu's Paste", Nothing,
       [&](TEdit &Edit) {
         QApplication::clipboard()->setText(Big);
         PasteFromMenu(Edit);
       }},
      {"a drop", // the cursor following the drag takes the selection away
       [&](TEdit &Edit) {
         QDragEnterEvent Enter(DropAt, Qt::CopyAction, &Dropped, Qt::LeftButton, {});
         QApplication::sendEvent(&Edit, &Enter);
       },
       [&](TEdit &Edit) {
         QDropEvent Drop(DropAt, Qt::CopyAction, &Dropped, Qt::LeftButton, {});
         QApplication::sendEvent(&Edit, &Drop);
       }},
      {"a screen reader's insertion", Nothing,
       [&](TEdit &Edit) {
         QAccessible::queryAccessibleInterface(&Edit)->editableTextInterface()->insertText(2, Big);
       }},
  };
  for (const auto &Case : Refused) {
    TField Edit(u"keep me"_s);
    Edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Edit));
    Edit.setSelection(0, 4);
    Case.Before(Edit);
    const qsizetype Cursor = Edit.cursorPosition();
    const QString Selected = Edit.selectedText();
    TReports Reports;
    failing::FailAbove(Room);
    Case.Edit(Edit);
    EXPECT_TRUE(failing::Disarm()) << Case.Name << ": nothing was refused";
    EXPECT_EQ(Reports.Told, std::vector<std::string>{"out of memory"}) << Case.Name;
    EXPECT_EQ(Edit.text(), u"keep me"_s) << Case.Name;
    EXPECT_EQ(Edit.cursorPosition(), Cursor) << Case.Name;
    EXPECT_EQ(Edit.selectedText(), Selected) << Case.Name;
    EXPECT_FALSE(Edit.isUndoAvailable()) << Case.Name << ": a step recorded";
    Edit.setSelection(0, 4);
    QTest::keyClicks(&Edit, "x");
    EXPECT_EQ(Edit.Text(), "x me") << Case.Name << ": the next edit";
  }

  TField Edit(Big);
  Edit.selectAll();
  TReports Reports;
  failing::FailAbove(Room);
  QTest::keyClicks(&Edit, "abc");
  failing::Disarm();
  EXPECT_TRUE(Reports.Told.empty());
  EXPECT_EQ(Edit.Text(), "abc") << "typing over a long selection";
  Edit.undo();
  EXPECT_EQ(Edit.text().size(), Big.size()) << "its undo";
}

// Refused in the window, an edit leaves the button digesting what the field still holds.
TEST(EditMemory, TheNextClickDigestsTheTextKept) {
  if (!failing::CoversMalloc())
    GTEST_SKIP() << "the field's array is malloc's, which the sanitizers own here";
  Application.CreateForm(Form1);
  Form1->Edit1->setText(u"abc"_s);
  const QString Big(256 * 1024, u'x');
  TReports Reports;
  failing::FailAbove(256 * 1024);
  Paste(*Form1->Edit1, Big);
  failing::Disarm();
  EXPECT_EQ(Reports.Told.size(), 1U);
  Form1->Button1->click();
  EXPECT_EQ(Form1->Edit2->text(), u"900150983CD24FB0D6963F7D28E17F72"_s);
  Application.DestroyComponents();
}
