// The choice of block loop: made once, at the first whole block, from what this CPU's
// operations measure.
#include "digest/md5_dispatch.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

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

#if defined(MD5TEXT_AVX512)
// Each chain is timed at two lengths, 256 and 4096 operations, and the difference taken,
// so the fences, the loop's entry and its mispredicted exit cancel; the best of five
// rounds, the kinds taking turns, stands for each, so an interrupt or a clock still rising
// after idle spoils one round and not the figure. The counter's ticks for a chain over
// those for the scalar adds, read a moment apart, are its cycles whatever the core's clock.
// Timed so on a Zen 3 (the scalar rotate, and for the vector chains, which it lacks, AVX2's
// vpaddd and vpand and the scalar imul), each latency came out within 2% of its whole
// cycles; with 1792 operations, within 7%. In all some 5 x 4352 x 6 cycles: about 40
// microseconds at 3 GHz, once per process.
TCosts MeasureCosts() {
  constexpr int Rounds = 5;
  TChainTicks Best;
  for (int Round = 0; Round < Rounds; ++Round)
    for (int Kind = 0; Kind < LatencyChains; ++Kind)
      for (int Length = 0; Length < 2; ++Length) {
        const uint64_t Ticks =
            TimeChain(static_cast<TLatencyChain>(Kind), Length == 0 ? ShortChain : LongChain);
        Best[Kind][Length] = Round == 0 ? Ticks : std::min(Best[Kind][Length], Ticks);
      }
  return CostsFromTicks(Best);
}
#endif

TBlockLoop Choose() {
  const TPath Path = CpuHasAvx512() ? ChooseFrom(MeasuredCosts()) : TPath::Portable;
  const TBlockLoop Loop = LoopOf(Path);
  Chosen.store(Loop, std::memory_order_relaxed);
  return Loop;
}

void ChooseAndRun(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks) {
  Choose()(Context, Bytes, Blocks);
}

} // namespace

TCosts CostsFromTicks(const TChainTicks &Ticks) {
  const auto PerOperation = [&](TLatencyChain Kind) {
    const auto &Each = Ticks[static_cast<int>(Kind)];
    return (static_cast<double>(Each[1]) - static_cast<double>(Each[0])) /
           static_cast<double>(8 * (LongChain - ShortChain));
  };
  const double Cycle = PerOperation(TLatencyChain::ScalarAdd);
  // A counter that did not move gives no cycle: zero costs, which the choice rejects.
  const auto Cycles = [&](TLatencyChain Kind) {
    return Cycle > 0 ? PerOperation(Kind) / Cycle : 0.0;
  };
  return {Cycles(TLatencyChain::VectorAdd), Cycles(TLatencyChain::VectorLogic),
          Cycles(TLatencyChain::VectorRotate), Cycles(TLatencyChain::ScalarRotate)};
}

double PortableStep(const TCosts &Costs) {
  return 3.5 + Costs.ScalarRotate;
}

double VectorStep(const TCosts &Costs) {
  return Costs.VectorLogic + 2 * Costs.VectorAdd + Costs.VectorRotate;
}

// A block is 64 steps on one dependency chain, so the loop with the shorter step is the
// faster; everything else either loop does runs beside the chain. The portable step is
// 5, 4, 4 and 5 one-cycle operations in the four rounds (4.5 a step, 288 cycles a block);
// the vector step is four operations. The figures (docs/performance.md):
//   Intel's AVX-512 cores, by their published tables: 1 + 1 + 1 + 1 = 4 against 4.5:
//     AVX-512VL, 256 cycles a block.
//   AMD Zen 4 (family 19h model 11h), measured: vpaddd 1.01, vpternlogd 1.03, vprold 2.09,
//     rol 1.0: 5.14 against 4.5: portable (there the AVX-512VL loop ran at 0.89 of the
//     portable loop's speed).
//   AMD Zen 5 (family 1Ah), measured: all three 1.96 to 2.05: about 8 against 4.5:
//     portable (the AVX-512VL loop at 0.56 of its speed).
// The vector loop must be ahead by more than a quarter cycle a step (over 5%): less is
// within what the measurement's error and the loop's own work beside the chain can move,
// and a loss to the portable loop costs more than a missed gain of under 5%. A tie, too,
// goes to the portable loop.
TPath ChooseFrom(const TCosts &Costs) {
  // No instruction completes in under a cycle; below half, the timing failed.
  for (const double Cost :
       {Costs.VectorAdd, Costs.VectorLogic, Costs.VectorRotate, Costs.ScalarRotate})
    if (!std::isfinite(Cost) || Cost < 0.5)
      return TPath::Portable;
  return PortableStep(Costs) - VectorStep(Costs) > VectorMargin ? TPath::Avx512 : TPath::Portable;
}

const TCosts &MeasuredCosts() {
  assert(CpuHasAvx512());
#if defined(MD5TEXT_AVX512)
  static const TCosts Costs = MeasureCosts();
#else
  static const TCosts Costs{};
#endif
  return Costs;
}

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
