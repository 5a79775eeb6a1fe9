#include "platform/desktop/selectionreader.h"

#include "platform/desktop/selectionreader_p.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <new>

namespace platform {

void ReadSelection(QClipboard::Mode Mode, QObject *Context, TSelectionDone Done) {
  if (detail::ReadSelectionX11(Mode, Context, Done) ||
      detail::ReadSelectionWayland(Mode, Context, Done))
    return;
  // No transport of our own here: Qt's read, which on these platforms answers from the
  // process itself.
  TSelectionText Read;
  try {
    Read.Text = QGuiApplication::clipboard()->text(Mode);
    Read.End = Read.Text.isNull() ? TSelectionText::TEnd::NoText : TSelectionText::TEnd::Text;
  } catch (const std::bad_alloc &) {
    Read = {TSelectionText::TEnd::OutOfMemory, QString()};
  }
  Done(std::move(Read));
}

bool SelectionHasOwner(QClipboard::Mode Mode) {
  if (const auto Owner = detail::SelectionHasOwnerX11(Mode))
    return *Owner;
  if (const auto Owner = detail::SelectionHasOwnerWayland(Mode))
    return *Owner;
  const QMimeData *Data = QGuiApplication::clipboard()->mimeData(Mode);
  return Data != nullptr && !Data->formats().isEmpty();
}

TSelectionTransfer::TSelectionTransfer(TEncoding Encoding, TClock::time_point Start)
    : Encoding(Encoding), Start(Start), LastProgress(Start) {}

bool TSelectionTransfer::Reserve(qsizetype Size) {
  if (NoMemory)
    return false;
  try {
    Bytes.reserve(Size);
  } catch (const std::bad_alloc &) {
    NoMemory = true;
    Bytes = QByteArray();
  }
  return !NoMemory;
}

bool TSelectionTransfer::Append(QByteArrayView Chunk, TClock::time_point Now) {
  if (NoMemory)
    return false;
  try {
    Bytes.append(Chunk);
  } catch (const std::bad_alloc &) {
    NoMemory = true;
    Bytes = QByteArray();
    return false;
  }
  if (!Chunk.isEmpty())
    LastProgress = Now;
  return true;
}

TSelectionTransfer::TClock::time_point TSelectionTransfer::Deadline() const {
  return std::min(LastProgress + SelectionStallLimit, Start + SelectionTotalLimit);
}

TSelectionText TSelectionTransfer::Finish() {
  if (NoMemory)
    return {TSelectionText::TEnd::OutOfMemory, QString()};
  TSelectionText Read{TSelectionText::TEnd::Text, QString()};
  try {
    Read.Text = Encoding == TEncoding::Utf8 ? QString::fromUtf8(Bytes) : QString::fromLatin1(Bytes);
  } catch (const std::bad_alloc &) {
    Read = {TSelectionText::TEnd::OutOfMemory, QString()};
  }
  Bytes = QByteArray();
  return Read;
}

} // namespace platform
