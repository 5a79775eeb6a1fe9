// Pastes a long text into the real window's input through the clipboard and Ctrl+V, as a
// person would, and reports what that person feels, each figure beside the one it is
// judged against, measured in the same process:
//  - a keystroke at the end of the long text until the field has repainted, against the
//    same keystroke with 1 KiB in the input (medians, typing and Backspace alternately);
//  - the paste and a click on "get md5" until both fields have repainted, against
//    reading the same clipboard and digesting its UTF-8 bytes without the window;
//  - the growth of the peak RSS over the paste, keystrokes and digest, per pasted byte;
//  - the digest shown, against one taken independently (OpenSSL) of the same bytes;
//  - the CPU the idle window uses with the focused input holding the text;
//  - with one word of the same size pasted instead (hex digits: a dump, a blob), Ctrl+Left
//    from its end, Ctrl+Right from its start, Ctrl+Backspace at its end and a double
//    click in its middle, each until painted, against the same in a word of 1 KiB, and
//    the growth of the peak RSS over them per pasted byte.
// One size per process, so the peak memory is that paste's.
//
// Usage: paste_bench MEBIBYTES [IDLE-SECONDS]
#include "digest/md5.h"
#include "keys.h"
#include "oracle.h"
#include "platform/components/application.h"
#include "resident.h"
#include "window/Unit1.h"
#include "words.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using platform::Application;

namespace {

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

// The peak RSS, set back to the RSS now: what follows is measured from here.
void ResetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakSinceResetBytes() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.rfind("VmHWM:", 0) == 0)
      return std::atof(Line.c_str() + 6) * 1024.0;
  return 0;
}

double CpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

double PeakRssBytes() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return double(Usage.ru_maxrss) * 1024.0;
}

double Seconds(const QElapsedTimer &Clock) {
  return double(Clock.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// Keystrokes at the end of the input, each until painted: an "x" typed and taken back
// with Backspace, Pairs times, so that the text is as it was.
double KeystrokeSeconds(QWidget *Input, int Pairs) {
  std::vector<double> Times;
  QElapsedTimer Clock;
  for (int I = 0; I < Pairs; ++I) {
    Clock.start();
    Key(Input, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    Times.push_back(Seconds(Clock));
    Clock.start();
    Key(Input, Qt::Key_Backspace, Qt::NoModifier);
    Times.push_back(Seconds(Clock));
  }
  return Median(Times);
}

// A double click at the middle of the input, as the window system sends it, until painted.
void DoubleClick(QWidget *Target) {
  static ulong Time = 1000;
  Time += 10000; // far from the last gesture: never a triple click
  const QPointF At(Target->width() / 2, Target->height() / 2);
  const auto Send = [&](QEvent::Type Type, Qt::MouseButtons Buttons) {
    QMouseEvent Event(Type, At, Target->mapToGlobal(At), Qt::LeftButton, Buttons, {});
    Event.setTimestamp(Time++);
    QApplication::sendEvent(Target, &Event);
  };
  Send(QEvent::MouseButtonPress, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Qt::NoButton);
  Send(QEvent::MouseButtonPress, Qt::LeftButton);
  Send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Qt::NoButton);
  Target->repaint();
}

// The word moves in the input's text, each until painted: medians of Times, of the time
// that passed and of the CPU time the process used, which other work on a busy machine
// disturbs less.
struct TWordTime {
  double Wall, Cpu;
};
constexpr const char *WordMoves[] = {"Ctrl+Left from the end:", "Ctrl+Right from the start:",
                                     "Ctrl+Backspace at the end:", "double click in the middle:"};
std::array<TWordTime, 4> WordSeconds(platform::TEdit *Input, int Times) {
  const qsizetype Size = Input->length();
  std::array<std::vector<double>, 4> Wall, Cpu;
  QElapsedTimer Clock;
  const auto Timed = [&](int Move, auto Action) {
    const double CpuStart = CpuSeconds();
    Clock.start();
    Action();
    Wall[Move].push_back(Seconds(Clock));
    Cpu[Move].push_back(CpuSeconds() - CpuStart);
  };
  for (int I = 0; I < Times; ++I) {
    Key(Input, Qt::Key_End, Qt::NoModifier);
    Timed(0, [&] { Key(Input, Qt::Key_Left, Qt::ControlModifier); });
    Key(Input, Qt::Key_Home, Qt::NoModifier);
    Timed(1, [&] { Key(Input, Qt::Key_Right, Qt::ControlModifier); });
    Key(Input, Qt::Key_End, Qt::NoModifier);
    Timed(2, [&] { Key(Input, Qt::Key_Backspace, Qt::ControlModifier); });
    Key(Input, Qt::Key_Z, Qt::ControlModifier); // the word back, for the next
    Input->setCursorPosition(Size / 2);
    Input->repaint();
    Timed(3, [&] { DoubleClick(Input); });
  }
  std::array<TWordTime, 4> Medians;
  for (int Move = 0; Move < 4; ++Move)
    Medians[Move] = {Median(Wall[Move]), Median(Cpu[Move])};
  return Medians;
}

// Ctrl+V with Chars on the clipboard, until the input has painted it.
double Paste(QWidget *Input, const QString &Chars) {
  QApplication::clipboard()->setText(Chars);
  QApplication::processEvents();
  QElapsedTimer Clock;
  Clock.start();
  Key(Input, Qt::Key_V, Qt::ControlModifier);
  return Seconds(Clock);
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
  platform::TEdit *Input = Form1->Edit1;
  Input->setFocus();
  QApplication::processEvents();

  // The short text first: what a keystroke costs where the text costs nothing.
  Paste(Input, Words(1024));
  const double ShortKey = KeystrokeSeconds(Input, 8);
  Input->clear();
  QApplication::processEvents();

  const QString Long = Words(Size);
  const double RssBefore = RssBytes();
  const double PasteTime = Paste(Input, Long);
  if (Input->text().size() != Size) {
    std::fprintf(stderr, "the input holds %lld characters, not %lld\n",
                 static_cast<long long>(Input->text().size()), static_cast<long long>(Size));
    return 1;
  }
  const int Shown = Ink(Input);
  const double LongKey = KeystrokeSeconds(Input, 8);
  Clock.start();
  Form1->Button1->click();
  Form1->Edit2->repaint();
  const double DigestTime = Seconds(Clock);
  const double PeakGrowth = PeakRssBytes() - RssBefore;
  const std::string Digest = Form1->Edit2->text().toStdString();

  // The same clipboard read and digested without the window, best of three.
  std::vector<double> Reads;
  std::string ReadDigest;
  for (int I = 0; I < 3; ++I) {
    Clock.start();
    const QByteArray Bytes = QApplication::clipboard()->text().toUtf8();
    ReadDigest = digest::MD5HexDigest(std::string(Bytes.constData(), std::size_t(Bytes.size())));
    Reads.push_back(Seconds(Clock));
  }
  const double ReadTime = *std::min_element(Reads.begin(), Reads.end());
  const QByteArray Utf8 = Long.toUtf8();
  const std::string Expected = oracle::MD5Hex({Utf8.constData(), std::size_t(Utf8.size())});

  // One word instead of words: the word moves, against the same in a word of 1 KiB.
  Input->clear();
  Paste(Input, HexDigits(1024));
  const auto ShortWord = WordSeconds(Input, 5);
  Input->clear();
  const QString Word = HexDigits(Size);
  Paste(Input, Word);
  QApplication::processEvents();
  const bool WordIn = Input->length() == Size;
  ResetPeakRss();
  const double WordRssBefore = RssBytes();
  const auto LongWord = WordSeconds(Input, 3);
  const double WordPeakGrowth = PeakSinceResetBytes() - WordRssBefore;
  const bool WordKept = Input->text() == Word;

  // Idle with the focused input holding the text: only the cursor blinks.
  QApplication::processEvents();
  const bool Focused = Input->hasFocus();
  const double CpuStart = CpuSeconds();
  Clock.restart();
  QTimer::singleShot(IdleMs, qApp, &QApplication::quit);
  QApplication::exec();
  const double IdleShare = (CpuSeconds() - CpuStart) / Seconds(Clock);

  const double PastedBytes = double(Utf8.size());
  std::printf("paste %s MiB (%lld characters, one line), Ctrl+V until painted: %.3f s, shown %s "
              "(%d pixels of ink)\n",
              argv[1], static_cast<long long>(Size), PasteTime, Shown > 0 ? "yes" : "NO", Shown);
  std::printf("  keystroke at the end until painted: %.4f s, with 1 KiB %.4f s: ratio %.1f "
              "(goal at most 3)\n",
              LongKey, ShortKey, LongKey / ShortKey);
  std::printf("  paste + get md5: %.3f s, reading the clipboard and digesting it %.3f s: "
              "ratio %.1f (goal at most 3)\n",
              PasteTime + DigestTime, ReadTime, (PasteTime + DigestTime) / ReadTime);
  std::printf("  peak RSS: +%.0f MiB over %.0f MiB before the paste, %.1f bytes per pasted byte "
              "(goal at most 8)\n",
              PeakGrowth / (1 << 20), RssBefore / (1 << 20), PeakGrowth / PastedBytes);
  std::printf("  digest: %s (shown %s, read from the clipboard %s, OpenSSL %s)\n",
              Digest == Expected && ReadDigest == Expected ? "right" : "WRONG", Digest.c_str(),
              ReadDigest.c_str(), Expected.c_str());
  std::printf("  idle CPU: %.1f%% of a core over %.1f s, input focused: %s (goal under 2%%)\n",
              IdleShare * 100, IdleMs / 1000.0, Focused ? "yes" : "NO");
  std::printf("  one word of %s MiB (hex digits), each until painted, against a word of 1 KiB "
              "(goal at most 3x or 100 ms):%s\n",
              argv[1], WordIn && WordKept ? "" : " the word was NOT kept");
  for (int Move = 0; Move < 4; ++Move) {
    const TWordTime Long = LongWord[Move], Short = ShortWord[Move];
    std::printf("    %-28s %.4f s (CPU %.4f s), with 1 KiB %.4f s (CPU %.4f s): ratio %.1f, "
                "goal %s\n",
                WordMoves[Move], Long.Wall, Long.Cpu, Short.Wall, Short.Cpu, Long.Wall / Short.Wall,
                Long.Wall <= std::max(3 * Short.Wall, 0.1) ? "met" : "NOT met");
  }
  std::printf("    peak RSS over them: +%.0f MiB, %.2f bytes per pasted byte (goal at most 1)\n",
              WordPeakGrowth / (1 << 20), WordPeakGrowth / double(Size));
  std::fflush(stdout);
  // The text's pages would take long to give back one by one.
  std::_Exit(Digest == Expected ? 0 : 1);
}
