// Kept in its own file so the replaced operators are never inlined into callers.
#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> Count{0};
} // namespace

long bench::Allocations() {
  return Count.load(std::memory_order_relaxed);
}

void *operator new(std::size_t Size) {
  Count.fetch_add(1, std::memory_order_relaxed);
  if (void *P = std::malloc(Size ? Size : 1))
    return P;
  throw std::bad_alloc();
}
void operator delete(void *P) noexcept {
  std::free(P);
}
void operator delete(void *P, std::size_t) noexcept {
  std::free(P);
}
