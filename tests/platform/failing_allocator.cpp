#include "failing_allocator.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define FAILING_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAILING_MALLOC 0
#endif
#endif
#ifndef FAILING_MALLOC
#define FAILING_MALLOC 1
#endif

namespace failing {
namespace {

// Plain thread-local integers in the program itself: reading them allocates nothing.
thread_local long Countdown = -1;   // allocations left before failing; -1 unarmed
thread_local std::size_t Limit = 0; // 0: no limit on size
thread_local bool Failed = false;
thread_local bool CountMalloc = false;

bool Fails(std::size_t Bytes, bool New = false) {
  if (Limit != 0 && Bytes > Limit)
    return Failed = true;
  if ((!New && !CountMalloc) || Countdown < 0)
    return false;
  if (Countdown == 0)
    return Failed = true;
  --Countdown;
  return false;
}

} // namespace

void FailAfter(long N, bool Malloc) {
  Failed = false;
  CountMalloc = Malloc;
  Countdown = N;
}

void FailAbove(std::size_t Bytes) {
  Failed = false;
  Limit = Bytes;
}

bool Disarm() {
  Countdown = -1;
  Limit = 0;
  return Failed;
}

bool CoversMalloc() {
  return FAILING_MALLOC != 0;
}

} // namespace failing

#if FAILING_MALLOC
// glibc's own allocator under its internal names: the replacements below fail or pass on
// to it, and free, which they share, stays glibc's.
extern "C" {
void *__libc_malloc(std::size_t Bytes);
void *__libc_calloc(std::size_t Count, std::size_t Bytes);
void *__libc_realloc(void *Memory, std::size_t Bytes);
void *__libc_memalign(std::size_t Alignment, std::size_t Bytes);

void *malloc(std::size_t Bytes) {
  return failing::Fails(Bytes) ? nullptr : __libc_malloc(Bytes);
}
void *calloc(std::size_t Count, std::size_t Bytes) {
  return failing::Fails(Count * Bytes) ? nullptr : __libc_calloc(Count, Bytes);
}
void *realloc(void *Memory, std::size_t Bytes) {
  return failing::Fails(Bytes) ? nullptr : __libc_realloc(Memory, Bytes);
}
void *aligned_alloc(std::size_t Alignment, std::size_t Bytes) {
  return failing::Fails(Bytes) ? nullptr : __libc_memalign(Alignment, Bytes);
}
}
#endif

// operator new on malloc, so that its memory goes back through free whichever delete
// (ours or the runtime's) frees it; counted once, here.
void *operator new(std::size_t Bytes) {
#if FAILING_MALLOC
  void *Memory = failing::Fails(Bytes, true) ? nullptr : __libc_malloc(Bytes == 0 ? 1 : Bytes);
#else
  void *Memory = failing::Fails(Bytes, true) ? nullptr : std::malloc(Bytes == 0 ? 1 : Bytes);
#endif
  if (Memory == nullptr)
    throw std::bad_alloc();
  return Memory;
}
void *operator new[](std::size_t Bytes) {
  return operator new(Bytes);
}
void *operator new(std::size_t Bytes, const std::nothrow_t &) noexcept {
  try {
    return operator new(Bytes);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](std::size_t Bytes, const std::nothrow_t &) noexcept {
  return operator new(Bytes, std::nothrow);
}
void operator delete(void *Memory) noexcept {
  std::free(Memory);
}
void operator delete[](void *Memory) noexcept {
  std::free(Memory);
}
void operator delete(void *Memory, std::size_t) noexcept {
  std::free(Memory);
}
void operator delete[](void *Memory, std::size_t) noexcept {
  std::free(Memory);
}
void operator delete(void *Memory, const std::nothrow_t &) noexcept {
  std::free(Memory);
}
void operator delete[](void *Memory, const std::nothrow_t &) noexcept {
  std::free(Memory);
}
