// Pastes a long text into the real window's input through the clipboard and Ctrl+V, as a
// person would, and reports what that person feels: the time until the field has
// painted it, the peak memory, one keystroke after it, and the CPU the idle window
// uses with the focused input holding the text. One size per process, so the peak
// memory is that paste's.
//
// Usage: paste_bench MEBIBYTES [IDLE-SECONDS]
#include "platform/components/application.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using platform::Application;

namespace {

// Words of varied length separated by spaces: text a person might paste.
QString Text(qsizetype Size) {
  static const char *const Words[] = {"lorem", "ipsum",       "dolor",      "sit",
                                      "amet",  "consectetur", "adipiscing", "elit",
                                      "sed",   "do",          "eiusmod",    "tempor"};
  QString Chars;
  Chars.reserve(Size);
  for (unsigned I = 0; Chars.size() < Size; I = I * 1103515245u + 12345u) {
    Chars += QLatin1String(Words[(I >> 16) % 12]);
    Chars += QLatin1Char(' ');
  }
  Chars.truncate(Size);
  return Chars;
}

// How many pixels of the input's text area differ from its commonest colour (its
// background): 0 when the field looks empty.
int Ink(QWidget *Field) {
  const QImage Image = Field->grab(Field->rect().adjusted(3, 3, -3, -3)).toImage();
  QHash<QRgb, int> Counts;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      ++Counts[Image.pixel(X, Y)];
  int Commonest = 0;
  for (const int Count : Counts)
    Commonest = std::max(Commonest, Count);
  return Image.width() * Image.height() - Commonest;
}

double CpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

double PeakRssMiB() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return double(Usage.ru_maxrss) / 1024.0;
}

// Sends a key press and release to the input, and waits for the field to be painted.
void Key(QWidget *Target, int Key, Qt::KeyboardModifiers Modifiers, const QString &Chars = {}) {
  QKeyEvent Press(QEvent::KeyPress, Key, Modifiers, Chars);
  QApplication::sendEvent(Target, &Press);
  QKeyEvent Release(QEvent::KeyRelease, Key, Modifiers, Chars);
  QApplication::sendEvent(Target, &Release);
  Target->repaint();
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MEBIBYTES [IDLE-SECONDS]\n", argv[0]);
    return 2;
  }
  const qsizetype Size = qsizetype(std::atof(argv[1]) * (1 << 20));
  const int IdleMs = argc > 2 ? int(std::atof(argv[2]) * 1000) : 5000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  Application.Initialize();
  Application.CreateForm(Form1);
  Form1->show();
  Form1->activateWindow();
  QElapsedTimer Clock;
  for (Clock.start(); !Form1->isActiveWindow() && Clock.elapsed() < 5000;)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  Form1->Edit1->setFocus();
  QApplication::processEvents();

  QApplication::clipboard()->setText(Text(Size));
  QApplication::processEvents();
  const double RssBefore = PeakRssMiB();

  Clock.restart();
  Key(Form1->Edit1, Qt::Key_V, Qt::ControlModifier);
  const double PasteSeconds = double(Clock.nsecsElapsed()) / 1e9;
  if (Form1->Edit1->text().size() != Size) {
    std::fprintf(stderr, "the input holds %lld characters, not %lld\n",
                 static_cast<long long>(Form1->Edit1->text().size()), static_cast<long long>(Size));
    return 1;
  }

  const int Shown = Ink(Form1->Edit1);

  Clock.restart();
  Key(Form1->Edit1, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  const double KeySeconds = double(Clock.nsecsElapsed()) / 1e9;

  // Idle with the focused input holding the text: only the cursor blinks.
  QApplication::processEvents();
  const bool Focused = Form1->Edit1->hasFocus();
  const double CpuStart = CpuSeconds();
  Clock.restart();
  QTimer::singleShot(IdleMs, qApp, &QApplication::quit);
  QApplication::exec();
  const double IdleShare = (CpuSeconds() - CpuStart) / (double(Clock.nsecsElapsed()) / 1e9);

  std::printf("paste %s MiB (%lld characters, one line): paste %.3f s, keystroke after %.3f s, "
              "idle CPU %.1f%% of a core over %.1f s (input focused: %s), "
              "peak RSS %.0f MiB (%.0f MiB before the paste), shown %s (%d pixels of ink)\n",
              argv[1], static_cast<long long>(Size), PasteSeconds, KeySeconds, IdleShare * 100,
              IdleMs / 1000.0, Focused ? "yes" : "no", PeakRssMiB(), RssBefore,
              Shown > 0 ? "yes" : "NO", Shown);
  std::fflush(stdout);
  // The text's pages would take long to give back one by one.
  std::_Exit(0);
}
