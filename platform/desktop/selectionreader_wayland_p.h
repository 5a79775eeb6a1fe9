// The Wayland transport's reading of a pipe, apart from the compositor: the tests write
// into the pipe as an owner would.
#pragma once

#include "platform/desktop/selectionreader.h"

namespace platform::detail {

// Reads Fd (a pipe's read end, non-blocking, taken over and closed here) until its end,
// into a TSelectionTransfer with its limits, from the event loop; Done as ReadSelection's.
void ReadPipe(int Fd, TSelectionTransfer::TEncoding Encoding, QObject *Context,
              TSelectionDone Done);

} // namespace platform::detail
