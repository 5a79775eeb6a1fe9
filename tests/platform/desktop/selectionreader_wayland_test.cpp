// The Wayland transport's pipe reader, with the test as the owner at the pipe's other end:
// chunks as they come, the end of the text at the pipe's end, the stall limit, and a
// context that goes first.
#include "platform/desktop/selectionreader_wayland_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <thread>

using namespace platform;
using namespace platform::detail;
using namespace Qt::StringLiterals;
using TEnd = TSelectionText::TEnd;
using TEncoding = TSelectionTransfer::TEncoding;

namespace {

// A pipe whose read end goes to ReadPipe; the test writes the owner's end.
struct TPipe {
  int Read = -1, Write = -1;
  TPipe() {
    int Fds[2];
    EXPECT_EQ(pipe2(Fds, O_CLOEXEC), 0);
    Read = Fds[0];
    Write = Fds[1];
    EXPECT_EQ(fcntl(Read, F_SETFL, O_NONBLOCK), 0);
  }
  ~TPipe() {
    if (Write >= 0)
      close(Write);
  }
  TPipe(const TPipe &) = delete;
  TPipe &operator=(const TPipe &) = delete;
  void Send(QByteArrayView Bytes) const {
    ASSERT_EQ(write(Write, Bytes.data(), Bytes.size()), Bytes.size());
  }
  void End() {
    close(Write);
    Write = -1;
  }
  // Whether the reader has closed its end (the writer's end then shows an error).
  bool ReaderGone() const {
    pollfd Fd{Write, 0, 0};
    return poll(&Fd, 1, 0) == 1 && (Fd.revents & POLLERR) != 0;
  }
};

// Runs the event loop until Done or Limit ms; the read's end, if it came.
std::optional<TSelectionText> RunUntilDone(std::optional<TSelectionText> &Result, int Limit) {
  QElapsedTimer Clock;
  Clock.start();
  while (!Result && Clock.elapsed() < Limit)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return Result;
}

TEST(SelectionReaderWayland, ReadsChunksAsTheyComeUntilThePipesEnd) {
  const struct {
    TEncoding Encoding;
    std::vector<QByteArray> Chunks;
    QString Text;
  } Cases[] = {
      {TEncoding::Utf8, {"h\xc3", "\xa9llo ", "\xe2\x82", "\xac"}, u"h\u00e9llo \u20ac"_s},
      {TEncoding::Utf8, {}, u""_s},
      {TEncoding::Latin1, {"caf\xe9"}, u"caf\u00e9"_s},
  };
  for (const auto &Case : Cases) {
    TPipe Pipe;
    QObject Context;
    std::optional<TSelectionText> Result;
    ReadPipe(Pipe.Read, Case.Encoding, &Context, [&](TSelectionText Read) { Result = Read; });
    for (const QByteArray &Chunk : Case.Chunks) {
      Pipe.Send(Chunk);
      // Each chunk read before the next comes: nothing ends the read but the pipe's end.
      RunUntilDone(Result, 30);
      ASSERT_FALSE(Result) << "ended before the pipe's end";
    }
    Pipe.End();
    ASSERT_TRUE(RunUntilDone(Result, 2000));
    EXPECT_EQ(Result->End, TEnd::Text);
    EXPECT_EQ(Result->Text, Case.Text);
  }
}

// More than the pipe holds, written by another thread as fast as the pipe takes it.
TEST(SelectionReaderWayland, ReadsALongTextWhole) {
  TPipe Pipe;
  QObject Context;
  std::optional<TSelectionText> Result;
  ReadPipe(Pipe.Read, TEncoding::Utf8, &Context, [&](TSelectionText Read) { Result = Read; });
  const QByteArray Text(16 * 1024 * 1024, 'a');
  std::thread Owner([&] {
    Pipe.Send(Text);
    Pipe.End();
  });
  RunUntilDone(Result, 10000);
  Owner.join();
  ASSERT_TRUE(Result);
  EXPECT_EQ(Result->End, TEnd::Text);
  EXPECT_EQ(Result->Text.size(), Text.size());
}

// An owner that sends a byte and then nothing: given up at the stall limit, its pipe
// closed.
TEST(SelectionReaderWayland, GivesUpAnOwnerThatStalls) {
  TPipe Pipe;
  QObject Context;
  std::optional<TSelectionText> Result;
  QElapsedTimer Clock;
  Clock.start();
  ReadPipe(Pipe.Read, TEncoding::Utf8, &Context, [&](TSelectionText Read) { Result = Read; });
  Pipe.Send("a");
  ASSERT_TRUE(RunUntilDone(Result, int(SelectionStallLimit.count()) + 2000));
  EXPECT_EQ(Result->End, TEnd::TimedOut);
  EXPECT_TRUE(Result->Text.isEmpty());
  EXPECT_GE(Clock.elapsed(), SelectionStallLimit.count());
  EXPECT_TRUE(Pipe.ReaderGone());
}

// The context gone first: Done is never called, and the pipe is closed.
TEST(SelectionReaderWayland, EndsUnheardWithItsContext) {
  TPipe Pipe;
  auto Context = std::make_unique<QObject>();
  std::optional<TSelectionText> Result;
  ReadPipe(Pipe.Read, TEncoding::Utf8, Context.get(), [&](TSelectionText Read) { Result = Read; });
  Pipe.Send("half");
  RunUntilDone(Result, 50);
  Context.reset();
  EXPECT_TRUE(Pipe.ReaderGone());
  Pipe.End();
  RunUntilDone(Result, 100);
  EXPECT_FALSE(Result);
}

// Done may destroy the context, as a form that closes on a paste would.
TEST(SelectionReaderWayland, LetsDoneDestroyTheContext) {
  TPipe Pipe;
  auto *Context = new QObject;
  std::optional<TSelectionText> Result;
  ReadPipe(Pipe.Read, TEncoding::Utf8, Context, [&](TSelectionText Read) {
    delete Context;
    Result = Read;
  });
  Pipe.Send("text");
  Pipe.End();
  ASSERT_TRUE(RunUntilDone(Result, 2000));
  EXPECT_EQ(Result->Text, u"text"_s);
  QCoreApplication::processEvents(); // the transfer's own deletion, later
}

} // namespace
