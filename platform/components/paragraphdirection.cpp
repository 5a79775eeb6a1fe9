#include "platform/components/paragraphdirection.h"

#include <QChar>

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
  char32_t C = Chars.at(At).unicode();
  if (QChar::isHighSurrogate(C) && At + 1 < Chars.size() && Chars.at(At + 1).isLowSurrogate())
    C = QChar::surrogateToUcs4(char16_t(C), Chars.at(At + 1).unicode());
  return Strength(C);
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

// An edit after the deciding character changes nothing; one before it, or before the end
// of the stretch known to hold no strong character, shifts what is known unless the
// inserted characters could decide.
void TParagraphDirection::Edited(const TGapBuffer &Chars, qsizetype At, qsizetype Inserted,
                                 qsizetype Removed) {
  Stale = true;
  if (StrongAt >= 0 ? At > StrongAt : At >= NoStrongBefore)
    return; // after the deciding character, or where nothing is known yet
  const qsizetype Known = StrongAt >= 0 ? StrongAt : NoStrongBefore;
  bool Undecided = At + Removed <= Known;
  for (qsizetype I = At; Undecided && I < At + Inserted; ++I)
    Undecided = StrengthAt(Chars, I) == TStrength::None;
  if (Undecided) {
    (StrongAt >= 0 ? StrongAt : NoStrongBefore) += Inserted - Removed;
    return;
  }
  // The deciding character was removed, or one may have been inserted: read on from
  // the edit, before which no strong character stands.
  StrongAt = -1;
  NoStrongBefore = At;
}

} // namespace platform
