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
//    the growth of the peak RSS over them per pasted byte;
//  - a line of the same size offered by another program (xclip, where the window system
//    is X and xclip is there; else this process's own clipboard), with and without a
//    trailing line break: Ctrl+V and at once a click on "get md5", until both fields have
//    repainted, against a bare Qt program's work on the same clipboard (its text read,
//    cut at the first line break without a copy, converted, digested), alternately, with
//    the peak RSS of each per pasted byte (over the paste, the digest and a keystroke after
//    them), and the time of that keystroke.
// One size per process, so the peak memory is that paste's.
//
// Usage: paste_bench MEBIBYTES [IDLE-SECONDS]
// For the paste from another program: xvfb-run -a env QT_QPA_PLATFORM=xcb paste_bench ...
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
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <malloc.h>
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

// Where a text's first line ends (CR, LF, U+2028, U+2029), as a program that keeps one
// line cuts it, at its fastest: a block at a time, in vector instructions.
qsizetype FirstBreak(QStringView Text) {
  const auto IsBreak = [](char16_t C) {
    return (C == u'\r') | (C == u'\n') | ((C | 1) == QChar::ParagraphSeparator);
  };
  const char16_t *Chars = Text.utf16();
  qsizetype At = 0;
  for (; At + 64 <= Text.size(); At += 64) {
    uint16_t Breaks = 0;
    for (qsizetype I = 0; I < 64; ++I)
      Breaks |= uint16_t(IsBreak(Chars[At + I]));
    if (Breaks != 0)
      break;
  }
  while (At < Text.size() && !IsBreak(Chars[At]))
    ++At;
  return At;
}

// The clipboard's text, offered by another program where the window system is X and
// xclip is installed (as a paste from a terminal or an editor arrives), else by this one.
class TOffer {
public:
  TOffer() {
    const QString Xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !Xclip.isEmpty())
      Server.setProgram(Xclip);
  }
  ~TOffer() { Stop(); }
  const char *From() const { return Server.program().isEmpty() ? "this process" : "xclip"; }
  // Offers Chars and waits until this process reads them from the clipboard.
  bool Put(const QString &Chars) {
    if (Server.program().isEmpty()) {
      QApplication::clipboard()->setText(Chars);
      QApplication::processEvents();
      return true;
    }
    Stop();
    File.open();
    File.resize(0);
    File.write(Chars.toUtf8());
    File.flush();
    Server.setArguments({QStringLiteral("-quiet"), QStringLiteral("-selection"),
                         QStringLiteral("clipboard"), QStringLiteral("-i"), File.fileName()});
    Server.start();
    Server.closeWriteChannel();
    for (int I = 0; I < 200; ++I) {
      QThread::msleep(100);
      QApplication::processEvents();
      if (QApplication::clipboard()->text().size() == Chars.size())
        return true;
    }
    return false;
  }

private:
  void Stop() {
    if (Server.state() != QProcess::NotRunning) {
      Server.kill();
      Server.waitForFinished();
    }
  }
  QProcess Server;
  QTemporaryFile File;
};

std::string HexDigest(QByteArrayView Bytes) {
  digest::TMD5Context Context;
  digest::MD5Init(Context);
  digest::MD5Update(Context, Bytes.data(), uint32_t(Bytes.size()));
  uint8_t Digest[16];
  digest::MD5Final(Context, Digest);
  return oracle::UpperHex(std::to_array(Digest));
}

// What one side of a paste's comparison took, until painted where something is painted,
// its peak RSS over what the process held before, and the digest it came to.
struct TPasteCost {
  double Seconds = 0, Peak = 0;
  std::string Digest;
  double KeySeconds = 0; // a keystroke after the paste, at its end
};

// A bare Qt program's work on the clipboard: its text read, its first line taken as a
// view, converted to the locale's bytes (UTF-8 here: toUtf8, Qt's fast path, where Qt 6.4's
// toLocal8Bit holds a second array for a moment) and digested.
TPasteCost ReadAndDigest() {
  ResetPeakRss();
  const double Before = RssBytes();
  TPasteCost Cost;
  QElapsedTimer Clock;
  Clock.start();
  {
    const QString Text = QApplication::clipboard()->text();
    const QByteArray Bytes = QStringView(Text).first(FirstBreak(Text)).toUtf8();
    Cost.Digest = HexDigest(Bytes);
    Cost.Seconds = Seconds(Clock); // before the texts are given back
  }
  Cost.Peak = PeakSinceResetBytes() - Before;
  return Cost;
}

// Ctrl+V into the empty input and at once a click on "get md5", until both have painted.
TPasteCost PasteAndDigest() {
  Form1->Edit1->setText({});
  Form1->Edit2->setText({});
  QApplication::processEvents();
  ResetPeakRss();
  const double Before = RssBytes();
  TPasteCost Cost;
  QElapsedTimer Clock;
  Clock.start();
  Key(Form1->Edit1, Qt::Key_V, Qt::ControlModifier);
  // From another program the text comes while the event loop goes on.
  while (Form1->Edit1->IsPasting())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Form1->Button1->click();
  Form1->Edit2->repaint();
  Cost.Seconds = Seconds(Clock);
  // The first keystroke after it, where the gap opens in a text just pasted.
  Clock.start();
  Key(Form1->Edit1, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  Cost.KeySeconds = Seconds(Clock);
  Cost.Peak = PeakSinceResetBytes() - Before;
  Key(Form1->Edit1, Qt::Key_Backspace, Qt::NoModifier);
  Cost.Digest = Form1->Edit2->text().toStdString();
  return Cost;
}

// Both, alternately, Runs times each, for Line offered with Ending after it: medians, and
// the best times (the transfer from another program varies with what else runs).
struct TPasteComparison {
  TPasteCost Ours, Bare;
  double OursBest = 0, BareBest = 0;
  bool Offered = false, Right = true;
};
TPasteComparison ComparePaste(TOffer &Offer, const QString &Line, const QString &Ending,
                              const std::string &Expected, int Runs) {
  TPasteComparison Result;
  Result.Offered = Offer.Put(Line + Ending);
  if (!Result.Offered)
    return Result;
  std::vector<double> OursTime, OursPeak, OursKey, BareTime, BarePeak;
  // Each goes first in turn, after a pause: the program serving the clipboard may still be
  // finishing the last transfer, which would slow whichever came second.
  const auto Settled = [](auto Measure) {
    QApplication::processEvents();
    QThread::msleep(100);
    QApplication::processEvents();
    return Measure();
  };
  for (int I = 0; I < Runs; ++I) {
    TPasteCost Bare, Ours;
    if (I % 2 == 0) {
      Bare = Settled(ReadAndDigest);
      Ours = Settled(PasteAndDigest);
    } else {
      Ours = Settled(PasteAndDigest);
      Bare = Settled(ReadAndDigest);
    }
    Result.Right = Result.Right && Bare.Digest == Expected && Ours.Digest == Expected &&
                   Form1->Edit1->length() == Line.size();
    BareTime.push_back(Bare.Seconds);
    BarePeak.push_back(Bare.Peak);
    OursTime.push_back(Ours.Seconds);
    OursPeak.push_back(Ours.Peak);
    OursKey.push_back(Ours.KeySeconds);
  }
  Result.Ours = {Median(OursTime), Median(OursPeak), {}, Median(OursKey)};
  Result.Bare = {Median(BareTime), Median(BarePeak), {}};
  Result.OursBest = *std::min_element(OursTime.begin(), OursTime.end());
  Result.BareBest = *std::min_element(BareTime.begin(), BareTime.end());
  return Result;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MEBIBYTES [IDLE-SECONDS]\n", argv[0]);
    return 2;
  }
  const qsizetype Size = qsizetype(std::atof(argv[1]) * (1 << 20));
  const int IdleMs = argc > 2 ? int(std::atof(argv[2]) * 1000) : 5000;
  // Every large array from fresh pages, given back when freed: a peak measured from here
  // is what the work needs, not what memory an earlier step left free in the heap spares it.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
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
    const TPasteCost Read = ReadAndDigest();
    ReadDigest = Read.Digest;
    Reads.push_back(Read.Seconds);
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

  // The line offered by another program, with a trailing line break and without.
  TOffer Offer;
  const TPasteComparison Compared[] = {ComparePaste(Offer, Long, QStringLiteral("\n"), Expected, 5),
                                       ComparePaste(Offer, Long, {}, Expected, 5)};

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
  std::printf(
      "  a line of %s MiB from %s, Ctrl+V and get md5 until painted, against a bare Qt "
      "program reading the same clipboard, cutting its first line, converting and "
      "digesting it (medians of 5, each first in turn, and the best times; time ratio must be "
      "at most 1.3, goal 1.1; peak RSS per pasted byte at most 4.0, goal the bare "
      "program's + 0.3):\n",
      argv[1], Offer.From());
  bool PastesRight = true;
  const char *const Cases[] = {"with a trailing line break:", "without a line break:"};
  for (int I = 0; I < 2; ++I) {
    const char *Case = Cases[I];
    const TPasteComparison &C = Compared[I];
    PastesRight = PastesRight && C.Offered && C.Right;
    if (!C.Offered) {
      std::printf("    %-28s NOT offered: the clipboard never held the text\n", Case);
      continue;
    }
    const double Ours = C.Ours.Peak / PastedBytes, Bare = C.Bare.Peak / PastedBytes;
    std::printf("    %-28s %.3f s against %.3f s: ratio %.2f (best %.3f s against %.3f s: %.2f); "
                "peak RSS %.2f against %.2f bytes per pasted byte (%+.2f); digest %s; a "
                "keystroke after it %.4f s\n",
                Case, C.Ours.Seconds, C.Bare.Seconds, C.Ours.Seconds / C.Bare.Seconds, C.OursBest,
                C.BareBest, C.OursBest / C.BareBest, Ours, Bare, Ours - Bare,
                C.Right ? "right" : "WRONG", C.Ours.KeySeconds);
  }
  std::fflush(stdout);
  // The text's pages would take long to give back one by one.
  std::_Exit(Digest == Expected && PastesRight ? 0 : 1);
}
