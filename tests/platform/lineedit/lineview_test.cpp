// The line editor's view with no widget: where the line is scrolled to, as numbers, against
// a layout of the whole text. Qt's line edit scrolls when it paints, so each check scrolls
// as a paint would.
#include "platform/lineedit/linetext.h"
#include "platform/lineedit/lineview.h"
#include "words.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

using platform::TLineControl;
using platform::TLineView;
using namespace Qt::StringLiterals;

namespace {

// The control and view wired as the field wires them, in a fully hinted font so that the
// whole text laid out at once measures as the stretch does.
class TLine : private TLineControl::TListener {
public:
  TLine() {
    Font.setHintingPreference(QFont::PreferFullHinting);
    View.Update(Font);
  }
  TLineControl Control{*this};
  TLineView View{Control};
  QFont Font = QApplication::font();
  const QRect Contents{0, 0, 261, 17};

  int Scroll() { return View.ScrollToCursor(Contents); }
  int Width() const { return View.LineRect(Contents).width(); }

  // The whole text laid out as one line, as Qt's line edit lays it out.
  struct TWhole {
    QTextLayout Layout;
    TWhole(const QString &Text, const QFont &Font) : Layout(platform::Displayed(Text), Font) {
      QTextOption Option;
      Option.setFlags(QTextOption::IncludeTrailingSpaces);
      Option.setTextDirection(Text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
      Layout.setTextOption(Option);
      Layout.beginLayout();
      Layout.createLine();
      Layout.endLayout();
    }
    int X(qsizetype At) const { return qRound(Layout.lineAt(0).cursorToX(int(At))); }
    int Used() const { return qRound(Layout.lineAt(0).naturalTextWidth()) + 1; }
  };
  TWhole Whole() const { return TWhole(Control.text(), Font); }

private:
  void Inserted(qsizetype At, qsizetype Length) override { View.Edited(At, Length, true); }
  void Removing(qsizetype At, qsizetype Length) override { View.Edited(At, Length, false); }
  void Replacing(const QString &) override { View.TextReplaced(); }
  void TextChanged() override { View.Update(Font); }
  void SelectionChanged() override { View.Update(Font); }
  void CursorMoved() override { View.Update(Font); }
  void PreeditChanged() override {
    View.Invalidate();
    View.Update(Font);
  }
  void Finished() override {}
  void CommitInputMethod() override {}
  void ResetInputMethod() override {}
  void PutOnClipboard(const QString &) override {}
  void PasteFromClipboard(QClipboard::Mode) override {}
};

TEST(LineView, AShortTextStaysAlignedToItsReadingDirection) {
  for (const QString &Text : {u"short words"_s, u"שלום עולם"_s}) {
    TLine Line;
    Line.Control.setText(Text);
    const int Aligned = Text.isRightToLeft() ? Line.Whole().Used() - Line.Width() + 1 : 0;
    for (const qsizetype At : {qsizetype(0), Text.size() / 2, Text.size()}) {
      Line.Control.setCursorPosition(At);
      EXPECT_EQ(Line.Scroll(), Aligned) << Text.toStdString() << " at " << At;
    }
  }
}

// A text wider than the field, laid out whole (2,000 characters) and a stretch at a time
// (20,000): the cursor at the end puts the text's end at the right edge; a move that stays
// in view keeps the scroll; one past the left edge scrolls just enough; Home scrolls back
// to the start. Where only a stretch is laid out, the scroll is in its own pixels: what
// is compared is where a character is drawn.
TEST(LineView, TheCursorStaysInViewAndTheScrollStaysOtherwise) {
  for (const qsizetype Size : {2000, 20000}) {
    TLine Line;
    Line.Control.setText(Words(Size));
    const auto Whole = Line.Whole();
    // After a paint, the cursor is drawn where the whole line scrolled by Scroll puts it.
    const auto Shows = [&](int Scroll, const char *Step) {
      Line.Scroll();
      const qsizetype At = Line.Control.cursorPosition();
      const int Drawn = Line.View.CursorRect(At, Line.Contents, 1).x() + 5;
      EXPECT_EQ(Drawn, Line.View.LineRect(Line.Contents).x() + Whole.X(At) - Scroll)
          << Size << " characters, " << Step;
    };
    const int AtEnd = Whole.X(Size) - Line.Width() + 1;
    Shows(AtEnd, "at the end");
    Line.Control.CursorForward(false, -5);
    Shows(AtEnd, "five characters back");
    // The first position right of the left edge, and the one before it.
    const qsizetype Left =
        Whole.Layout.lineAt(0).xToCursor(AtEnd, QTextLine::CursorOnCharacter) + 1;
    Line.Control.setCursorPosition(Left);
    Shows(AtEnd, "just inside the left edge");
    Line.Control.setCursorPosition(Left - 1);
    Shows(std::min(AtEnd, Whole.X(Left - 1)), "one left of that");
    Line.Control.home(false);
    Shows(0, "Home");
    EXPECT_EQ(Line.Scroll(), 0) << Size << " characters, Home";
  }
}

// A program replacing the text keeps the scroll where it was, counted from the line's left
// end, until a paint scrolls to the cursor: the new text shows from the same pixel.
TEST(LineView, ReplacedTextKeepsTheScrollInPixels) {
  TLine Line;
  Line.Control.setText(Words(20000));
  const int Scrolled = Line.Scroll();
  Line.Control.setText(HexDigits(20000));
  const auto Whole = Line.Whole();
  const qsizetype Middle =
      Whole.Layout.lineAt(0).xToCursor(Scrolled + Line.Width() / 2, QTextLine::CursorOnCharacter);
  Line.Control.setCursorPosition(Middle);
  EXPECT_EQ(Line.Scroll(), Scrolled);
}

// Around the cursor, each position is drawn where a layout of the whole text puts it, from
// the cursor's place: where direction controls, marks or the paragraph's direction before
// the stretch laid out order it, however far before; in texts the stretch is widened to
// hold whole, and in ones too long for that (tens of thousands of characters in one
// scope), where what comes before is carried into the stretch's layout. (At the very end
// of such a text the cursor stands where the line turns back to its start, which a
// stretch does not hold: left out here.)
TEST(LineView, AroundTheCursorTheTextIsOrderedAsTheWholeLine) {
  const struct {
    const char *Name;
    QString Text;
  } Cases[] = {
      {"Hebrew, then 1,024 a", u"\u05D0"_s + QString(1024, u'a')},
      {"a, then 1,030 Hebrew", u"a"_s + QString(1030, u'\u05D0')},
      {"RLO, then abc 260 times", u"\u202E"_s + u"abc "_s.repeated(260)},
      {"RLO, then abc 20,000 times", u"\u202E"_s + u"abc "_s.repeated(20000)},
      {"LRE, then Hebrew 20,000 times", u"\u202A"_s + u"אבג "_s.repeated(20000)},
      {"RLE, then abc 1-2 20,000 times", u"\u202B"_s + u"abc 1-2 "_s.repeated(20000)},
      {"LRO inside RLI, then Hebrew 20,000 times", u"x\u2067\u202D"_s + u"אבג "_s.repeated(20000)},
      {"an FSI decided by Hebrew, then abc 20,000 times",
       u"x\u2068\u05D0"_s + u" abc"_s.repeated(20000)},
      {"RLO closed by PDF far on",
       u"\u202E"_s + u"abc "_s.repeated(20000) + u"\u202Cdef "_s.repeated(300)},
      {"RLI closed by PDI far on",
       u"\u2067"_s + u"abc "_s.repeated(20000) + u"\u2069def "_s.repeated(300)},
      {"an Arabic letter mark, then 20,000 numbers", u"a\u061C"_s + u"12 "_s.repeated(20000)},
      {"a right-to-left mark, then 20,000 numbers", u"a\u200F"_s + u"12 "_s.repeated(20000)},
      {"Arabic, then 20,000 numbers", u"a \u0628"_s + u" 12"_s.repeated(20000)},
  };
  for (const auto &Case : Cases) {
    TLine Line;
    Line.Control.setText(Case.Text);
    const auto Whole = Line.Whole();
    const qsizetype Size = Case.Text.size();
    for (const qsizetype Cursor : {Size / 2, Size - 40}) {
      Line.Control.setCursorPosition(Cursor);
      Line.Scroll();
      const auto Drawn = [&](qsizetype At) {
        return Line.View.CursorRect(At, Line.Contents, 1).x();
      };
      for (qsizetype At = std::max<qsizetype>(0, Cursor - 40); At <= std::min(Size, Cursor + 40);
           At += 7)
        EXPECT_EQ(Drawn(At) - Drawn(Cursor), Whole.X(At) - Whole.X(Cursor))
            << Case.Name << ", cursor at " << Cursor << ", position " << At;
    }
  }
}

} // namespace

namespace {

// A point over the line while the input method composes is found as an offset from where
// the composition starts, counted in the line laid out with it: negative before it, up to
// its length on it, past that after it; what the field hands the input method.
TEST(LineView, FindsAPointsPlaceInTheComposition) {
  TLine Line;
  Line.Control.setText(u"ab end"_s);
  Line.Control.setCursorPosition(2);
  const QString Preedit = u"nihao"_s;
  Line.Control.ProcessInputMethod(QInputMethodEvent(Preedit, {}));
  ASSERT_EQ(Line.Scroll(), 0);
  // The whole line as laid out with the composition.
  QTextLayout Whole(u"ab end"_s, Line.Font);
  Whole.setPreeditArea(2, Preedit);
  Whole.beginLayout();
  Whole.createLine();
  Whole.endLayout();
  const int Left = Line.View.LineRect(Line.Contents).x();
  for (int Offset = -2; Offset <= int(Preedit.size()) + 4; ++Offset) {
    const int X = Left + qRound(Whole.lineAt(0).cursorToX(2 + Offset));
    EXPECT_EQ(Line.View.PreeditOffsetAt(QPoint(X, 8), Line.Contents), Offset);
  }
}

} // namespace
