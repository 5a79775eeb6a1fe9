// TParagraphDirection: whether a single-line text reads right to left, as Qt decides it
// (its first strong character outside isolates), kept across edits so that an edit does
// not read the whole text again.
#pragma once

#include "platform/lineedit/gapbuffer.h"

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

private:
  // Whether a character decides a paragraph's direction (a strong character), and which.
  enum class TStrength { None, LeftToRight, RightToLeft, Isolate };
  static TStrength Strength(char32_t C);
  static TStrength StrengthAt(const TGapBuffer &Chars, qsizetype At);

  // Where the deciding character is (-1: not found yet), and how far the text is known to
  // hold none. After an isolate, Qt's own reading of the whole text decides.
  qsizetype StrongAt = -1, NoStrongBefore = 0;
  bool SawIsolate = false;
  bool RightToLeft = false;
  bool Stale = true; // edited since the last Resolve
};

} // namespace platform
