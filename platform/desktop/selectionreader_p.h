// The transports behind ReadSelection, one file each. Each answers false where it does not
// serve the running platform; the clipboard is then read through Qt.
#pragma once

#include "platform/desktop/selectionreader.h"

#include <optional>

namespace platform::detail {

bool ReadSelectionX11(QClipboard::Mode Mode, QObject *Context, TSelectionDone &Done);
std::optional<bool> SelectionHasOwnerX11(QClipboard::Mode Mode);
void ExpectDropsX11();
std::optional<TSelectionText> TakeDroppedX11();

bool ReadSelectionWayland(QClipboard::Mode Mode, QObject *Context, TSelectionDone &Done);
std::optional<bool> SelectionHasOwnerWayland(QClipboard::Mode Mode);
bool ReadDroppedWayland(const QMimeData &Data, QObject *Context, TSelectionDone &Done);

} // namespace platform::detail
