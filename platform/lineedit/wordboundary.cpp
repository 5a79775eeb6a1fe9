#include "platform/lineedit/wordboundary.h"

#include <QTextLayout>

#include <algorithm>
#include <array>

namespace platform {
namespace {

// How many characters Qt is shown at a time: a word move in ordinary text stops well
// within it.
constexpr qsizetype Around = 256;

// What a word move makes of a character: skipped with the word it is in, skipped as
// space after a word, or a separator (punctuation) that is a word of its own kind.
enum TClass : unsigned char { Unknown, Other, Space, Separator };

std::array<TClass, 0x10000> Classes{};

// Asks Qt how its SkipWords move treats code unit C: from the start of "a" C "a" the move
// stops after the second "a" when C belongs to the word, after C when C is space, and
// before C when it is a separator.
[[gnu::noinline]] TClass AskQt(char16_t C) {
  QTextLayout Layout(Displayed(u'a' + QString(QChar(C)) + u'a'));
  const int Stop = Layout.nextCursorPosition(0, QTextLayout::SkipWords);
  return Classes[C] = Stop == 3 ? Other : Stop == 2 ? Space : Separator;
}

// A code unit's class, asked of Qt the first time the unit is met.
inline TClass ClassOf(char16_t C) {
  const TClass Class = Classes[C];
  return Class != Unknown ? Class : AskQt(C);
}

constexpr qsizetype Block = 64;

// Whether the Block units from B are all of class Run: judged without a branch for each.
bool AllOfClass(const char16_t *B, TClass Run) {
  unsigned char Differ = 0;
  for (qsizetype J = 0; J < Block; ++J)
    Differ |= Classes[B[J]] ^ Run;
  return Differ == 0;
}

// Whether the Block units from B are all ASCII letters, digits or underscores: tested by
// their ranges, which the compiler checks many units at a time.
bool AllAsciiWordUnits(const char16_t *B) {
  unsigned Other = 0;
  for (qsizetype J = 0; J < Block; ++J) {
    const char16_t U = B[J];
    Other |= unsigned(char16_t(U - u'0') > 9) & unsigned(char16_t((U | 0x20) - u'a') > 25) &
             unsigned(U != u'_');
  }
  return Other == 0;
}

// Whether Qt takes every ASCII letter, digit and underscore as part of a word: then a run
// of them, the usual long word, is read by their ranges instead of their classes.
bool AsciiWordUnitsAreOther() {
  static const bool Are = [] {
    for (char16_t C = 0; C < 0x80; ++C)
      if ((QChar::isLetterOrNumber(C) || C == u'_') && ClassOf(C) != Other)
        return false;
    return true;
  }();
  return Are;
}

// How many code units of Piece are of class Run, read forward from its start or back
// from its end: a block at a time while the blocks are all of the run, then a unit at a
// time (asking Qt of each unit not met before).
template <bool Forward> qsizetype RunLength(QStringView Piece, TClass Run) {
  const qsizetype Size = Piece.size();
  const char16_t *Units = Piece.utf16();
  const auto BlockAt = [&](qsizetype I) { return Units + (Forward ? I : Size - I - Block); };
  qsizetype I = 0;
  if (Run == Other && AsciiWordUnitsAreOther())
    while (I + Block <= Size && AllAsciiWordUnits(BlockAt(I)))
      I += Block;
  while (I + Block <= Size && AllOfClass(BlockAt(I), Run))
    I += Block;
  for (; I < Size; ++I)
    if (ClassOf(Units[Forward ? I : Size - 1 - I]) != Run)
      return I;
  return Size;
}

} // namespace

qsizetype WordBoundary(const TGapBuffer &Chars, qsizetype From, bool Forward) {
  const qsizetype Size = Chars.size();
  for (qsizetype At = std::clamp<qsizetype>(From, 0, Size);;) {
    if (Forward) {
      const qsizetype End = std::min(Size, At + Around);
      QTextLayout Layout(Displayed(Chars.mid(At, End - At)));
      const qsizetype Stop = At + Layout.nextCursorPosition(0, QTextLayout::SkipWords);
      if (Stop < End || End == Size)
        return Stop;
      // The move went on to the stretch's end: skip the rest of the run it was in, and
      // let Qt go on from the run's last character, where the move is as it was.
      const TClass Run = ClassOf(Chars.at(End - 1).unicode());
      qsizetype RunEnd = End;
      for (qsizetype Read; RunEnd < Size; RunEnd += Read) {
        const QStringView Piece = Chars.piece(RunEnd);
        Read = RunLength<true>(Piece, Run);
        if (Read < Piece.size()) {
          RunEnd += Read;
          break;
        }
      }
      At = RunEnd - 1;
    } else {
      const qsizetype Start = std::max<qsizetype>(0, At - Around);
      QTextLayout Layout(Displayed(Chars.mid(Start, At - Start)));
      const qsizetype Stop =
          Start + Layout.previousCursorPosition(int(At - Start), QTextLayout::SkipWords);
      if (Stop > Start || Start == 0)
        return Stop;
      const TClass Run = ClassOf(Chars.at(Start).unicode());
      qsizetype RunStart = Start;
      for (qsizetype Read; RunStart > 0; RunStart -= Read) {
        const QStringView Piece = Chars.pieceBefore(RunStart);
        Read = RunLength<false>(Piece, Run);
        if (Read < Piece.size()) {
          RunStart -= Read;
          break;
        }
      }
      At = RunStart + 1;
    }
  }
}

} // namespace platform
