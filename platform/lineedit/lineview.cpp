#include "platform/lineedit/lineview.h"

#include "platform/lineedit/wordboundary.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QTextLine>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>

namespace platform {
namespace {

// How many characters around the cursor are laid out: far more than the field shows of
// its narrowest glyphs, so that what is shown is laid out as the whole line would be.
constexpr qsizetype Reach = 1024;
// How much further the stretch may reach to end where it lies on the line in one piece as
// in the whole line: a run of the other direction longer than that, cut by the stretch's
// end, shows what lies beyond it as if next to the cut.
constexpr qsizetype Widen = 16 * Reach;

} // namespace

// The laid-out stretch [From, To) of the text, with the input method's text being composed.
struct TLineView::TStretch {
  qsizetype From = 0, To = 0;
  // What is laid out before the stretch: the head [HeadFrom, HeadTo) where there is one,
  // from HeadAt on, and invisible characters which order the stretch as the text before it
  // does; the stretch from Context on.
  qsizetype HeadFrom = 0, HeadTo = 0;
  int HeadAt = 0;
  int Context = 0;
  // What is laid out after it: the tail [TailFrom, TailTo) from TailAt on, where there is one.
  qsizetype TailFrom = 0, TailTo = 0;
  int TailAt = 0;
  bool StartInPlace = false, EndInPlace = false;
  qsizetype PreeditAt = 0;
  int PreeditLength = 0;
  bool Whole = false;
  QTextLayout Layout;
  // How high the stretch's glyphs reach, fallback fonts' included.
  int Height = 0;

  bool Head() const { return HeadTo > HeadFrom; }
  bool Tail() const { return TailTo > TailFrom; }
  qsizetype End() const { return Tail() ? TailTo : To; }
  // Where what is laid out starts in the text, and whether At is laid out.
  qsizetype Start() const { return Head() ? HeadFrom : From; }
  bool Holds(qsizetype At) const {
    return (At >= From && At <= To) || (Head() && At >= HeadFrom && At <= HeadTo) ||
           (Tail() && At >= TailFrom && At <= TailTo);
  }
  QTextLine Line() const { return Layout.lineAt(0); }
  int Local(qsizetype At) const {
    if (Head() && At <= HeadTo)
      return HeadAt + int(std::max(At, HeadFrom) - HeadFrom);
    if (Tail() && At >= TailFrom)
      return TailAt + int(std::min(At, TailTo) - TailFrom);
    At = std::clamp(At, From, To); // what lies between the pieces: the stretch's nearer end
    return Context + int(At - From + (PreeditLength && At > PreeditAt ? PreeditLength : 0));
  }
  qsizetype Global(int At) const {
    if (Head() && At < Context)
      return std::clamp(HeadFrom + std::max(0, At - HeadAt), HeadFrom, HeadTo);
    if (Tail() && At >= TailAt)
      return std::clamp(TailFrom + (At - TailAt), TailFrom, TailTo);
    qsizetype Position = From + std::max(0, At - Context);
    if (PreeditLength && Position > PreeditAt)
      Position = std::max(PreeditAt, Position - PreeditLength);
    return std::clamp(Position, From, To);
  }
  qreal X(qsizetype At) const { return Line().cursorToX(Local(At)); }
  // Whether the cursor at At is far enough inside for what is around it to be laid out.
  bool Covers(qsizetype At, qsizetype Size) const {
    return (From == 0 || At - From >= Reach / 4) && (To == Size || To - At >= Reach / 4);
  }
};

TLineView::TLineView(const TLineControl &Control) : Control(Control) {}

TLineView::~TLineView() = default;

void TLineView::Invalidate() {
  Stale = true;
}

void TLineView::Edited(qsizetype At, qsizetype Length, bool Inserted) {
  Stale = true;
  // Told of an insertion after it, of a removal before it.
  const qsizetype Size = Control.length() - (Inserted ? 0 : Length);
  EditedFrom = std::min(EditedFrom, At);
  EditedToEnd = std::min(EditedToEnd, Size - (Inserted ? At + Length : At));
}

void TLineView::TextReplaced() {
  Scroll.Kind = TScroll::FromLeftEnd;
  Stale = true;
}

void TLineView::Update(const QFont &NewFont) {
  const qsizetype Cursor = Control.cursorPosition(), Size = Control.length();
  Painted = false;
  if (!Stale && Stretch && Font == NewFont && Stretch->Covers(Cursor, Size))
    return;
  Stale = false;
  Font = NewFont;
  // Around the cursor, and around the character at the left edge while it is near.
  qsizetype Low = Cursor, High = Cursor;
  if (Scroll.Kind == TScroll::AtCharacter && std::abs(Scroll.At - Cursor) < Reach) {
    Low = std::min(Low, Scroll.At);
    High = std::max(High, Scroll.At);
  }
  // Reach characters each way from the cursor in the text may lie far from it on the line,
  // where a run of the other direction turns at the cursor: the stretch then reaches on
  // past where the line, seen from the cursor, runs out.
  const qreal Room = QFontMetrics(Font).averageCharWidth() * qreal(Reach / 4);
  const bool RightToLeft = Control.IsRightToLeft();
  const std::unique_ptr<TStretch> Old = std::move(Stretch);
  for (int Widened = 0;; ++Widened) {
    Stretch = Laid(Low, High);
    const TStretch &View = *Stretch;
    if (Widened == 4)
      break;
    const qreal X = View.X(Cursor), Width = View.Line().naturalTextWidth();
    // Only an end in place (beside a character at the paragraph's level) gains by it.
    const bool Before =
        View.From > 0 && View.StartInPlace && !View.Head() && (RightToLeft ? Width - X : X) < Room;
    const bool After =
        View.To < Size && View.EndInPlace && !View.Tail() && (RightToLeft ? X : Width - X) < Room;
    if (!Before && !After)
      break;
    if (Before)
      Low = std::min(Low, View.From - 1);
    if (After)
      High = std::max(High, View.To + 1);
  }
  if (Old)
    CarryScroll(*Old, *Stretch);
}

// Both stretches in one piece of the line, their left parts differ by the text between
// their starts (right to left: their ends), which lies left of the later start in both
// layouts: measured in the layout that holds it, it moves the scroll's pixels from the old
// stretch's to the new one's. Only where the text before both (after both) is unchanged.
void TLineView::CarryScroll(const TStretch &Old, const TStretch &New) {
  const bool RightToLeft = Control.IsRightToLeft();
  if (Scroll.Kind == TScroll::FromLeftEnd || !Scroll.InPlace || Scroll.RightToLeft != RightToLeft ||
      !Old.StartInPlace || !Old.EndInPlace || !New.StartInPlace || !New.EndInPlace)
    return;
  const auto Edge = [](const TStretch &In, qsizetype At, QTextLine::Edge Which) {
    return qRound(In.Line().cursorToX(In.Local(At), Which));
  };
  if (!RightToLeft) {
    if (Scroll.From != Old.Start() || EditedFrom < std::max(Old.Start(), New.Start()))
      return;
    if (New.Start() > Old.Start() && Old.Holds(New.Start()))
      Scroll.Pixels -= Edge(Old, New.Start(), QTextLine::Leading);
    else if (New.Start() < Old.Start() && New.Holds(Old.Start()))
      Scroll.Pixels += Edge(New, Old.Start(), QTextLine::Leading);
    else
      return;
    Scroll.From = New.Start();
    return;
  }
  // Right to left: the ends, counted from the text's end, which edits before them keep.
  const qsizetype Tail = Control.length() - New.End();
  if (Tail == Scroll.Tail || EditedToEnd <= std::max(Scroll.Tail, Tail))
    return; // the same place, or an edit reaches the part between the ends
  // Where the old stretch's end lies in the text as it is now, and the new one's in the
  // text the old stretch was laid out from.
  const qsizetype OldEnd = Control.length() - Scroll.Tail;
  const qsizetype Shift = OldEnd - Old.End(); // what the edits since moved it by
  if (Tail > Scroll.Tail && Old.Holds(New.End() - 1 - Shift))
    Scroll.Pixels -= Edge(Old, New.End() - 1 - Shift, QTextLine::Trailing);
  else if (Tail < Scroll.Tail && New.Holds(OldEnd - 1))
    Scroll.Pixels += Edge(New, OldEnd - 1, QTextLine::Trailing);
  else
    return;
  Scroll.Tail = Tail;
}

std::unique_ptr<TLineView::TStretch> TLineView::Laid(qsizetype Low, qsizetype High) const {
  const qsizetype Cursor = Control.cursorPosition(), Size = Control.length();
  auto Made = std::make_unique<TStretch>();
  TLineControl::TLaidOutStretch Laid = Control.StretchToLayOut(Low, High, Reach, Widen);
  Made->From = Laid.From;
  Made->To = Laid.To;
  QString Before;
  if (Laid.HeadTo > Laid.HeadFrom) {
    Made->HeadFrom = Laid.HeadFrom;
    Made->HeadTo = Laid.HeadTo;
    Made->HeadAt = int(Laid.HeadContext.size());
    Before = Laid.HeadContext + Displayed(Control.mid(Laid.HeadFrom, Laid.HeadTo - Laid.HeadFrom));
  }
  Before += Laid.Context;
  Made->Context = int(Before.size());
  Made->StartInPlace = Laid.StartInPlace;
  Made->EndInPlace = Laid.EndInPlace;
  Made->Whole = Made->From == 0 && Made->To == Size;
  const QString Text = Control.mid(Made->From, Made->To - Made->From);
  QString After;
  if (Laid.TailTo > Laid.TailFrom) {
    Made->TailFrom = Laid.TailFrom;
    Made->TailTo = Laid.TailTo;
    Made->TailAt =
        int(Before.size() + Text.size() + Control.Preedit().size() + Laid.TailContext.size());
    After = Laid.TailContext + Displayed(Control.mid(Laid.TailFrom, Laid.TailTo - Laid.TailFrom));
  }
  Made->Layout.setText(Before + Displayed(Text) + After);
  Made->Layout.setFont(Font);
  Made->Layout.setCacheEnabled(true);
  QTextOption Option;
  Option.setFlags(QTextOption::IncludeTrailingSpaces);
  // As Qt's line edit lays it out: in the direction of the text with what is being composed
  // in it, aligned by the text's own.
  Option.setTextDirection(Control.IsLaidOutRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  Made->Layout.setTextOption(Option);
  if (const QString &Preedit = Control.Preedit(); !Preedit.isEmpty()) {
    Made->PreeditAt = Cursor;
    Made->PreeditLength = int(Preedit.size());
    Made->Layout.setPreeditArea(Made->Context + int(Cursor - Made->From), Preedit);
    QList<QTextLayout::FormatRange> Formats = Control.PreeditFormats();
    for (QTextLayout::FormatRange &Format : Formats)
      Format.start += Made->Context + int(Cursor - Made->From);
    Made->Layout.setFormats(Formats);
  }
  Made->Layout.beginLayout();
  Made->Layout.createLine();
  Made->Layout.endLayout();
  Made->Height = QFontMetrics(Font).boundingRect(Text + Control.Preedit()).height();
  return Made;
}

// One line high, centred in the contents, as Qt's line edit places it: the font's line,
// or the box its text's glyphs fill where that is higher (glyphs from a taller fallback
// font, rounding at some scale factors). Qt measures its whole text; the stretch laid
// out stands for it here.
QRect TLineView::LineRect(const QRect &Contents) const {
  const int Height = std::max(QFontMetrics(Font).height(), Stretch->Height);
  return QRect(Contents.x() + HorizontalMargin, Contents.y() + (Contents.height() - Height + 1) / 2,
               Contents.width() - 2 * HorizontalMargin, Height);
}

// How far the line is raised (or lowered) to keep the font's baseline, whatever scripts
// the stretch holds.
int TLineView::Baseline() const {
  return qRound(Stretch->Line().ascent()) - QFontMetrics(Font).ascent();
}

int TLineView::ScrollIn() const {
  const TStretch &View = *Stretch;
  // In a line of the whole text, its left end is where the line starts.
  if (Scroll.Kind != TScroll::AtCharacter && View.Whole)
    return Scroll.Pixels;
  const bool RightToLeft = Control.IsRightToLeft();
  // The same line's pixels where what lies left of the stretch is the same: nothing, the
  // stretch and the one painted reaching the line's left end (the text's start, or its
  // end in a right-to-left text), or the same unchanged text.
  const auto ReachesLeftEnd = [this](const TStretch &Laid, bool Backwards) {
    return Backwards ? Laid.End() == Control.length() : Laid.Start() == 0;
  };
  if (Scroll.Kind != TScroll::FromLeftEnd && Scroll.InPlace && View.StartInPlace &&
      View.EndInPlace &&
      ((Scroll.AtLeftEnd && ReachesLeftEnd(View, RightToLeft)) ||
       (Scroll.RightToLeft == RightToLeft &&
        (RightToLeft ? Control.length() - View.End() == Scroll.Tail && EditedToEnd >= Scroll.Tail
                     : View.Start() == Scroll.From && EditedFrom >= Scroll.From))))
    return Scroll.Pixels;
  // A text that has turned the other way has its line reordered, so what was at the left
  // edge is no guide; pixels from the line's left end still are, and that end lies left
  // of a stretch that does not reach it.
  if (Scroll.Kind != TScroll::FromLeftEnd && Scroll.RightToLeft != RightToLeft && Scroll.AtLeftEnd)
    return ReachesLeftEnd(View, RightToLeft) ? Scroll.Pixels : std::numeric_limits<int>::min() / 2;
  if (Scroll.Kind == TScroll::FromLeftEnd) {
    // The stretch lies on the line in one piece, so it reaches the line's left end where it
    // reaches the end of the text that lies on the left: its start, or its end in a
    // right-to-left text. That end is the stretch's own left end, wherever the order of
    // the runs puts the text's first or last character.
    if (RightToLeft ? View.End() == Control.length() : View.Start() == 0)
      return Scroll.Pixels;
    return std::numeric_limits<int>::min() / 2; // the left end lies left of the stretch
  }
  if (Scroll.At < View.Start())
    return RightToLeft ? std::numeric_limits<int>::max() / 2 : std::numeric_limits<int>::min() / 2;
  if (Scroll.At > View.End())
    return RightToLeft ? std::numeric_limits<int>::min() / 2 : std::numeric_limits<int>::max() / 2;
  return qRound(View.X(Scroll.At) + Scroll.Into);
}

// Where the cursor is drawn in the laid-out line: within the text being composed, at the
// input method's cursor, as Qt's line edit scrolls to it.
qreal TLineView::DrawnCursorX() const {
  const TStretch &View = *Stretch;
  const int Preedit = Control.Preedit().isEmpty() ? 0 : Control.PreeditCursor();
  return View.Line().cursorToX(View.Local(Control.cursorPosition()) + Preedit);
}

int TLineView::NextScroll(const QRect &Contents) const {
  const TStretch &View = *Stretch;
  const qsizetype Size = Control.length();
  const int Width = LineRect(Contents).width();
  const int CursorX = qRound(DrawnCursorX());
  const int Used = qRound(View.Line().naturalTextWidth()) + 1;
  const bool RightToLeft = Control.IsRightToLeft();
  // Where there is a head, the run it stands before has its start left out, which lies at
  // the line's far end.
  const bool LeftEdge = RightToLeft ? View.End() == Size && !View.Head() : View.Start() == 0;
  const bool RightEdge = RightToLeft ? View.Start() == 0 : View.End() == Size && !View.Head();
  int Hs = ScrollIn();
  if (LeftEdge && RightEdge && Used <= Width)
    Hs = RightToLeft ? Used - Width + 1 : 0;
  else if (CursorX - Hs >= Width)
    Hs = CursorX - Width + 1;
  else if (CursorX - Hs < 0 && (!RightEdge || Hs < Used))
    Hs = CursorX;
  else if (RightEdge && Used - Hs < Width)
    Hs = Used - Width + 1;
  else if (LeftEdge)
    Hs = std::max(0, Hs);
  return Hs;
}

int TLineView::ScrollToCursor(const QRect &Contents) {
  const TStretch &View = *Stretch;
  const int Hs = NextScroll(Contents);
  Scroll.Kind = View.Whole ? TScroll::InWholeLine : TScroll::AtCharacter;
  Scroll.Pixels = Hs;
  Scroll.At = View.Global(View.Line().xToCursor(Hs, QTextLine::CursorOnCharacter));
  Scroll.Into = Hs - View.X(Scroll.At);
  Scroll.InPlace = View.StartInPlace && View.EndInPlace;
  Scroll.RightToLeft = Control.IsRightToLeft();
  Scroll.AtLeftEnd = Control.IsRightToLeft() ? View.End() == Control.length() : View.Start() == 0;
  Scroll.From = View.Start();
  Scroll.Tail = Control.length() - View.End();
  EditedFrom = EditedToEnd = std::numeric_limits<qsizetype>::max();
  Painted = true;
  return Hs;
}

qsizetype TLineView::PositionAt(QPoint Point, const QRect &Contents) const {
  const int X = Point.x() - LineRect(Contents).x() + ScrollIn();
  return Stretch->Global(Stretch->Line().xToCursor(X));
}

qsizetype TLineView::PreeditOffsetAt(QPoint Point, const QRect &Contents) const {
  const int X = Point.x() - LineRect(Contents).x() + ScrollIn();
  return Stretch->Line().xToCursor(X) - Stretch->Local(Stretch->PreeditAt);
}

qsizetype TLineView::CharacterAt(QPoint Point, const QRect &Contents) const {
  const int X = Point.x() - LineRect(Contents).x() + ScrollIn();
  return Stretch->Global(Stretch->Line().xToCursor(X, QTextLine::CursorOnCharacter));
}

bool TLineView::InSelection(QPoint Point, const QRect &Contents) const {
  if (!Control.hasSelectedText())
    return false;
  const qsizetype At = CharacterAt(Point, Contents);
  return At >= Control.SelectionFrom() && At < Control.SelectionTo();
}

QRect TLineView::CharacterRect(qsizetype At, const QRect &Contents) const {
  const TStretch &View = *Stretch;
  if (!((At >= View.From && At < View.To) ||
        (View.Head() && At >= View.HeadFrom && At < View.HeadTo) ||
        (View.Tail() && At >= View.TailFrom && At < View.TailTo)))
    return {};
  const qreal X1 = View.X(At), X2 = View.X(Control.CursorPositionFrom(At, true, false));
  const QRect Line = LineRect(Contents);
  const int Left = Line.x() - ScrollIn() + qRound(std::min(X1, X2));
  return QRect(Left, Line.y(), qRound(std::abs(X2 - X1)), Line.height());
}

QRect TLineView::CursorRect(qsizetype At, const QRect &Contents, int CursorWidth,
                            bool AsPaintedNext) const {
  const QTextLine Line = Stretch->Line();
  int Local = Stretch->Local(At);
  if (At == Control.cursorPosition() && !Control.Preedit().isEmpty())
    Local += Control.PreeditCursor();
  const int X = qRound(Line.cursorToX(Local));
  const QRect LineBox = LineRect(Contents);
  // Qt's line edit's rectangle: 5 pixels left of the cursor and 4 right of it, the line's
  // height and one more, where the line is drawn.
  return QRect(X - 5, 0, CursorWidth + 9, int(Line.height()) + 1)
      .translated(LineBox.x() - (AsPaintedNext && !Painted ? NextScroll(Contents) : ScrollIn()),
                  LineBox.y() - Baseline());
}

void TLineView::Draw(QPainter &Painter, const QPalette &Palette, const QRect &Contents,
                     bool ShowCursor, int CursorWidth) const {
  const TStretch &View = *Stretch;
  const QPoint TopLeft = LineRect(Contents).topLeft() - QPoint(ScrollIn(), Baseline());
  Painter.setPen(Palette.text().color());
  QList<QTextLayout::FormatRange> Selections;
  if (Control.hasSelectedText()) {
    // In the stretch, and in its head and tail.
    for (const auto &[From, To] :
         {std::pair(View.From, View.To), std::pair(View.HeadFrom, View.HeadTo),
          std::pair(View.TailFrom, View.TailTo)}) {
      const qsizetype Start = std::clamp(Control.SelectionFrom(), From, To);
      const qsizetype End = std::clamp(Control.SelectionTo(), From, To);
      if (End > Start) {
        QTextLayout::FormatRange Selection;
        Selection.start = View.Local(Start);
        Selection.length = View.Local(End) - Selection.start;
        Selection.format.setBackground(Palette.brush(QPalette::Highlight));
        Selection.format.setForeground(Palette.brush(QPalette::HighlightedText));
        Selections.append(Selection);
      }
    }
  }
  View.Layout.draw(&Painter, TopLeft, Selections, Contents);
  if (ShowCursor)
    View.Layout.drawCursor(&Painter, TopLeft,
                           View.Local(Control.cursorPosition()) + Control.PreeditCursor(),
                           CursorWidth);
}

} // namespace platform
