// Speed of the digest engine against OpenSSL's MD5 in the same run, and a count of
// allocations in MD5Init/MD5Update/MD5Final. Prints figures and ratios; never fails on them.
#define OPENSSL_SUPPRESS_DEPRECATED // MD5() is deprecated in OpenSSL 3 but is the yardstick
#include "digest/md5.h"

#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "ratio_reporter.h"

namespace {

std::string Bytes(std::size_t Size) {
  std::string Data(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I)
    Data[I] = static_cast<char>(I * 131 + 7);
  return Data;
}

void Ours(benchmark::State &State) {
  const std::string Data = Bytes(static_cast<std::size_t>(State.range(0)));
  uint8_t Out[16];
  const long Before = bench::Allocations();
  for (auto _ : State) {
    digest::TMD5Context Context;
    digest::MD5Init(Context);
    digest::MD5Update(Context, Data.data(), static_cast<uint32_t>(Data.size()));
    digest::MD5Final(Context, Out);
    benchmark::DoNotOptimize(Out);
  }
  State.counters["allocs"] = static_cast<double>(bench::Allocations() - Before);
  State.SetBytesProcessed(State.iterations() * State.range(0));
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

constexpr int64_t KiB = 1024, MiB = 1024 * KiB;
BENCHMARK(Ours)->Arg(1 * KiB)->Arg(64 * KiB)->Arg(1 * MiB)->Arg(16 * MiB)->Arg(64 * MiB);
BENCHMARK(OpenSSL)->Arg(1 * KiB)->Arg(64 * KiB)->Arg(1 * MiB)->Arg(16 * MiB)->Arg(64 * MiB);
BENCHMARK(Moved<digest::MD5HexDigest>)->Name("HexMoved/Ours");
BENCHMARK(Moved<OpenSSLHexDigest>)->Name("HexMoved/OpenSSL");
BENCHMARK(Copied<digest::MD5HexDigest>)->Name("HexCopied/Ours");
BENCHMARK(Copied<OpenSSLHexDigest>)->Name("HexCopied/OpenSSL");

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();

  std::printf("\nThroughput, ours against OpenSSL (>= 1.00 means ours is as fast or faster):\n");
  for (const char *Size : {"1024", "65536", "1048576", "16777216", "67108864"}) {
    const double Mine = Reporter.Time(std::string("Ours/") + Size);
    const double Theirs = Reporter.Time(std::string("OpenSSL/") + Size);
    if (Mine > 0 && Theirs > 0)
      std::printf("  %9s bytes: %7.1f MB/s vs %7.1f MB/s, ratio %.2f\n", Size,
                  std::stod(Size) / Mine / 1e6, std::stod(Size) / Theirs / 1e6, Theirs / Mine);
  }
  std::printf(
      "\nMD5HexDigest of 55 bytes against OpenSSL MD5() + hex (<= 1.00 means no slower):\n");
  for (const char *Way : {"HexMoved", "HexCopied"}) {
    const double Mine = Reporter.Time(std::string(Way) + "/Ours");
    const double Theirs = Reporter.Time(std::string(Way) + "/OpenSSL");
    if (Mine > 0 && Theirs > 0)
      std::printf("  %-9s %4.0f ns vs %4.0f ns, time ratio %.2f\n", Way, Mine * 1e9, Theirs * 1e9,
                  Mine / Theirs);
  }
  return 0;
}
