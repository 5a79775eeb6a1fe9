#include "platform/desktop/selectionreader_p.h"

namespace platform::detail {

bool ReadSelectionWayland(QClipboard::Mode, QObject *, TSelectionDone &) {
  return false;
}

std::optional<bool> SelectionHasOwnerWayland(QClipboard::Mode) {
  return std::nullopt;
}

} // namespace platform::detail
