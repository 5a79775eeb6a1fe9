// Counts every operator new in the program that links alloc_counter.cpp.
#pragma once

namespace bench {
long Allocations();
} // namespace bench
