// The choice of block loop: made once, from the CPU, at the first whole block.
#include "digest/md5_dispatch.h"

#include <atomic>
#include <cassert>

namespace digest::dispatch {
namespace {

bool CpuHasAvx512() {
#if defined(MD5TEXT_AVX512)
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

TBlockLoop LoopOf(TPath Path) {
#if defined(MD5TEXT_AVX512)
  if (Path == TPath::Avx512)
    return Avx512Blocks;
#endif
  static_cast<void>(Path);
  return PortableBlocks;
}

void ChooseAndRun(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks);

// The loop MD5Update calls; until the first call, the one that makes the choice.
std::atomic<TBlockLoop> Chosen{ChooseAndRun};

// The AVX-512 loop wins only where a vector add, logic operation and rotate take one cycle
// each, as on Intel's cores and AMD's family 19h (Zen 4): 4 cycles a step against the
// portable 4.5. AMD's family 1Ah (Zen 5) takes two cycles for each, 8 a step: there, and on
// CPUs not known yet, the portable loop is the faster or the safe choice.
bool VectorStepIsFast() {
#if defined(MD5TEXT_AVX512)
  return __builtin_cpu_is("intel") || __builtin_cpu_is("amdfam19h");
#else
  return false;
#endif
}

TBlockLoop Choose() {
  const bool Vector = CpuHasAvx512() && VectorStepIsFast();
  const TBlockLoop Loop = LoopOf(Vector ? TPath::Avx512 : TPath::Portable);
  Chosen.store(Loop, std::memory_order_relaxed);
  return Loop;
}

void ChooseAndRun(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks) {
  Choose()(Context, Bytes, Blocks);
}

} // namespace

TBlockLoop BlockLoop() {
  return Chosen.load(std::memory_order_relaxed);
}

bool Available(TPath Path) {
  return Path == TPath::Portable || CpuHasAvx512();
}

TPath Current() {
  TBlockLoop Loop = BlockLoop();
  if (Loop == ChooseAndRun)
    Loop = Choose();
  return Loop == PortableBlocks ? TPath::Portable : TPath::Avx512;
}

void Use(TPath Path) {
  assert(Available(Path));
  Chosen.store(LoopOf(Path), std::memory_order_relaxed);
}

const char *Name(TPath Path) {
  return Path == TPath::Portable ? "portable" : "AVX-512VL";
}

} // namespace digest::dispatch
