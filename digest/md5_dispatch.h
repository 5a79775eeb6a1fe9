// The block loops MD5Update can compress whole blocks with, and the choice between them.
// Private to the engine, its tests, benchmarks and fuzz target: md5.h, the program's
// interface, offers no way to choose.
#pragma once

#include "digest/md5.h"

#include <cstddef>
#include <cstdint>

namespace digest::dispatch {

enum class TPath {
  Portable, // plain C++, any CPU (md5_portable.cpp)
  Avx512,   // AVX-512F/VL: three-input logic and a vector rotate, 4 operations a step
            // (md5_avx512.cpp)
};

// Latencies of the operations on the two loops' chains, in cycles of a dependent scalar
// add (one cycle on every x86-64 core).
struct TCosts {
  double VectorAdd;    // vpaddd on 128 bits
  double VectorLogic;  // vpternlogd on 128 bits
  double VectorRotate; // vprold on 128 bits
  double ScalarRotate; // rol on 32 bits
};

// Cycles one step spends on the chain from b to the new a, from the costs: the portable
// step averages 3.5 one-cycle scalar operations (logic and adds) and a rotate, the vector
// step is logic, add, rotate and add.
double PortableStep(const TCosts &Costs);
double VectorStep(const TCosts &Costs);
// The path these costs make the faster: a pure function, the rule MD5Update follows where
// AVX-512VL is available. Portable unless the vector step is shorter by more than
// VectorMargin cycles; costs that are no latency (below half a cycle, or not numbers) mean
// the measurement failed.
inline constexpr double VectorMargin = 0.25;
TPath ChooseFrom(const TCosts &Costs);

// Whether this build has the path and this CPU can run it.
bool Available(TPath Path);
// The path MD5Update uses. Chosen once, at the first whole block: the portable loop where
// AVX-512VL is not available, else ChooseFrom(MeasuredCosts()).
TPath Current();
// The costs measured on this CPU, once, for that choice: some 40 microseconds of dependent
// chains timed against each other. Only where Available(TPath::Avx512).
const TCosts &MeasuredCosts();
// For tests and benchmarks only: use Path from now on. Path must be available.
void Use(TPath Path);
const char *Name(TPath Path);

// A block loop: for each of Blocks blocks at Bytes, copy it into Context.Buffer, compress
// it into the chaining words and empty the buffer; Context.State holds the result at the
// end. Context.BufLen must be 0.
using TBlockLoop = void (*)(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks);
// The loop of the path in use.
TBlockLoop BlockLoop();
void PortableBlocks(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks);
// The chains behind TCosts: dependent operations of one kind, eight per iteration.
enum class TLatencyChain { ScalarAdd, ScalarRotate, VectorAdd, VectorLogic, VectorRotate };
inline constexpr int LatencyChains = 5;
// Each chain is timed for ShortChain and LongChain iterations.
inline constexpr uint64_t ShortChain = 32, LongChain = 512;
// The best ticks of each chain at each length, [chain][0 short, 1 long], and the costs
// they give: the difference of the two lengths per operation, over the scalar adds'.
using TChainTicks = uint64_t[LatencyChains][2];
TCosts CostsFromTicks(const TChainTicks &Ticks);

#if defined(MD5TEXT_AVX512)
void Avx512Blocks(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks);
// The time stamp counter's ticks for Iterations iterations of the chain, fenced so that
// the chain is all there is between the two readings. Needs AVX-512VL (md5_avx512.cpp, with
// the loop): no vector instruction of the measurement is built into plain x86-64 code.
uint64_t TimeChain(TLatencyChain Chain, uint64_t Iterations);
#endif

} // namespace digest::dispatch
