// What a screen reader's questions cost in the input holding 16 MiB of words: the word
// and the character at the cursor, the attribute run, each against the same question in
// a field holding 1 KiB, and the word against Qt's default answer (which copies the whole
// text first). A question should cost what it asks for, not the text's length.
#include "platform/components/application.h"
#include "ratio_reporter.h"
#include "window/Unit1.h"
#include "words.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>

#include <cstdio>

using platform::Application;

namespace {

// The input's text interface, holding Size characters, asked about its middle.
QAccessibleTextInterface *Reader(qsizetype Size) {
  Form1->Edit1->setText(Words(Size));
  return QAccessible::queryAccessibleInterface(Form1->Edit1)->textInterface();
}

void Word(benchmark::State &State) {
  QAccessibleTextInterface *Text = Reader(State.range(0));
  const int Middle = int(State.range(0) / 2);
  int Start = 0, End = 0;
  for (auto _ : State)
    benchmark::DoNotOptimize(Text->textAtOffset(Middle, QAccessible::WordBoundary, &Start, &End));
}

void Character(benchmark::State &State) {
  QAccessibleTextInterface *Text = Reader(State.range(0));
  const int Middle = int(State.range(0) / 2);
  int Start = 0, End = 0;
  for (auto _ : State)
    benchmark::DoNotOptimize(Text->textAtOffset(Middle, QAccessible::CharBoundary, &Start, &End));
}

void AttributeRun(benchmark::State &State) {
  QAccessibleTextInterface *Text = Reader(State.range(0));
  const int Middle = int(State.range(0) / 2);
  int Start = 0, End = 0;
  for (auto _ : State)
    benchmark::DoNotOptimize(Text->attributes(Middle, &Start, &End));
}

// Qt's own answer, which the field's replaces.
void QtDefaultWord(benchmark::State &State) {
  QAccessibleTextInterface *Text = Reader(State.range(0));
  const int Middle = int(State.range(0) / 2);
  int Start = 0, End = 0;
  for (auto _ : State)
    benchmark::DoNotOptimize(Text->QAccessibleTextInterface::textAtOffset(
        Middle, QAccessible::WordBoundary, &Start, &End));
}

constexpr int Short = 1 << 10, Long = 16 << 20;
BENCHMARK(Word)->Arg(Short)->Arg(Long)->Unit(benchmark::kMicrosecond);
BENCHMARK(Character)->Arg(Short)->Arg(Long)->Unit(benchmark::kMicrosecond);
BENCHMARK(AttributeRun)->Arg(Short)->Arg(Long)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtDefaultWord)->Arg(Long)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  Application.Initialize();
  Application.CreateForm(Form1);
  Form1->show();
  QApplication::processEvents();

  RatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  const auto Ratio = [&](const char *Name) {
    const double Small = Reporter.Time(std::string(Name) + "/1024"),
                 Big = Reporter.Time(std::string(Name) + "/16777216");
    if (Small > 0 && Big > 0)
      std::printf("%-13s 16 MiB %8.2f us, 1 KiB %8.2f us, ratio %.2f (<= 2.00 wanted)\n", Name,
                  Big * 1e6, Small * 1e6, Big / Small);
  };
  std::printf("\n");
  Ratio("Word");
  Ratio("Character");
  Ratio("AttributeRun");
  const double Ours = Reporter.Time("Word/16777216"), Qt = Reporter.Time("QtDefaultWord/16777216");
  if (Ours > 0 && Qt > 0)
    std::printf("Word at 16 MiB: the field %.2f us, Qt's default answer %.1f ms (%.0fx)\n",
                Ours * 1e6, Qt * 1e3, Qt / Ours);
  Application.DestroyComponents();
  return 0;
}
