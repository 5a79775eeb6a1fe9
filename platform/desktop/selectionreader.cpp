/*
 * Decides where clipboard, selection and drop text is read from, and turns the bytes of a transfer
 * into one string. A clipboard read tries this process's own data, then X11, then Wayland; a
 * transport that accepts it takes over Done, and otherwise Qt's read answers at once. A transfer
 * stores chunks through Append, which moves its deadline, and FinishSome then decodes them, whole
 * or in steps. Running out of memory is final: the bytes are let go, and later appends and
 * decoding report failure.
 */
#include "platform/desktop/selectionreader.h"

#include "platform/desktop/selectionreader_p.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <new>

namespace platform {

namespace {

// Whether Qt holds Mode's data in this process: the program's own selection, or a platform
// whose clipboard is the process's own (offscreen, or one no transport here serves).
bool HeldHere(QClipboard::Mode Mode) {
  const QClipboard *Clipboard = QGuiApplication::clipboard();
  return Mode == QClipboard::Selection ? Clipboard->ownsSelection() : Clipboard->ownsClipboard();
}

// Qt's read, which answers from the process itself where HeldHere.
TSelectionText ReadHere(QClipboard::Mode Mode) {
  TSelectionText Read;
  try {
    Read.Text = QGuiApplication::clipboard()->text(Mode);
    // An empty text that is not null still counts as Text.
    Read.End = Read.Text.isNull() ? TSelectionText::TEnd::NoText : TSelectionText::TEnd::Text;
  } catch (const std::bad_alloc &) {
    Read = {TSelectionText::TEnd::OutOfMemory, QString()};
  }
  return Read;
}

bool HasTextHere(QClipboard::Mode Mode) {
  const QMimeData *Data = QGuiApplication::clipboard()->mimeData(Mode);
  return Data != nullptr && Data->hasText() && !Data->text().isEmpty();
}

} // namespace

// Done is passed on without a move, because a transport may decline and the next one, or the last
// line, then needs it.
void ReadSelection(QClipboard::Mode Mode, QObject *Context, TSelectionDone Done) {
  // The program's own text takes no round trip.
  if (!HeldHere(Mode) && (detail::ReadSelectionX11(Mode, Context, Done) ||
                          detail::ReadSelectionWayland(Mode, Context, Done)))
    return;
  // No transport of our own here: Qt's read, which on these platforms answers from the
  // process itself.
  Done(ReadHere(Mode));
}

bool SelectionHasOwner(QClipboard::Mode Mode) {
  if (HeldHere(Mode))
    return HasTextHere(Mode);
  // An answer of false is final too; only an empty optional passes the question on.
  if (const auto Owner = detail::SelectionHasOwnerX11(Mode))
    return *Owner;
  if (const auto Owner = detail::SelectionHasOwnerWayland(Mode))
    return *Owner;
  return HasTextHere(Mode);
}

void ExpectDrops() {
  detail::ExpectDropsX11();
}

std::optional<TSelectionText> TakeDropped() {
  return detail::TakeDroppedX11();
}

void ReadDropped(const QMimeData &Data, QObject *Context, TSelectionDone Done) {
  if (detail::ReadDroppedWayland(Data, Context, Done))
    return;
  TSelectionText Read;
  try {
    Read.Text = Data.text();
    Read.End = Read.Text.isNull() ? TSelectionText::TEnd::NoText : TSelectionText::TEnd::Text;
  } catch (const std::bad_alloc &) {
    Read = {TSelectionText::TEnd::OutOfMemory, QString()};
  }
  Done(std::move(Read));
}

// LastProgress begins at Start, so a peer that never answers is given up after the stall limit.
TSelectionTransfer::TSelectionTransfer(TEncoding Encoding, TClock::time_point Start)
    : Encoding(Encoding), Start(Start), LastProgress(Start) {}

void TSelectionTransfer::Drop() {
  NoMemory = true;
  Chunks = {};
  Size = 0;
}

bool TSelectionTransfer::Reserve(qsizetype Room) {
  if (NoMemory)
    return false;
  try {
    if (Chunks.empty())
      Chunks.emplace_back();
    Chunks.back().reserve(Chunks.back().size() + Room);
  } catch (const std::bad_alloc &) {
    Drop();
  }
  return !NoMemory;
}

bool TSelectionTransfer::Append(QByteArrayView Chunk, TClock::time_point Now) {
  if (NoMemory)
    return false;
  // Not a failure, but no progress either: the deadline stays where it was.
  if (Chunk.isEmpty())
    return true;
  try {
    // With room for 100 bytes and chunks of 60, the first fits, and the second gets its own array
    // because only 40 are left.
    if (!Chunks.empty() && Chunks.back().capacity() - Chunks.back().size() >= Chunk.size())
      Chunks.back().append(Chunk);
    else
      Chunks.emplace_back(Chunk.toByteArray());
  } catch (const std::bad_alloc &) {
    Drop();
    return false;
  }
  Size += Chunk.size();
  LastProgress = Now;
  return true;
}

// Progress at 5 s gives 8 s; progress at 18 s gives 20 s, not 21, as the total limit comes first.
TSelectionTransfer::TClock::time_point TSelectionTransfer::Deadline() const {
  return std::min(LastProgress + SelectionStallLimit, Start + SelectionTotalLimit);
}

namespace {

TSelectionText Fitted(TSelectionText Read) {
  try {
    // 30 bytes of three-byte characters fill 10 of 30 units and are squeezed; plain ASCII fills
    // them all.
    if (Read.Text.size() < Read.Text.capacity() / 2) // mostly characters of several bytes
      Read.Text.squeeze();
  } catch (const std::bad_alloc &) {
    // The text as it is, with room to spare.
  }
  return Read;
}

} // namespace

// One pass is enough, as no more than Size bytes are left to decode.
TSelectionText TSelectionTransfer::Finish() {
  std::optional<TSelectionText> Read;
  while (!Read)
    Read = FinishSome(Size);
  return std::move(*Read);
}

std::optional<TSelectionText> TSelectionTransfer::FinishSome(qsizetype Bytes) {
  if (NoMemory)
    return TSelectionText{TSelectionText::TEnd::OutOfMemory, QString()};
  const auto Fail = [this] {
    Decoding.reset();
    Drop();
    return TSelectionText{TSelectionText::TEnd::OutOfMemory, QString()};
  };
  try {
    if (!Decoding) {
      if (Chunks.size() <= 1) { // one array, decoded at once
        const QByteArray Bytes = Chunks.empty() ? QByteArray("") : std::move(Chunks.front());
        Chunks = {};
        Size = 0;
        return Fitted({TSelectionText::TEnd::Text, Encoding == TEncoding::Utf8
                                                       ? QString::fromUtf8(Bytes)
                                                       : QString::fromLatin1(Bytes)});
      }
      // At most one UTF-16 unit a byte, in either encoding.
      Decoding.emplace(
          TDecoding{{TSelectionText::TEnd::Text, QString(Size, Qt::Uninitialized)},
                    QStringDecoder(Encoding == TEncoding::Utf8 ? QStringDecoder::Utf8
                                                               : QStringDecoder::Latin1),
                    0,
                    0});
    }
  } catch (const std::bad_alloc &) {
    return Fail();
  }
  TDecoding &Step = *Decoding;
  // Arrays of 40, 40 and 40 with Bytes at 64 take two steps: 80, then 40. An empty array leaves
  // Done at 0, so the loop goes on to the next.
  for (qsizetype Done = 0; Step.Next < Chunks.size() && (Done == 0 || Done < Bytes); ++Step.Next) {
    QByteArray &Chunk = Chunks[Step.Next];
    QChar *const From = Step.Read.Text.data() + Step.Decoded;
    // The decoder keeps its state between arrays, so a character split across two of them comes
    // out whole.
    Step.Decoded += Step.Decoder.appendToBuffer(From, Chunk) - From;
    Done += Chunk.size();
    Chunk = QByteArray();
  }
  if (Step.Next < Chunks.size())
    return std::nullopt;
  // Text and length are taken out first: the reset destroys what Step refers to.
  TSelectionText Read = std::move(Step.Read);
  const qsizetype Length = Step.Decoded;
  Decoding.reset();
  Chunks = {};
  Size = 0;
  // Cuts off the uninitialized tail that multi-byte characters leave.
  Read.Text.resize(Length);
  return Fitted(std::move(Read));
}

} // namespace platform
