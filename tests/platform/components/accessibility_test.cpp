// What screen readers are told of the input field and do with it: where each character
// is, its attributes, its text in pieces, its edits, offsets out of range.
#include "testfield.h"
#include "words.h"

#include "platform/components/accessibility.h"

#include <QAccessible>
#include <QTest>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

using platform::TEdit;
using namespace Qt::StringLiterals;

namespace {

// The columns of the field's picture where a character is drawn: those that selecting
// just that character changes. Leaves the cursor after it, without a selection.
std::pair<int, int> Columns(TEdit &Edit, qsizetype At) {
  Edit.setSelection(int(At), 1);
  const QImage Selected = Edit.grab().toImage();
  Edit.deselect();
  const QImage Plain = Edit.grab().toImage();
  int Left = INT_MAX, Right = -1;
  for (int Y = 0; Y < Plain.height(); ++Y)
    for (int X = 0; X < Plain.width(); ++X)
      if (Plain.pixel(X, Y) != Selected.pixel(X, Y)) {
        Left = std::min(Left, X);
        Right = std::max(Right, X);
      }
  return {Left, Right};
}

// A screen reader finds each character where it is drawn, in a text scrolled to its end or
// to its middle, short or long; and the character at a point is the one drawn there.
TEST(Accessibility, CharacterExtentsAndHitTestsFollowTheView) {
  const struct {
    const char *Where;
    qsizetype Size, Cursor;
  } Cases[] = {
      {"a text wider than the field, at its end", 400, 400},
      {"a long text at its end", 3 * LongText, 3 * LongText},
      {"a long text in its middle", 3 * LongText, 15000},
  };
  for (const auto &Case : Cases) {
    const QString Text = Words(Case.Size);
    TField Edit(Text, int(Case.Cursor));
    Edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Edit));
    Edit.repaint();
    qsizetype At = Case.Cursor - 6;
    while (!Text[At].isLetter())
      --At;
    const auto [Left, Right] = Columns(Edit, At);
    ASSERT_LT(Left, Right) << Case.Where << ": no character drawn at " << At;

    QAccessibleTextInterface *Reader =
        QAccessible::queryAccessibleInterface(&Edit)->textInterface();
    ASSERT_NE(Reader, nullptr);
    const QRect Rect = Reader->characterRect(int(At)).translated(-Edit.mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(Edit.rect().contains(Rect)) << Case.Where << ": " << Rect.x() << "," << Rect.y()
                                            << " " << Rect.width() << "x" << Rect.height();
    EXPECT_NEAR(Rect.left(), Left, 1) << Case.Where;
    EXPECT_NEAR(Rect.right(), Right, 1) << Case.Where;
    const QPoint Inside(Left + (Right - Left) / 4, Edit.height() / 2);
    EXPECT_EQ(Reader->offsetAtPoint(Edit.mapToGlobal(Inside)), At) << Case.Where;
  }
}

// A screen reader reads a stretch of text by its attribute runs: the text has no
// attributes, so one run covers it whatever the offset; an empty run at each offset made
// Orca read a selection one character short.
TEST(Accessibility, OneAttributeRunCoversTheText) {
  for (const QString &Text : {QString(), u"900150983CD24FB0D6963F7D28E17F72"_s, Words(LongText)}) {
    TField Edit(Text);
    QAccessibleTextInterface *Reader =
        QAccessible::queryAccessibleInterface(&Edit)->textInterface();
    for (const int Offset : {0, int(Text.size() / 2), int(Text.size())}) {
      int Start = -1, End = -1;
      EXPECT_EQ(Reader->attributes(Offset, &Start, &End), QString());
      EXPECT_EQ(Start, 0) << "at " << Offset << " of " << Text.size();
      EXPECT_EQ(End, Text.size()) << "at " << Offset << " of " << Text.size();
    }
  }
}

// The pieces a screen reader asks for, found in the whole text: a character (a grapheme),
// a word from one word start to the next (AT-SPI's word-start unit, which Ctrl+Right
// follows), a sentence; the piece before and after. The field answers from a stretch
// around the offset, so every offset of texts longer than that stretch, with a word longer
// than it and characters of two code units, must give the same answers.
TEST(Accessibility, ReadsPiecesAsTheWholeTextDividesThem) {
  using Kind = QAccessible::TextBoundaryType;
  const auto Pieces = [](const QString &Text, Kind Type) {
    QTextBoundaryFinder Finder(Type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                               : Type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                   : QTextBoundaryFinder::Sentence,
                               Text);
    std::vector<int> Starts{0};
    for (int At = 1; At < Text.size(); ++At) {
      Finder.setPosition(At);
      if (Type == QAccessible::WordBoundary
              ? Finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)
              : Finder.isAtBoundary())
        Starts.push_back(At);
    }
    Starts.push_back(int(Text.size()));
    return Starts;
  };
  const QString Texts[] = {
      Words(1500),
      u"One sentence. "_s.repeated(40) + QString(700, u'x') + u" tail, end."_s,
      u"caf\u00e9 \U0001F600\U0001F600 \u05E9\u05DC\u05D5\u05DD, 42 times! "_s.repeated(30),
  };
  for (const QString &Text : Texts) {
    TField Edit(Text);
    QAccessibleTextInterface *Reader =
        QAccessible::queryAccessibleInterface(&Edit)->textInterface();
    for (const Kind Type :
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
      const std::vector<int> Starts = Pieces(Text, Type);
      for (int Offset = 0; Offset < Text.size(); ++Offset) {
        const auto Next = std::upper_bound(Starts.begin(), Starts.end(), Offset);
        const int From = *(Next - 1), To = *Next;
        int Start = -1, End = -1;
        ASSERT_EQ(Reader->textAtOffset(Offset, Type, &Start, &End), Text.mid(From, To - From))
            << "kind " << Type << " at " << Offset;
        ASSERT_EQ(std::pair(Start, End), std::pair(From, To))
            << "kind " << Type << " at " << Offset;
        Reader->textBeforeOffset(Offset, Type, &Start, &End);
        const std::pair Before = From == 0 ? std::pair(0, 0) : std::pair(*(Next - 2), From);
        ASSERT_EQ(std::pair(Start, End), Before) << "kind " << Type << " before " << Offset;
        Reader->textAfterOffset(Offset, Type, &Start, &End);
        const int Size = int(Text.size());
        const std::pair After = To == Size ? std::pair(Size, Size) : std::pair(To, *(Next + 1));
        ASSERT_EQ(std::pair(Start, End), After) << "kind " << Type << " after " << Offset;
      }
    }
  }
}

// At the end of the text a character is empty and a word or sentence is the last one; a
// line is the whole text, one line; an offset outside the text has no piece.
TEST(Accessibility, ReadsPiecesAtTheEnds) {
  TField Edit(u"hello world"_s);
  QAccessibleTextInterface *Reader = QAccessible::queryAccessibleInterface(&Edit)->textInterface();
  const struct {
    int Offset;
    QAccessible::TextBoundaryType Type;
    const char *Text;
    int Start, End;
  } Cases[] = {
      {11, QAccessible::CharBoundary, "", 11, 11},
      {11, QAccessible::WordBoundary, "world", 6, 11},
      {11, QAccessible::SentenceBoundary, "hello world", 0, 11},
      {4, QAccessible::LineBoundary, "hello world", 0, 11},
      {0, QAccessible::NoBoundary, "hello world", 0, 11},
      {12, QAccessible::CharBoundary, "", -1, -1},
      {-1, QAccessible::WordBoundary, "", -1, -1},
  };
  for (const auto &Case : Cases) {
    int Start = 0, End = 0;
    EXPECT_EQ(Reader->textAtOffset(Case.Offset, Case.Type, &Start, &End).toStdString(), Case.Text)
        << "kind " << Case.Type << " at " << Case.Offset;
    EXPECT_EQ(std::pair(Start, End), std::pair(Case.Start, Case.End))
        << "kind " << Case.Type << " at " << Case.Offset;
  }
  for (const int Outside : {-1, 12}) {
    int Start = 0, End = 0;
    Reader->textBeforeOffset(Outside, QAccessible::WordBoundary, &Start, &End);
    EXPECT_EQ(std::pair(Start, End), std::pair(-1, -1)) << "before " << Outside;
    Reader->textAfterOffset(Outside, QAccessible::WordBoundary, &Start, &End);
    EXPECT_EQ(std::pair(Start, End), std::pair(-1, -1)) << "after " << Outside;
  }
}

// A screen reader's edits keep one line, as a paste does; a replacement is undone in one
// step, and the history before the edits is kept.
TEST(Accessibility, EditsKeepOneLineAndKeepTheUndoHistory) {
  TField Edit;
  QTest::keyClicks(&Edit, "xy");
  QAccessibleEditableTextInterface *Editor =
      QAccessible::queryAccessibleInterface(&Edit)->editableTextInterface();
  ASSERT_NE(Editor, nullptr);
  Editor->insertText(1, u"a\nb"_s);
  EXPECT_EQ(Edit.text().toStdString(), "xay");
  Editor->replaceText(0, 1, u"z\r\nw"_s);
  EXPECT_EQ(Edit.text().toStdString(), "zay");
  ASSERT_TRUE(Edit.isUndoAvailable());
  Edit.undo();
  EXPECT_EQ(Edit.text().toStdString(), "xay");
  for (int Steps = 0; Edit.isUndoAvailable() && Steps < 10; ++Steps)
    Edit.undo();
  EXPECT_EQ(Edit.text().toStdString(), "") << "the typing before the edits is not undone";
}

// Offsets from another program, at the ends of what AT-SPI's 32 bits carry, are clamped
// to the text before anything counts with them.
TEST(Accessibility, OffsetsAtTheExtremesAreClamped) {
  TField Edit(u"hello world"_s);
  QAccessibleInterface *Field = QAccessible::queryAccessibleInterface(&Edit);
  QAccessibleTextInterface *Reader = Field->textInterface();
  QAccessibleEditableTextInterface *Editor = Field->editableTextInterface();
  ASSERT_NE(Editor, nullptr);
  const struct {
    int Start, End;
    const char *Selected; // as the field then has it
  } Selections[] = {
      {0, INT_MAX, "hello world"},
      {INT_MAX, INT_MIN, "hello world"},
      {INT_MIN, INT_MAX, "hello world"},
      {INT_MIN, INT_MIN, ""},
      {INT_MAX, INT_MAX, ""},
      {6, INT_MAX, "world"},
      {INT_MIN, 5, "hello"},
  };
  for (const auto &Case : Selections) {
    Reader->setSelection(0, Case.Start, Case.End);
    EXPECT_EQ(Edit.selectedText().toStdString(), Case.Selected)
        << "setSelection(0, " << Case.Start << ", " << Case.End << ")";
    Edit.deselect();
    Reader->addSelection(Case.Start, Case.End);
    EXPECT_EQ(Edit.selectedText().toStdString(), Case.Selected)
        << "addSelection(" << Case.Start << ", " << Case.End << ")";
    Edit.deselect();
  }
  for (const int Offset : {INT_MIN, -1, 12, INT_MAX}) {
    int Start = 0, End = 0;
    EXPECT_EQ(Reader->text(Offset, INT_MAX), QString()) << Offset;
    EXPECT_EQ(Reader->text(INT_MIN, Offset), QString()) << Offset;
    EXPECT_EQ(Reader->textAtOffset(Offset, QAccessible::WordBoundary, &Start, &End), QString());
    EXPECT_EQ(Reader->textBeforeOffset(Offset, QAccessible::CharBoundary, &Start, &End), QString());
    EXPECT_EQ(Reader->textAfterOffset(Offset, QAccessible::CharBoundary, &Start, &End), QString());
    Reader->setCursorPosition(Offset);
    Editor->insertText(Offset, u"x"_s);
    Editor->deleteText(Offset, INT_MAX);
    Editor->deleteText(INT_MIN, Offset);
    Editor->replaceText(Offset, INT_MAX, u"x"_s);
    EXPECT_TRUE(Reader->characterRect(Offset).isNull()) << Offset;
  }
  EXPECT_EQ(Edit.text(), u"hello world"_s) << "no edit outside the text";
  EXPECT_EQ(Reader->characterCount(), 11);
}

// The characters that have a rectangle, which a range's rectangle is narrowed to before
// Qt's AT-SPI bridge unites them one by one, are exactly those the field says are laid
// out, wherever the cursor is in a long text or a short one.
TEST(Accessibility, LaidOutCharactersAreThoseWithARectangle) {
  const struct {
    const char *Where;
    qsizetype Size, Cursor;
  } Cases[] = {
      {"a short text", 20, 5},
      {"a long text at its start", 3 * LongText, 0},
      {"a long text in its middle", 3 * LongText, 15000},
      {"a long text at its end", 3 * LongText, 3 * LongText},
  };
  for (const auto &Case : Cases) {
    TField Edit(Words(Case.Size), int(Case.Cursor));
    Edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Edit));
    QAccessibleInterface *Field = QAccessible::queryAccessibleInterface(&Edit);
    const auto LaidOut = platform::LaidOutCharacters(*Field);
    ASSERT_TRUE(LaidOut.has_value()) << Case.Where;
    const auto [First, End] = *LaidOut;
    EXPECT_LT(First, End) << Case.Where;
    for (int At = 0; At < Edit.length(); ++At)
      ASSERT_EQ(!Field->textInterface()->characterRect(At).isNull(), First <= At && At < End)
          << Case.Where << ": character " << At << " of [" << First << ", " << End << ")";
  }
  TField Empty;
  EXPECT_FALSE(platform::LaidOutCharacters(*QAccessible::queryAccessibleInterface(&Empty)));
}

} // namespace
