// TLineView: how a single-line field shows its control's text. Only a stretch of the text
// around the cursor is laid out (far more than the field can show), so showing a 16 MiB
// text costs what showing a short one does; the line is scrolled as Qt's line edit
// scrolls it. The view reads the control and the field's font; the field tells it when
// either changes, and gives it the rectangle it draws in.
#pragma once

#include "platform/lineedit/linecontrol.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QTextLayout>

#include <limits>
#include <memory>

class QPainter;
class QPalette;

namespace platform {

class TLineView {
public:
  // Qt's line edit keeps its text two pixels inside the contents rectangle.
  static constexpr int HorizontalMargin = 2;

  explicit TLineView(const TLineControl &Control);
  ~TLineView();

  // The text or the text being composed changed: the stretch is laid out again.
  void Invalidate();
  // Length characters were inserted at At, or (Inserted false) are about to be removed
  // from there: the stretch is laid out again, and the scroll knows where the text changed.
  void Edited(qsizetype At, qsizetype Length, bool Inserted);
  // The whole text was replaced: the scroll stays where it was, in pixels from the line's
  // left end, until it is next scrolled.
  void TextReplaced();
  // Lays out the stretch again, in Font, if the text changed or the cursor has come near
  // its ends. Called after every change of the control, so what follows reads a view
  // that matches it.
  void Update(const QFont &Font);
  // Scrolls as Qt's line edit scrolls as it paints: the cursor stays in view, a text that
  // fits is aligned to its reading direction, and a text's end is not left short of the
  // far edge. Returns the scroll, in the laid-out line's pixels.
  int ScrollToCursor(const QRect &Contents);

  // Where the line is drawn in the contents rectangle: its text's height, centred, as Qt's
  // line edit places it.
  QRect LineRect(const QRect &Contents) const;
  // The text position under Point, between characters; the character drawn under it
  // (its end when past the last); whether Point is on a selected character.
  qsizetype PositionAt(QPoint Point, const QRect &Contents) const;
  qsizetype CharacterAt(QPoint Point, const QRect &Contents) const;
  // While the input method composes: the position under Point in the laid-out line, as
  // an offset from where the text being composed starts (negative before it, past its
  // length after it).
  qsizetype PreeditOffsetAt(QPoint Point, const QRect &Contents) const;
  bool InSelection(QPoint Point, const QRect &Contents) const;
  // Where character At is drawn; empty when it is not laid out (far out of view).
  QRect CharacterRect(qsizetype At, const QRect &Contents) const;
  // The rectangle a cursor CursorWidth wide at At covers, with room around it for the
  // input method's window (at the control's cursor, within the text being composed):
  // where it was last painted, or (AsPaintedNext) where the next paint scrolls it to,
  // which an input method is told before that paint; where it was painted while nothing
  // has changed since (where the cursor stands past the text's end, as after a soft
  // hyphen, each paint scrolls back and forth, as Qt's line edit does, and it tells where
  // it last painted).
  QRect CursorRect(qsizetype At, const QRect &Contents, int CursorWidth,
                   bool AsPaintedNext = false) const;
  // Draws the line, with the selection and, if ShowCursor, the cursor, as last scrolled.
  void Draw(QPainter &Painter, const QPalette &Palette, const QRect &Contents, bool ShowCursor,
            int CursorWidth) const;

private:
  struct TStretch;
  // The scroll last painted. Qt's line edit keeps it in pixels of the whole line; where
  // only a stretch is laid out, it is kept as the character at the left edge and how far
  // into it the edge falls, which later stretches can find again.
  struct TScroll {
    enum TKind {
      InWholeLine, // Pixels, in a line of the whole text: they hold while the text is laid
                   // out whole, else the character at the edge does
      AtCharacter, // At and Into: the character at the left edge, and how far into it
                   // the edge falls
      FromLeftEnd  // the text replaced since: Pixels from the line's left end
    };
    TKind Kind = InWholeLine;
    int Pixels = 0; // in the line that was laid out then
    qsizetype At = 0;
    qreal Into = 0;
    // AtCharacter in a stretch that lay in one piece of the line: its pixels hold in a
    // later stretch in one piece that starts at the same character (right to left: ends
    // as far from the text's end), while the text before it (after it) is unchanged and
    // the text reads the same way; or in any later one in one piece that reaches the line's
    // left end, where the stretch reached it (AtLeftEnd).
    bool InPlace = false, RightToLeft = false, AtLeftEnd = false;
    qsizetype From = 0, Tail = 0;
  };

  // Moves the scroll kept in a stretch's pixels to a new stretch's.
  void CarryScroll(const TStretch &Old, const TStretch &New);
  // The stretch around Low and High, laid out.
  std::unique_ptr<TStretch> Laid(qsizetype Low, qsizetype High) const;
  // The scroll in the current stretch's pixels.
  int ScrollIn() const;
  // The scroll ScrollToCursor would set now, and the cursor's place it scrolls to.
  int NextScroll(const QRect &Contents) const;
  qreal DrawnCursorX() const;
  int Baseline() const;

  const TLineControl &Control;
  QFont Font;
  std::unique_ptr<TStretch> Stretch;
  bool Stale = true;
  bool Painted = false; // scrolled by a paint since the control last changed
  // Since the last paint: the lowest position edited, and the least distance from the
  // text's end to an edit's end.
  qsizetype EditedFrom = std::numeric_limits<qsizetype>::max();
  qsizetype EditedToEnd = std::numeric_limits<qsizetype>::max();
  TScroll Scroll;
};

} // namespace platform
