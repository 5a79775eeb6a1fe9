#include "platform/desktop/selectionreader_p.h"

namespace platform::detail {

bool ReadSelectionX11(QClipboard::Mode, QObject *, TSelectionDone &) {
  return false;
}

std::optional<bool> SelectionHasOwnerX11(QClipboard::Mode) {
  return std::nullopt;
}

} // namespace platform::detail
