// A failing allocator for the tests of what an edit does when memory runs out. It
// replaces operator new in the test program, and malloc and its kin too where no
// sanitizer owns them, so that Qt's texts and the field's own array fail as well. Only
// the thread that arms it sees failures; until it is armed, everything is allocated as
// usual.
#pragma once

#include <cstddef>

namespace failing {

// After N more allocations succeed, every further one fails, until Disarm: memory gone,
// as when a machine has no more to give. Those of operator new, and of malloc too where
// Malloc and CoversMalloc (not where Qt lays out text: its layout does not check every
// malloc, and crashes where one fails).
void FailAfter(long N, bool Malloc = true);
// Fails every allocation of more than Bytes, until Disarm: a text too big for what is
// left, while the small allocations of reporting it still succeed.
void FailAbove(std::size_t Bytes);
// Ends the failures; returns whether one failed since arming.
bool Disarm();

// Whether malloc's failures are ours to make in this build (not under AddressSanitizer).
bool CoversMalloc();

} // namespace failing
