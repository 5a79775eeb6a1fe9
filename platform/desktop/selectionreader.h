// Reading the clipboard or the X11 primary selection without blocking the window. Qt's
// own read (QClipboard::text) waits for the owner with the event loop stopped: seconds
// frozen under an owner that never answers, and no limit under one that drips. Here the
// event loop goes on while the text comes, each transport (X11, Wayland) on the
// connection Qt holds, and every transfer has a limit.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QClipboard>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QStringDecoder>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// How a read ended.
struct TSelectionText {
  enum class TEnd {
    Text,        // Text holds it, whole
    NoText,      // no owner, or the owner has no text
    TimedOut,    // the owner stopped sending, or took too long in all
    OutOfMemory, // no memory for the text: nothing of it is kept
  };
  TEnd End = TEnd::NoText;
  QString Text;
};

using TSelectionDone = std::function<void(TSelectionText)>;

// A peer that sends nothing for this long is given up: long enough for a busy program to
// answer, short enough that a user is not left wondering.
inline constexpr std::chrono::milliseconds SelectionStallLimit{3000};
// And any transfer after this long in all, however it drips.
inline constexpr std::chrono::milliseconds SelectionTotalLimit{20000};

// Reads Mode's text. Done is called once, on this thread: at once, before ReadSelection
// returns, where the text is at hand (this program owns the selection, or the platform
// has no transport of its own here, such as offscreen); otherwise from the event loop when
// the text has come or the read is given up. Never after Context is destroyed.
void ReadSelection(QClipboard::Mode Mode, QObject *Context, TSelectionDone Done);

// Whether Mode has an owner now, asked without a transfer (the context menu's Paste). Where
// the data is this process's own (the program's own selection, or a platform with no
// transport here), whether it holds any text, as Qt's line edit asks.
bool SelectionHasOwner(QClipboard::Mode Mode);

// Drops from other programs. Qt reads a drop's data when the field asks for it, with the
// event loop stopped, as it reads the clipboard. Once a drag has entered a field
// (ExpectDrops), a drop is held back from Qt, where a transport can, while its text is read
// as a paste's is, within the same limits; Qt then delivers it, and the field takes that
// text with TakeDropped. The source is told the drop is over only after that, as it must.
void ExpectDrops();
// The text read for the drop being delivered; nullopt where none was (Qt is then to be
// asked, as for a drag from within the program).
std::optional<TSelectionText> TakeDropped();

// A drop's text, from Data (its event's mime data), where it comes from another program
// and TakeDropped had none: read as a paste is, within the same limits, where the platform
// lets it be (Wayland: the drag's offer received into a pipe of ours, which must be asked
// before the drop event returns, as Qt ends the offer after it); elsewhere Qt's read.
// Done as ReadSelection's: at once, or from the event loop once the text has come.
void ReadDropped(const QMimeData &Data, QObject *Context, TSelectionDone Done);

// The bytes of one transfer as they come, its limits and its decoding: what every
// transport shares, driven in the tests as a transport drives it.
class TSelectionTransfer {
public:
  using TClock = std::chrono::steady_clock;
  enum class TEncoding { Utf8, Latin1 };

  TSelectionTransfer(TEncoding Encoding, TClock::time_point Start);

  // One chunk, at Now. False when there is no memory for it: the transfer is then over,
  // and Finish says so.
  bool Append(QByteArrayView Chunk, TClock::time_point Now);
  // Where the size is known beforehand (an X11 INCR transfer's lower bound), room for it
  // at once; false when there is none.
  bool Reserve(qsizetype Size);
  // Where the peer says what it sends (an X11 reply's type), read as that.
  void SetEncoding(TEncoding Sent) { Encoding = Sent; }
  // An answer from the peer that brings no bytes of the text (an X11 owner's reply to a
  // request, its list of formats): progress all the same.
  void Answered(TClock::time_point Now) { LastProgress = Now; }
  // When the transfer is given up unless more comes first.
  TClock::time_point Deadline() const;
  bool Expired(TClock::time_point Now) const { return Now >= Deadline(); }
  qsizetype Received() const { return Size; }
  // The text, decoded; OutOfMemory where a chunk or the decoding found no memory.
  TSelectionText Finish();
  // The same in steps, for a transport that gives the event loop its turn between them:
  // each decodes about Bytes more of what came (a chunk at least) and gives the text once
  // all of it is. Nothing may be appended once the first step is taken.
  std::optional<TSelectionText> FinishSome(qsizetype Bytes);

private:
  void Drop();

  TEncoding Encoding;
  TClock::time_point Start, LastProgress;
  // The bytes as they came: each chunk goes into the room left in the last array, or else
  // into an array of its own, never into one grown (which would copy all before it); the
  // text is decoded from them once, into a string of its whole size.
  std::vector<QByteArray> Chunks;
  qsizetype Size = 0;
  bool NoMemory = false;
  // While the text is decoded in steps: into Text, up to Decoded, from Chunks[Next] on.
  struct TDecoding {
    TSelectionText Read;
    QStringDecoder Decoder;
    qsizetype Decoded = 0;
    std::size_t Next = 0;
  };
  std::optional<TDecoding> Decoding;
};

} // namespace platform
