// A click on "get md5" with 16 MiB of text in the input, against the raw digest of the
// same bytes: what the window adds to the digest itself.
#include "digest/md5.h"
#include "window/Unit1.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

using platform::Application;

namespace {

constexpr int Size = 16 << 20;

std::string Text() {
  std::string Bytes(Size, '\0');
  for (int I = 0; I < Size; ++I)
    Bytes[std::size_t(I)] = static_cast<char>('a' + (I * 7 + I / 1000) % 26);
  return Bytes;
}

void Click(benchmark::State &State) {
  for (auto _ : State)
    Form1->Button1->click();
  State.SetBytesProcessed(State.iterations() * Size);
}

void RawDigest(benchmark::State &State) {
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

class BestTimes : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run &R : Runs)
      if (R.run_type == Run::RT_Iteration && !R.error_occurred) {
        const double Seconds = R.real_accumulated_time / double(R.iterations);
        double &Best = (R.run_name.function_name == "Click") ? Click : Raw;
        Best = Best == 0 ? Seconds : std::min(Best, Seconds);
      }
  }
  double Click = 0, Raw = 0;
};

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  Application.Initialize();
  Application.CreateForm(Form1);
  const std::string Bytes = Text();
  Form1->Edit1->SetText(Bytes);
  Form1->show();
  QApplication::processEvents();
  Form1->Button1->click();
  if (Form1->Edit2->Text() != digest::MD5HexDigest(Bytes)) {
    std::fprintf(stderr, "the click showed the wrong digest\n");
    return 1;
  }

  BestTimes Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  if (Reporter.Click > 0 && Reporter.Raw > 0)
    std::printf("\nClick on 16 MiB: %.1f ms, raw digest %.1f ms, ratio %.2f (<= 2.00 wanted)\n",
                Reporter.Click * 1e3, Reporter.Raw * 1e3, Reporter.Click / Reporter.Raw);
  Application.DestroyComponents();
  return 0;
}
