#include "platform/lineedit/paragraphdirection.h"

#include <QChar>

#include <algorithm>

namespace platform {

TParagraphDirection::TStrength TParagraphDirection::Strength(char32_t C) {
  switch (QChar::direction(C)) {
  case QChar::DirL:
    return TStrength::LeftToRight;
  case QChar::DirR:
  case QChar::DirAL:
    return TStrength::RightToLeft;
  case QChar::DirLRI:
  case QChar::DirRLI:
  case QChar::DirFSI:
  case QChar::DirPDI:
    return TStrength::Isolate;
  default:
    return TStrength::None;
  }
}

TParagraphDirection::TStrength TParagraphDirection::StrengthAt(const TGapBuffer &Chars,
                                                               qsizetype At) {
  const char16_t C = Chars.at(At).unicode();
  if (!QChar::isSurrogate(C))
    return Strength(C);
  if (QChar::isHighSurrogate(C) && At + 1 < Chars.size() && Chars.at(At + 1).isLowSurrogate())
    return Strength(QChar::surrogateToUcs4(C, Chars.at(At + 1).unicode()));
  // A half of a pair, alone (or the second half of one): Qt reads a lone half as U+FFFD,
  // which decides nothing, and a pair by its first half.
  return TStrength::None;
}

void TParagraphDirection::Resolve(const TGapBuffer &Chars) {
  if (!Stale)
    return;
  Stale = false;
  if (StrongAt >= 0)
    return;
  if (SawIsolate) {
    RightToLeft = Chars.text().isRightToLeft();
    return;
  }
  for (qsizetype At = NoStrongBefore; At < Chars.size(); ++At) {
    switch (const TStrength Found = StrengthAt(Chars, At)) {
    case TStrength::None:
      continue;
    case TStrength::Isolate:
      SawIsolate = true;
      RightToLeft = Chars.text().isRightToLeft();
      return;
    default:
      StrongAt = At;
      RightToLeft = Found == TStrength::RightToLeft;
      return;
    }
  }
  NoStrongBefore = Chars.size();
  RightToLeft = false;
}

// Only the strengths of the edit's characters and of the one before it can change (that
// one may gain or lose the second half of a surrogate pair). An edit further on than what
// is known changes nothing; one before the deciding character, or inside the stretch known
// to hold none, shifts what is known unless a character whose strength may change decides.
// Told of an insertion after it is made, of a removal before.
void TParagraphDirection::Edited(const TGapBuffer &Chars, qsizetype At, qsizetype Inserted,
                                 qsizetype Removed) {
  Stale = true;
  if (StrongAt >= 0 ? At > StrongAt + 1 : At > NoStrongBefore)
    return;
  const qsizetype Before = std::max<qsizetype>(0, At - 1);
  bool Undecided = At + Removed <= (StrongAt >= 0 ? StrongAt : NoStrongBefore);
  if (Inserted > 0) {
    for (qsizetype I = Before; Undecided && I < At + Inserted; ++I)
      Undecided = StrengthAt(Chars, I) == TStrength::None;
  } else if (At > 0 && Chars.at(At - 1).isHighSurrogate()) {
    Undecided = false; // it pairs with what follows the removal: read it again after
  }
  if (Undecided) {
    (StrongAt >= 0 ? StrongAt : NoStrongBefore) += Inserted - Removed;
    return;
  }
  // A deciding character may have gone or come: read on from before the edit, before
  // which no strong character stands.
  StrongAt = -1;
  NoStrongBefore = Before;
}

} // namespace platform
