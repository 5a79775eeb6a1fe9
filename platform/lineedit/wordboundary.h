// Word moves in a text of any length, at the cost of what lies between the cursor and
// the boundary it stops at: Qt's line edit lays out its whole line to find one, which in
// a pasted word of megabytes takes seconds and some 36 bytes a character.
#pragma once

#include "platform/lineedit/gapbuffer.h"
#include "platform/lineedit/linetext.h"

#include <QString>

namespace platform {

// Where a move by one word from From stops, forward or back: exactly where
// QTextLayout's SkipWords move stops in the whole displayed text. Qt finds it in a short
// stretch around From; where a run of like characters (a word, spaces, punctuation)
// goes on past that stretch, the run is skipped by reading the characters' classes,
// which are Qt's own (asked of Qt once for each character met), and Qt finds the
// boundary in a short stretch at the run's end.
qsizetype WordBoundary(const TGapBuffer &Chars, qsizetype From, bool Forward);

} // namespace platform
