#include "platform/lineedit/paragraphdirection.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace platform {
namespace {

// How far back a stretch's context is looked for in a text without embeddings: a
// stretch of neutral characters longer than that is read as if nothing strong preceded it.
constexpr qsizetype MarkReach = qsizetype(1) << 16;

// Whether a code unit may be of a right-to-left or Arabic number class or an explicit one:
// all of them lie in these ranges (Hebrew to Arabic Extended, the marks and controls at
// U+200F-202E and U+2066-2069, the presentation forms), so that other text, Latin or CJK,
// is passed over by vector instructions without a table lookup.
bool Candidate(char16_t C) {
  return (std::uint16_t(C - 0x0590) < 0x370) | (std::uint16_t(C - 0x200F) < 0x20) |
         (std::uint16_t(C - 0x2066) < 4) | (std::uint16_t(C - 0xFB1D) < 0x3E3);
}

// What [From, From + Length) holds of what the counts follow: embedding, override and
// isolate characters, and characters that make Qt lay a line out as bidirectional (of the
// right-to-left or Arabic number classes, or explicit ones, read a code unit at a time as
// Qt reads them). Read a contiguous piece at a time, a block of a loop of vector
// instructions first, so that a pasted text of megabytes below U+0590 costs little.
std::pair<qsizetype, qsizetype> CountBidi(const TGapBuffer &Chars, qsizetype From,
                                          qsizetype Length) {
  qsizetype Controls = 0, Bidi = 0;
  constexpr qsizetype Block = 64;
  for (const qsizetype End = From + Length; From < End;) {
    const QStringView Piece = Chars.piece(From).left(End - From);
    const char16_t *C = Piece.utf16();
    for (qsizetype At = 0; At < Piece.size(); At += Block) {
      const qsizetype N = std::min(Block, Piece.size() - At);
      std::uint16_t Any = 0; // as wide as a character: the compiler's vectors hold 16 bits
      for (qsizetype I = 0; I < N; ++I)
        Any |= std::uint16_t(Candidate(C[At + I]));
      if (Any == 0)
        continue;
      for (qsizetype I = 0; I < N; ++I) {
        // Hebrew and Arabic letters, most of such a text, are right to left without asking.
        if ((std::uint16_t(C[At + I] - 0x05D0) < 0x1B) |
            (std::uint16_t(C[At + I] - 0x0620) < 0x2B)) {
          ++Bidi;
          continue;
        }
        if (!Candidate(C[At + I]))
          continue;
        switch (QChar::direction(C[At + I])) {
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
          ++Controls;
          ++Bidi;
          break;
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
          ++Bidi;
          break;
        default:
          break;
        }
      }
    }
    From += Piece.size();
  }
  return {Controls, Bidi};
}

// Whether a code unit may be of a paragraph's own strong direction: left to right, an
// ASCII letter or any unit past ASCII but Hebrew and Arabic letters; right to left, one of
// the right-to-left candidates or half of a pair. Without branches: a block of text that
// holds none is passed over by vector instructions.
bool MayBeBase(char16_t C, bool RightToLeft) {
  const bool Letter = std::uint16_t((C | 0x20) - u'a') < 26;
  const bool SureRight = (std::uint16_t(C - 0x05D0) < 0x1B) | (std::uint16_t(C - 0x0620) < 0x2B);
  const bool Surrogate = (C & 0xF800) == 0xD800;
  return RightToLeft ? Candidate(C) | Surrogate : Letter | ((C >= 0x80) & !SureRight);
}

bool IsControl(char16_t C) {
  return (std::uint16_t(C - 0x202A) < 5) | (std::uint16_t(C - 0x2066) < 4);
}

// The first embedding, override or isolate character in [From, To), or To: a block of a
// loop of vector instructions at a time.
qsizetype NextControl(const TGapBuffer &Chars, qsizetype From, qsizetype To) {
  constexpr qsizetype Block = 64;
  while (From < To) {
    const QStringView Piece = Chars.piece(From).left(To - From);
    const char16_t *C = Piece.utf16();
    qsizetype I = 0;
    for (; I + Block <= Piece.size(); I += Block) {
      std::uint16_t Any = 0;
      for (qsizetype J = 0; J < Block; ++J)
        Any |= std::uint16_t(IsControl(C[I + J]));
      if (Any != 0)
        break;
    }
    for (; I < Piece.size(); ++I)
      if (IsControl(C[I]))
        return From + I;
    From += Piece.size();
  }
  return To;
}

// The code point at At (a lone half of a surrogate pair as U+FFFD, as Qt reads it) and how
// many code units it takes.
std::pair<char32_t, int> CodeAt(const TGapBuffer &Chars, qsizetype At) {
  const char16_t C = Chars.at(At).unicode();
  if (!QChar::isSurrogate(C))
    return {C, 1};
  if (QChar::isHighSurrogate(C) && At + 1 < Chars.size() && Chars.at(At + 1).isLowSurrogate())
    return {QChar::surrogateToUcs4(C, Chars.at(At + 1).unicode()), 2};
  return {QChar::ReplacementCharacter, 1};
}

// The code point that ends at At (exclusive), and where it starts.
std::pair<char32_t, qsizetype> CodeBefore(const TGapBuffer &Chars, qsizetype At) {
  if (At >= 2 && Chars.at(At - 1).isLowSurrogate() && Chars.at(At - 2).isHighSurrogate())
    return {CodeAt(Chars, At - 2).first, At - 2};
  return {CodeAt(Chars, At - 1).first, At - 1};
}

bool IsStrong(QChar::Direction D) {
  return D == QChar::DirL || D == QChar::DirR || D == QChar::DirAL;
}

// A zero-width character of a strong direction, standing for the last one read.
QChar Mark(QChar::Direction D) {
  return D == QChar::DirL ? QChar(0x200E) : D == QChar::DirR ? QChar(0x200F) : QChar(0x061C);
}

} // namespace

// Reads the text as the bidirectional algorithm reads its explicit characters (an
// isolate's first strong character decides an FSI's direction, a PDF closes only an
// embedding or override opened inside the innermost isolate, a PDI every scope back to
// its isolate) up to To, calling Visit(At, Length, Direction, Open) after each character
// from From on with the scopes open after it, until Visit returns false; returns the
// scopes open then. It starts from the last checkpoint at or before From, and leaves
// checkpoints as it reads past the last, so that reading near a text's end again after an
// edit there reads only what lies after the edit.
template <class TVisit>
std::vector<TParagraphDirection::TOpen>
TParagraphDirection::ReadScopes(const TGapBuffer &Chars, qsizetype From, qsizetype To,
                                TVisit &&Visit, bool OnlyUnscoped) const {
  if (Checkpoints.empty())
    Checkpoints.push_back({0, std::vector<TOpen>(1)});
  auto Start = std::prev(std::upper_bound(
      Checkpoints.begin(), Checkpoints.end(), From,
      [](qsizetype At, const TCheckpoint &Checkpoint) { return At < Checkpoint.At; }));
  std::vector<TOpen> Open = Start->Open;
  const auto InnermostIsolate = [&Open] {
    return std::find_if(Open.rbegin(), Open.rend() - 1,
                        [](const TOpen &Scope) { return Scope.Isolate(); });
  };
  for (qsizetype At = Start->At; At < To;) {
    if (At >= Checkpoints.back().At + CheckpointSpacing)
      Checkpoints.push_back({At, Open});
    // Before From, what lies between explicit characters matters only by its last strong
    // direction and, in an FSI's isolate, by its first: read from either end, not through.
    if (At < From || (OnlyUnscoped && Open.size() > 1)) {
      if (const qsizetype Stop = NextControl(Chars, At, At < From ? std::min(From, To) : To);
          Stop > At) {
        if (!Open.back().Override())
          for (qsizetype End = Stop; End > At;) {
            const auto [Code, Begin] = CodeBefore(Chars, End);
            if (const QChar::Direction D = QChar::direction(Code); IsStrong(D)) {
              Open.back().LastStrong = D;
              break;
            }
            End = Begin;
          }
        if (const auto Isolate = InnermostIsolate();
            Isolate != Open.rend() - 1 && Isolate->Opener == 0x2068)
          for (qsizetype Here = At; Here < Stop;) {
            const auto [Code, Length] = CodeAt(Chars, Here);
            if (const QChar::Direction D = QChar::direction(Code); IsStrong(D)) {
              Isolate->Opener = D == QChar::DirL ? 0x2066 : 0x2067;
              break;
            }
            Here += Length;
          }
        At = Stop;
        continue;
      }
    }
    const auto [Code, Length] = CodeAt(Chars, At);
    const QChar::Direction D = QChar::direction(Code);
    switch (D) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
      Open.push_back({char16_t(Code), QChar::DirON});
      break;
    case QChar::DirPDF:
      if (Open.size() > 1 && !Open.back().Isolate()) {
        const bool Right = Open.back().Opener == 0x202B || Open.back().Opener == 0x202E;
        Open.pop_back();
        // What follows starts a run of its own, beside the higher level just closed.
        if (!Open.back().Override())
          Open.back().LastStrong = Right ? QChar::DirR : QChar::DirL;
      }
      break;
    case QChar::DirPDI:
      if (const auto Isolate = InnermostIsolate(); Isolate != Open.rend() - 1)
        Open.erase(std::prev(Isolate.base()), Open.end());
      break;
    default:
      if (IsStrong(D)) {
        if (!Open.back().Override())
          Open.back().LastStrong = D;
        // The first strong character in an FSI's isolate, outside isolates within it,
        // decides the FSI's direction.
        if (const auto Isolate = InnermostIsolate();
            Isolate != Open.rend() - 1 && Isolate->Opener == 0x2068)
          Isolate->Opener = D == QChar::DirL ? 0x2066 : 0x2067;
      }
    }
    if (At >= From && !Visit(At, Length, D, Open))
      break;
    At += Length;
  }
  return Open;
}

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
  if (ControlsStale) {
    ControlsStale = false;
    std::tie(Controls, Bidi) = CountBidi(Chars, 0, Chars.size());
  }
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
  // Counted from the end, what lies after the edit's end still holds.
  if (AfterKnown >= 0) {
    const qsizetype Delta = Inserted - Removed;
    const qsizetype Size = Chars.size() - (Inserted > 0 ? 0 : Removed); // after the edit
    const qsizetype End = Inserted > 0 ? At + Inserted : At;            // the edit's end, after
    const qsizetype Found = Size - Delta - AfterFound;                  // before the edit
    if (At > Found + 1) { // all after what was read: it stays where it was
      AfterKnown += Delta;
      AfterFound += Delta;
    } else if (End >= Size - AfterKnown) { // it reaches what was read: what follows it holds
      AfterKnown = End + 1 <= Size - AfterFound ? Size - (End + 1) : -1;
    }
  }
  if (BaseKnown >= 0 && At <= BaseFound + 1)
    BaseKnown = -1;
  else if (BaseKnown >= At)
    BaseKnown = At - 1;
  // What was read before the edit still holds (a checkpoint at the edit may now fall in a
  // surrogate pair).
  while (!Checkpoints.empty() && Checkpoints.back().At >= At)
    Checkpoints.pop_back();
  // A removal from a text without such characters has none to take away.
  if (!ControlsStale && (Inserted > 0 || Bidi > 0)) {
    const auto [InControls, InBidi] = CountBidi(Chars, At, Inserted > 0 ? Inserted : Removed);
    const int Sign = Inserted > 0 ? 1 : -1;
    Controls += Sign * InControls;
    Bidi += Sign * InBidi;
  }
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

namespace platform {

bool TParagraphDirection::BidirectionalBeyond(const TGapBuffer &Chars, qsizetype From,
                                              qsizetype To) const {
  return !RightToLeft && Bidi > 0 && CountBidi(Chars, From, To - From).second == 0;
}

bool TParagraphDirection::IsRightToLeftWith(const TGapBuffer &Chars, qsizetype At,
                                            const QString &Inserted) const {
  if (Inserted.isEmpty() || (StrongAt >= 0 && At > StrongAt))
    return RightToLeft; // the deciding character comes first
  if (SawIsolate)
    return (Chars.mid(0, At) + Inserted + Chars.mid(At, Chars.size() - At)).isRightToLeft();
  for (const char32_t C : Inserted.toUcs4())
    switch (Strength(C)) {
    case TStrength::None:
      continue;
    case TStrength::Isolate:
      return (Chars.mid(0, At) + Inserted + Chars.mid(At, Chars.size() - At)).isRightToLeft();
    default:
      return Strength(C) == TStrength::RightToLeft;
    }
  return RightToLeft;
}

qsizetype TParagraphDirection::BaseLevelBefore(const TGapBuffer &Chars, qsizetype At,
                                               qsizetype Limit) const {
  const qsizetype Nearest = std::max<qsizetype>(0, At - Limit);
  const auto Base = [this](QChar::Direction D) {
    return RightToLeft ? D == QChar::DirR || D == QChar::DirAL : D == QChar::DirL;
  };
  if (Controls == 0) {
    for (qsizetype End = std::min(At + 1, Chars.size()); End > Nearest;) {
      const auto [Code, Start] = CodeBefore(Chars, End);
      if (Start <= At && Base(QChar::direction(Code)))
        return Start;
      End = Start;
    }
    return Nearest == 0 ? 0 : -1;
  }
  qsizetype Found = Nearest == 0 ? 0 : -1;
  ReadScopes(Chars, Nearest, std::min(At + 1, Chars.size()),
             [&](qsizetype Here, int, QChar::Direction D, const std::vector<TOpen> &Open) {
               if (Here >= Nearest && Open.size() == 1 && Base(D))
                 Found = Here;
               return true;
             });
  return Found;
}

qsizetype TParagraphDirection::LastBaseLevel(const TGapBuffer &Chars, qsizetype At) const {
  At = std::min(At, Chars.size() - 1);
  if (BaseDirection != RightToLeft)
    BaseKnown = -1;
  if (BaseKnown >= 0 && BaseFound <= At && At <= BaseKnown)
    return BaseFound;
  // Read back from At to what is known, or to the start.
  const qsizetype Low = BaseKnown >= 0 && At > BaseKnown ? BaseKnown + 1 : 0;
  const qsizetype Before = BaseKnown >= 0 && At > BaseKnown ? BaseFound : -1;
  const auto Base = [this](QChar::Direction D) {
    return RightToLeft ? D == QChar::DirR || D == QChar::DirAL : D == QChar::DirL;
  };
  qsizetype Found = -1;
  if (Controls == 0) {
    constexpr qsizetype Block = 64;
    for (qsizetype End = std::min(At + 1, Chars.size()); End > Low && Found < 0;) {
      // A block before End, within one contiguous piece and past Low, holding no candidate.
      if (const QStringView Piece = Chars.pieceBefore(End);
          End - Low > Block && Piece.size() > Block) {
        const char16_t *C = Piece.utf16() + Piece.size() - Block;
        std::uint16_t Any = 0;
        for (qsizetype I = 0; I < Block; ++I)
          Any |= std::uint16_t(MayBeBase(C[I], RightToLeft));
        if (Any == 0) {
          End -= Block;
          continue;
        }
      }
      const auto [Code, Start] = CodeBefore(Chars, End);
      if (Start <= At && Base(QChar::direction(Code)))
        Found = Start;
      End = Start;
    }
  } else {
    ReadScopes(
        Chars, Low, At + 1,
        [&](qsizetype Here, int, QChar::Direction D, const std::vector<TOpen> &Open) {
          if (Open.size() == 1 && Base(D))
            Found = Here;
          return true;
        },
        true);
  }
  if (Found < 0)
    Found = Before;
  BaseKnown = At;
  BaseFound = Found;
  BaseDirection = RightToLeft;
  return Found;
}

qsizetype TParagraphDirection::NextBaseLevel(const TGapBuffer &Chars, qsizetype At) const {
  const qsizetype Size = Chars.size();
  if (AfterDirection != RightToLeft)
    AfterKnown = -1;
  const qsizetype Known = Size - AfterKnown, Found = Size - AfterFound;
  if (AfterKnown >= 0 && Known <= At && At <= Found)
    return Found < Size ? Found : -1;
  const auto Base = [this](QChar::Direction D) {
    return RightToLeft ? D == QChar::DirR || D == QChar::DirAL : D == QChar::DirL;
  };
  // Read on from At to what is known, or to the end.
  const qsizetype High = AfterKnown >= 0 && At < Known ? Known : Size;
  qsizetype Next = AfterKnown >= 0 && At < Known ? Found : Size;
  constexpr qsizetype Block = 64;
  for (qsizetype Here = At; Here < High;) {
    if (const QStringView Piece = Chars.piece(Here); High - Here > Block && Piece.size() > Block) {
      const char16_t *C = Piece.utf16();
      std::uint16_t Any = 0;
      for (qsizetype I = 0; I < Block; ++I)
        Any |= std::uint16_t(MayBeBase(C[I], RightToLeft));
      // A pair's second half at the block's end is read with its first after it.
      if (Any == 0 && !QChar::isLowSurrogate(C[Block])) {
        Here += Block;
        continue;
      }
    }
    const auto [Code, Length] = CodeAt(Chars, Here);
    if (Base(QChar::direction(Code))) {
      Next = Here;
      break;
    }
    Here += Length;
  }
  AfterKnown = Size - At;
  AfterFound = Size - Next;
  AfterDirection = RightToLeft;
  return Next < Size ? Next : -1;
}

qsizetype TParagraphDirection::BaseLevelAfter(const TGapBuffer &Chars, qsizetype At,
                                              qsizetype Limit) const {
  const qsizetype Furthest = std::min(Chars.size(), At + Limit);
  const auto Base = [this](QChar::Direction D) {
    return RightToLeft ? D == QChar::DirR || D == QChar::DirAL : D == QChar::DirL;
  };
  if (Controls == 0) {
    for (qsizetype Start = std::max<qsizetype>(0, At - 1); Start < Furthest;) {
      const auto [Code, Length] = CodeAt(Chars, Start);
      if (Start + Length >= At && Base(QChar::direction(Code)))
        return Start + Length;
      Start += Length;
    }
    return Furthest == Chars.size() ? Furthest : -1;
  }
  qsizetype Found = -1;
  ReadScopes(Chars, std::max<qsizetype>(0, At - 1), Furthest,
             [&](qsizetype Here, int Length, QChar::Direction D, const std::vector<TOpen> &Open) {
               if (Here + Length >= At && Open.size() == 1 && Base(D)) {
                 Found = Here + Length;
                 return false;
               }
               return true;
             });
  return Found >= 0 || Furthest < Chars.size() ? Found : Furthest;
}

QString TParagraphDirection::ContextBefore(const TGapBuffer &Chars, qsizetype At) const {
  QString Context;
  if (Controls == 0) {
    for (qsizetype End = At; End > std::max<qsizetype>(0, At - MarkReach);) {
      const auto [Code, Start] = CodeBefore(Chars, End);
      if (const QChar::Direction D = QChar::direction(Code); IsStrong(D))
        return QString(Mark(D));
      End = Start;
    }
    return Context;
  }
  const std::vector<TOpen> Open =
      ReadScopes(Chars, At, At,
                 [](qsizetype, int, QChar::Direction, const std::vector<TOpen> &) { return true; });
  for (std::size_t I = 0; I < Open.size(); ++I) {
    if (I > 0)
      Context += QChar(Open[I].Opener);
    if (!Open[I].Override() && Open[I].LastStrong != QChar::DirON)
      Context += Mark(Open[I].LastStrong);
  }
  return Context;
}

} // namespace platform
