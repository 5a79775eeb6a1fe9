// A click on "get md5" with 16 MiB of text in the input, against the raw digest of the
// same bytes: what the window adds to the digest itself.
#include "digest/md5.h"
#include "platform/components/application.h"
#include "ratio_reporter.h"
#include "window/Unit1.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

using platform::Application;

namespace {

constexpr int Size = 16 << 20;

std::string Text() {
  std::string Bytes(Size, '\0');
  // The text is only lowercase letters, with no line break to cut it in a one-line field. I = 1
  // gives 7, 'h'; I = 1000 gives 7001 % 26 = 7, 'h' again. The largest sum, about 117 million,
  // fits an int.
  for (int I = 0; I < Size; ++I)
    Bytes[std::size_t(I)] = static_cast<char>('a' + (I * 7 + I / 1000) % 26);
  return Bytes;
}

// Needs main to have created Form1 and filled Edit1 before the benchmarks run.
void Click(benchmark::State &State) {
  for (auto _ : State)
    Form1->Button1->click();
  // iterations() is 64-bit, so the product is too; in 32 bits it would overflow at 128 iterations.
  State.SetBytesProcessed(State.iterations() * Size);
}

void RawDigest(benchmark::State &State) {
  // Built before the loop, so making the text is not timed.
  const std::string Bytes = Text();
  uint8_t Out[16];
  for (auto _ : State) {
    digest::TMD5Context Context;
    digest::MD5Init(Context);
    digest::MD5Update(Context, Bytes.data(), Size);
    digest::MD5Final(Context, Out);
    benchmark::DoNotOptimize(Out);
  }
  State.SetBytesProcessed(State.iterations() * Size);
}

BENCHMARK(Click)->Unit(benchmark::kMillisecond);
BENCHMARK(RawDigest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // Must come before the Qt application is constructed, which is when the platform plugin is
  // picked.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  Application.Initialize();
  Application.CreateForm(Form1);
  const std::string Bytes = Text();
  Form1->Edit1->SetText(Bytes);
  Form1->show();
  QApplication::processEvents();
  Form1->Button1->click();
  // A wrong digest ends the run before anything is timed.
  if (Form1->Edit2->Text() != digest::MD5HexDigest(Bytes)) {
    std::fprintf(stderr, "the click showed the wrong digest\n");
    return 1;
  }

  RatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  const double Click = Reporter.Time("Click"), Raw = Reporter.Time("RawDigest");
  // A benchmark filter can leave out either side; the ratio needs both.
  if (Click > 0 && Raw > 0)
    std::printf("\nClick on 16 MiB: %.1f ms, raw digest %.1f ms, ratio %.2f (<= 2.00 wanted)\n",
                Click * 1e3, Raw * 1e3, Click / Raw);
  Application.DestroyComponents();
  return 0;
}
