// Speed of the digest engine, both block loops, against OpenSSL's MD5 in the same run, and
// a count of allocations in MD5Init/MD5Update/MD5Final; the CPU, the latencies the engine
// measured and the loop it chose. Prints figures, cycles per byte and ratios; never fails
// on them.
#define OPENSSL_SUPPRESS_DEPRECATED // MD5() is deprecated in OpenSSL 3 but is the yardstick
#include "digest/md5.h"
#include "digest/md5_dispatch.h"

#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "ratio_reporter.h"

namespace {

using digest::dispatch::TPath;

std::string Bytes(std::size_t Size) {
  std::string Data(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I)
    Data[I] = static_cast<char>(I * 131 + 7);
  return Data;
}

void Ours(benchmark::State &State, TPath Path) {
  const std::string Data = Bytes(static_cast<std::size_t>(State.range(0)));
  const TPath Before = digest::dispatch::Current();
  digest::dispatch::Use(Path);
  uint8_t Out[16];
  const long Allocations = bench::Allocations();
  for (auto _ : State) {
    digest::TMD5Context Context;
    digest::MD5Init(Context);
    digest::MD5Update(Context, Data.data(), static_cast<uint32_t>(Data.size()));
    digest::MD5Final(Context, Out);
    benchmark::DoNotOptimize(Out);
  }
  State.counters["allocs"] = static_cast<double>(bench::Allocations() - Allocations);
  State.SetBytesProcessed(State.iterations() * State.range(0));
  digest::dispatch::Use(Before);
}

void OpenSSL(benchmark::State &State) {
  const std::string Data = Bytes(static_cast<std::size_t>(State.range(0)));
  unsigned char Out[16];
  for (auto _ : State) {
    MD5(reinterpret_cast<const unsigned char *>(Data.data()), Data.size(), Out);
    benchmark::DoNotOptimize(Out);
  }
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

// The yardstick: OpenSSL's one-shot MD5() and a table-driven hex loop, taking the
// text the same way MD5HexDigest does so both pay the same for the argument.
std::string OpenSSLHexDigest(std::string Text) {
  static constexpr char HexDigits[] = "0123456789ABCDEF";
  unsigned char Out[16];
  MD5(reinterpret_cast<const unsigned char *>(Text.data()), Text.size(), Out);
  std::string Hex(32, '\0');
  for (int I = 0; I < 16; ++I) {
    Hex[2 * I] = HexDigits[Out[I] >> 4];
    Hex[2 * I + 1] = HexDigits[Out[I] & 0xF];
  }
  return Hex;
}

// The window's path: the field's text arrives as a fresh string and is moved in.
// Texts are made in batches outside the timed part.
template <std::string (*HexDigest)(std::string)> void Moved(benchmark::State &State) {
  const std::string Text = Bytes(55);
  constexpr int Batch = 1000;
  std::vector<std::string> Texts(Batch);
  for (auto _ : State) {
    State.PauseTiming();
    std::fill(Texts.begin(), Texts.end(), Text);
    State.ResumeTiming();
    for (std::string &Each : Texts) {
      std::string Hex = HexDigest(std::move(Each));
      benchmark::DoNotOptimize(Hex.data());
    }
  }
  State.SetItemsProcessed(State.iterations() * Batch);
}

// A caller that keeps its text pays for the copy that the by-value argument makes.
template <std::string (*HexDigest)(std::string)> void Copied(benchmark::State &State) {
  const std::string Text = Bytes(55);
  for (auto _ : State) {
    std::string Hex = HexDigest(Text);
    benchmark::DoNotOptimize(Hex.data());
  }
  State.SetItemsProcessed(State.iterations());
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
constexpr bool CanMeasureCycles = true;

// The core's clock, measured under the same conditions as the rest of the run: a chain of
// dependent adds, one cycle each on every x86-64 core, timed like any other benchmark.
void Clock(benchmark::State &State) {
  unsigned long Value = 0;
  for (auto _ : State)
    __asm__ volatile(".rept 1000\n\tadd $1, %0\n\t.endr" : "+r"(Value));
  State.SetItemsProcessed(State.iterations() * 1000);
}

// The latency of the vector operations on the AVX-512 loop's chain (on 128-bit registers,
// as that loop uses them): a chain of 1000 of one operation per iteration. In cycles, the
// time of one over the clock's: the loop's step costs four of them.
template <int Operation> [[gnu::target("avx512f,avx512vl")]] void Latency(benchmark::State &State) {
  __m128i Value = _mm_set1_epi32(1);
  const __m128i Other = _mm_set1_epi32(3);
  for (auto _ : State) {
    if constexpr (Operation == 0)
      __asm__ volatile(".rept 1000\n\tvpaddd %1, %0, %0\n\t.endr" : "+v"(Value) : "v"(Other));
    else if constexpr (Operation == 1)
      __asm__ volatile(".rept 1000\n\tvpternlogd $0xCA, %1, %1, %0\n\t.endr"
                       : "+v"(Value)
                       : "v"(Other));
    else
      __asm__ volatile(".rept 1000\n\tvprold $7, %0, %0\n\t.endr" : "+v"(Value));
  }
  State.SetItemsProcessed(State.iterations() * 1000);
}
constexpr const char *Operations[] = {"vpaddd", "vpternlogd", "vprold"};
#else
constexpr bool CanMeasureCycles = false;
#endif

double ThreadSeconds() {
  timespec Now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return static_cast<double>(Now.tv_sec) + 1e-9 * static_cast<double>(Now.tv_nsec);
}

// Ours and OpenSSL back to back, many times over, each sample at least 1 MiB of digests
// in CPU time: the median of the pairs' ratios (OpenSSL's time / ours) moves far less with
// the load of a shared machine than a ratio of two medians taken seconds apart.
double PairedRatio(TPath Path, std::size_t Size, int Pairs) {
  const std::string Data = Bytes(Size);
  const std::size_t Calls = std::max<std::size_t>(1, (std::size_t{1} << 20) / Size);
  const auto Time = [&](bool Mine) {
    uint8_t Out[16];
    const double Start = ThreadSeconds();
    for (std::size_t Call = 0; Call < Calls; ++Call) {
      if (Mine) {
        digest::TMD5Context Context;
        digest::MD5Init(Context);
        digest::MD5Update(Context, Data.data(), static_cast<uint32_t>(Data.size()));
        digest::MD5Final(Context, Out);
      } else {
        MD5(reinterpret_cast<const unsigned char *>(Data.data()), Data.size(), Out);
      }
      benchmark::DoNotOptimize(Out);
    }
    return ThreadSeconds() - Start;
  };
  const TPath Before = digest::dispatch::Current();
  digest::dispatch::Use(Path);
  std::vector<double> Ratios;
  for (int Pair = 0; Pair < Pairs; ++Pair) {
    // Each side goes first in every other pair.
    const double First = Time(Pair % 2 == 0), Second = Time(Pair % 2 != 0);
    Ratios.push_back(Pair % 2 == 0 ? Second / First : First / Second);
  }
  digest::dispatch::Use(Before);
  std::nth_element(Ratios.begin(), Ratios.begin() + Pairs / 2, Ratios.end());
  return Ratios[static_cast<std::size_t>(Pairs / 2)];
}

// The digests alone, for where MD5HexDigest's time goes: the same call shape, an empty
// (allocation-free) text returned.
std::string OurDigestOnly(std::string Text) {
  digest::TMD5Context Context;
  digest::MD5Init(Context);
  digest::MD5Update(Context, Text.data(), static_cast<uint32_t>(Text.size()));
  uint8_t Out[16];
  digest::MD5Final(Context, Out);
  benchmark::DoNotOptimize(Out);
  return {};
}
std::string OpenSSLDigestOnly(std::string Text) {
  unsigned char Out[16];
  MD5(reinterpret_cast<const unsigned char *>(Text.data()), Text.size(), Out);
  benchmark::DoNotOptimize(Out);
  return {};
}

struct TPaired {
  double Ratio;        // median of the pairs' ratios, our time / theirs
  double Mine, Theirs; // medians of each side's time per call, in seconds
};

double Median(std::vector<double> Values) {
  std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
  return Values[Values.size() / 2];
}

// Mine against Theirs on fresh 55-byte texts taken by move, as the window hands them: each
// sample is a batch of 1000 calls, the texts made outside the timed part, the two sides
// going first in turn. Our time / theirs, so <= 1.00 means no slower.
TPaired PairedShort(std::string (*Mine)(std::string), std::string (*Theirs)(std::string)) {
  const std::string Text = Bytes(55);
  constexpr int Batch = 1000;
  std::vector<std::string> Texts(Batch);
  const auto Time = [&](std::string (*HexDigest)(std::string)) {
    std::fill(Texts.begin(), Texts.end(), Text);
    const double Start = ThreadSeconds();
    for (std::string &Each : Texts) {
      std::string Hex = HexDigest(std::move(Each));
      benchmark::DoNotOptimize(Hex.data());
    }
    return (ThreadSeconds() - Start) / Batch;
  };
  constexpr int Pairs = 401;
  std::vector<double> Ratios, MineTimes, TheirTimes;
  for (int Pair = 0; Pair < Pairs; ++Pair) {
    const bool MineFirst = Pair % 2 == 0;
    const double First = Time(MineFirst ? Mine : Theirs);
    const double Second = Time(MineFirst ? Theirs : Mine);
    MineTimes.push_back(MineFirst ? First : Second);
    TheirTimes.push_back(MineFirst ? Second : First);
    Ratios.push_back(MineTimes.back() / TheirTimes.back());
  }
  return {Median(Ratios), Median(MineTimes), Median(TheirTimes)};
}

// The CPU by its brand string and its family and model as the vendors write them (display
// family and model from CPUID leaf 1), which the figures in docs/performance.md go by.
void PrintCpu() {
#if defined(__x86_64__)
  unsigned A = 0, B = 0, C = 0, D = 0;
  char Brand[49] = {};
  if (__get_cpuid(0x80000000, &A, &B, &C, &D) && A >= 0x80000004)
    for (unsigned Leaf = 0; Leaf < 3; ++Leaf) {
      unsigned Regs[4] = {};
      __get_cpuid(0x80000002 + Leaf, &Regs[0], &Regs[1], &Regs[2], &Regs[3]);
      std::memcpy(Brand + 16 * Leaf, Regs, sizeof Regs);
    }
  if (!__get_cpuid(1, &A, &B, &C, &D))
    return;
  const unsigned BaseFamily = (A >> 8) & 0xF, BaseModel = (A >> 4) & 0xF;
  const unsigned Family = BaseFamily == 0xF ? BaseFamily + ((A >> 20) & 0xFF) : BaseFamily;
  const unsigned Model =
      BaseFamily == 0x6 || BaseFamily == 0xF ? ((A >> 16) & 0xF) << 4 | BaseModel : BaseModel;
  const char *Name = Brand;
  while (*Name == ' ')
    ++Name;
  std::printf("CPU: %s, family %u (%Xh) model %u (%Xh)%s.\n", Name, Family, Family, Model, Model,
              __builtin_cpu_supports("avx512vl") ? ", AVX-512VL" : ", no AVX-512VL");
#endif
}

// The latencies the engine measured for its choice, the two steps they give, and the loop
// chosen, with the reason.
void PrintChoice() {
  using namespace digest::dispatch;
  const TPath Chosen = Current();
  if (!Available(TPath::Avx512)) {
#if defined(__x86_64__)
    const bool CpuHasIt = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
    const bool CpuHasIt = false;
#endif
    std::printf("Block loop MD5Update chose: %s, since %s; nothing measured.\n", Name(Chosen),
                CpuHasIt ? "this build has no AVX-512VL loop" : "this CPU has no AVX-512F/VL");
    return;
  }
  const TCosts &Costs = MeasuredCosts();
  std::printf("Latencies the engine measured for its choice, in cycles (chains against scalar "
              "adds): vpaddd %.2f, vpternlogd %.2f, vprold %.2f, rol %.2f.\n",
              Costs.VectorAdd, Costs.VectorLogic, Costs.VectorRotate, Costs.ScalarRotate);
  const double Vector = VectorStep(Costs), Portable = PortableStep(Costs);
  std::printf("Step on the chain: AVX-512VL %.2f cycles (logic + 2 adds + rotate), portable "
              "%.2f (3.5 + rotate); the vector loop is chosen only when ahead by more than "
              "%.2f.\n",
              Vector, Portable, VectorMargin);
  std::printf("Block loop MD5Update chose: %s, the vector step %s by %.2f cycles.\n", Name(Chosen),
              Vector < Portable ? "shorter" : "longer or equal", std::abs(Portable - Vector));
}

constexpr int64_t KiB = 1024, MiB = 1024 * KiB;
constexpr int64_t Sizes[] = {1 * KiB, 64 * KiB, 1 * MiB, 16 * MiB, 64 * MiB};

void Register() {
  for (const TPath Path : {TPath::Portable, TPath::Avx512}) {
    if (!digest::dispatch::Available(Path))
      continue;
    auto *Each =
        benchmark::RegisterBenchmark(Path == TPath::Portable ? "Ours/portable" : "Ours/avx512",
                                     [Path](benchmark::State &State) { Ours(State, Path); });
    for (const int64_t Size : Sizes)
      Each->Arg(Size);
  }
  auto *Each = benchmark::RegisterBenchmark("OpenSSL", OpenSSL);
  for (const int64_t Size : Sizes)
    Each->Arg(Size);
  benchmark::RegisterBenchmark("HexMoved/Ours", Moved<digest::MD5HexDigest>);
  benchmark::RegisterBenchmark("HexMoved/OpenSSL", Moved<OpenSSLHexDigest>);
  benchmark::RegisterBenchmark("HexCopied/Ours", Copied<digest::MD5HexDigest>);
  benchmark::RegisterBenchmark("HexCopied/OpenSSL", Copied<OpenSSLHexDigest>);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  benchmark::RegisterBenchmark("Clock/add", Clock);
  if (digest::dispatch::Available(TPath::Avx512)) {
    benchmark::RegisterBenchmark("Latency/vpaddd", Latency<0>);
    benchmark::RegisterBenchmark("Latency/vpternlogd", Latency<1>);
    benchmark::RegisterBenchmark("Latency/vprold", Latency<2>);
  }
#endif
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  Register();
  RatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();

  const double Cycle = CanMeasureCycles ? Reporter.Time("Clock/add") : 0;
  const double Hz = Cycle > 0 ? 1 / Cycle : 0;
  if (Hz > 0)
    std::printf("\nCore clock, measured as a chain of dependent adds: %.3f GHz.\n", Hz / 1e9);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (Cycle > 0 && Reporter.Time("Latency/vpaddd") > 0) {
    std::printf("Latency of the AVX-512 loop's operations, in cycles:");
    for (const char *Operation : Operations)
      std::printf(" %s %.2f", Operation,
                  Reporter.Time(std::string("Latency/") + Operation) / Cycle);
    std::printf(" (a step is four of them)\n");
  }
#endif
#if defined(__clang__)
  std::printf("Compiler: clang %d.%d.%d.\n", __clang_major__, __clang_minor__,
              __clang_patchlevel__);
#elif defined(__GNUC__)
  std::printf("Compiler: g++ %s.\n", __VERSION__);
#endif
  PrintCpu();
  PrintChoice();
  std::printf("Bounds: 288 cycles per block (4.50 c/B) portable, 256 (4.00 c/B) AVX-512VL at "
              "one cycle a vector operation; OpenSSL's own is 304 (4.75 c/B).\n");
  std::printf("\nThroughput (CPU-time medians), ratio = OpenSSL's time / ours "
              "(>= 1.00: ours as fast or faster):\n");
  for (const int64_t Size : Sizes) {
    const std::string Arg = std::to_string(Size);
    const double Theirs = Reporter.Time(std::string("OpenSSL/") + Arg);
    if (Theirs <= 0)
      continue;
    const auto Line = [&](const char *Who, double Seconds, const char *Ratio) {
      const double PerByte = Seconds / static_cast<double>(Size);
      std::printf("  %9lld bytes %-16s %7.1f MB/s", static_cast<long long>(Size), Who,
                  1e-6 / PerByte);
      if (Hz > 0)
        std::printf("  %5.2f c/B  %4.0f c/block", PerByte * Hz, PerByte * Hz * 64);
      std::printf("%s\n", Ratio);
    };
    Line("OpenSSL", Theirs, "");
    for (const char *Path : {"portable", "avx512"}) {
      const double Mine = Reporter.Time(std::string("Ours/") + Path + "/" + Arg);
      if (Mine <= 0)
        continue;
      char Ratio[32];
      std::snprintf(Ratio, sizeof Ratio, "  ratio %.3f", Theirs / Mine);
      Line((std::string("ours, ") + Path).c_str(), Mine, Ratio);
    }
  }
  std::printf("\nPaired: OpenSSL's CPU time / ours, median over back-to-back pairs:\n");
  for (const int64_t Size : {64 * KiB, 1 * MiB, 16 * MiB}) {
    const int Pairs = Size <= MiB ? 201 : 41;
    std::printf("  %9lld bytes, %3d pairs:", static_cast<long long>(Size), Pairs);
    for (const TPath Path : {TPath::Portable, TPath::Avx512})
      if (digest::dispatch::Available(Path))
        std::printf("  %s %.3f%s", digest::dispatch::Name(Path),
                    PairedRatio(Path, static_cast<std::size_t>(Size), Pairs),
                    Path == digest::dispatch::Current() ? " (chosen)" : "");
    std::printf("\n");
  }
  const TPaired Whole = PairedShort(digest::MD5HexDigest, OpenSSLHexDigest);
  const TPaired Alone = PairedShort(OurDigestOnly, OpenSSLDigestOnly);
  std::printf("  MD5HexDigest of 55 bytes moved in, our time / OpenSSL MD5() + hex: %.3f "
              "(%.1f ns vs %.1f ns, medians)\n",
              Whole.Ratio, Whole.Mine * 1e9, Whole.Theirs * 1e9);
  std::printf("    of which the digest alone, MD5Init/MD5Update/MD5Final vs MD5(): %.3f "
              "(%.1f ns vs %.1f ns)\n",
              Alone.Ratio, Alone.Mine * 1e9, Alone.Theirs * 1e9);
  std::printf("    and the rest, hex text, result and wipe, by difference: %.1f ns vs %.1f ns\n",
              (Whole.Mine - Alone.Mine) * 1e9, (Whole.Theirs - Alone.Theirs) * 1e9);
  std::printf(
      "\nMD5HexDigest of 55 bytes against OpenSSL MD5() + hex (<= 1.00 means no slower):\n");
  for (const char *Way : {"HexMoved", "HexCopied"}) {
    const double Mine = Reporter.Time(std::string(Way) + "/Ours");
    const double Theirs = Reporter.Time(std::string(Way) + "/OpenSSL");
    if (Mine > 0 && Theirs > 0)
      std::printf("  %-9s %4.0f ns vs %4.0f ns, time ratio %.3f\n", Way, Mine * 1e9, Theirs * 1e9,
                  Mine / Theirs);
  }
  return 0;
}
