// TParagraphDirection: whether a single-line text reads right to left, as Qt decides it
// (its first strong character outside isolates), kept across edits so that an edit does
// not read the whole text again; and what of the text outside a stretch bears on how the
// stretch is ordered, so that a stretch laid out alone reads as it does in the whole line.
#pragma once

#include "platform/lineedit/gapbuffer.h"

#include <QChar>
#include <QString>

#include <vector>

namespace platform {

class TParagraphDirection {
public:
  // The text was replaced: nothing is known of it.
  void Reset() { *this = {}; }
  // Inserted characters replaced Removed ones at At: told of an insertion once it is in
  // Chars, of a removal while the removed characters still are.
  void Edited(const TGapBuffer &Chars, qsizetype At, qsizetype Inserted, qsizetype Removed);
  // Reads on from what is known until the direction is decided; called after each change,
  // before anything asks.
  void Resolve(const TGapBuffer &Chars);
  // As of the last Resolve.
  bool IsRightToLeft() const { return RightToLeft; }
  // Whether the text with Inserted put in at At reads right to left: how Qt's line edit
  // lays its line out while an input method composes Inserted at At (its alignment
  // follows the text alone).
  bool IsRightToLeftWith(const TGapBuffer &Chars, qsizetype At, const QString &Inserted) const;

  // Where a stretch of the text can end so that, laid out alone, it lies in one piece on
  // the whole line, between what precedes it and what follows: where the text ends, or
  // beside a character at the paragraph's own level (one of the paragraph's direction
  // outside every embedding, override and isolate). Searched from At at most Limit
  // characters back (Before: the start found, at or before At) or on (After: the end,
  // at or after At); -1 where none is that near.
  qsizetype BaseLevelBefore(const TGapBuffer &Chars, qsizetype At, qsizetype Limit) const;
  qsizetype BaseLevelAfter(const TGapBuffer &Chars, qsizetype At, qsizetype Limit) const;
  // Whether the text holds an embedding, override or isolate character.
  bool HasScopes() const { return Controls > 0; }
  // The last character at the paragraph's own level that starts at or before At, however
  // far back; -1 where there is none. What was read is kept until an edit before it.
  qsizetype LastBaseLevel(const TGapBuffer &Chars, qsizetype At) const;
  // The first such character at or after At in a text without scopes, or -1; what was read
  // is kept, counted from the text's end, until an edit within it.
  qsizetype NextBaseLevel(const TGapBuffer &Chars, qsizetype At) const;
  // What of the text before At decides how the text from At on is ordered, as invisible
  // characters to lay out before it: the embeddings, overrides and isolates open at At,
  // each with a mark of the last strong direction read before it, and one of the last
  // read before At. Empty where nothing before At bears on it.
  QString ContextBefore(const TGapBuffer &Chars, qsizetype At) const;
  // Whether Qt lays the whole text out as bidirectional where a layout of [From, To) alone
  // would not be: the text reads left to right and holds a character of a right-to-left
  // or Arabic number class or an explicit one (read a code unit at a time, as Qt reads
  // it), and none of them lies in the stretch.
  bool BidirectionalBeyond(const TGapBuffer &Chars, qsizetype From, qsizetype To) const;

private:
  // An embedding, override or isolate open where the text is read to, with the last
  // strong direction read in it at its own level (DirON: none yet).
  struct TOpen {
    char16_t Opener = 0; // 0: the paragraph itself
    QChar::Direction LastStrong = QChar::DirON;
    bool Isolate() const { return Opener >= 0x2066; }
    bool Override() const { return Opener == 0x202D || Opener == 0x202E; }
  };
  // The scopes open at At, as read from the text's start.
  struct TCheckpoint {
    qsizetype At;
    std::vector<TOpen> Open;
  };
  static constexpr qsizetype CheckpointSpacing = 4096;
  // OnlyUnscoped: nor inside any scope, where only characters outside all scopes matter.
  template <class TVisit>
  std::vector<TOpen> ReadScopes(const TGapBuffer &Chars, qsizetype From, qsizetype To,
                                TVisit &&Visit, bool OnlyUnscoped = false) const;

  // Whether a character decides a paragraph's direction (a strong character), and which.
  enum class TStrength { None, LeftToRight, RightToLeft, Isolate };
  static TStrength Strength(char32_t C);
  static TStrength StrengthAt(const TGapBuffer &Chars, qsizetype At);

  // Where the deciding character is (-1: not found yet), and how far the text is known to
  // hold none. After an isolate, Qt's own reading of the whole text decides.
  qsizetype StrongAt = -1, NoStrongBefore = 0;
  // How many embedding, override and isolate characters the text holds (none, and a
  // stretch's context is its last strong character alone), and how many that make Qt lay
  // the line out as bidirectional.
  qsizetype Controls = 0, Bidi = 0;
  bool ControlsStale = true;
  // Where the scopes were found open, every CheckpointSpacing characters from the start,
  // as far as the text was read and has not been edited since.
  mutable std::vector<TCheckpoint> Checkpoints;
  // For LastBaseLevel: no character at the paragraph's level in (BaseFound, BaseKnown], the
  // text read that way while it read in BaseDirection; BaseKnown -1: nothing known.
  mutable qsizetype BaseKnown = -1, BaseFound = -1;
  mutable bool BaseDirection = false;
  // For NextBaseLevel: none in [Size - AfterKnown, Size - AfterFound), which is one (or the
  // text's end), counted from the end; AfterKnown -1: nothing known.
  mutable qsizetype AfterKnown = -1, AfterFound = 0;
  mutable bool AfterDirection = false;
  bool SawIsolate = false;
  bool RightToLeft = false;
  bool Stale = true; // edited since the last Resolve
};

} // namespace platform
