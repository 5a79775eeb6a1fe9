#include "platform/desktop/waylandteardown.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace platform {

// Qt's Wayland client can hang for good in its own teardown, after the window has closed.
// ~QWaylandDisplay stops its event thread just after the main thread has prepared a read
// of the connection for that thread; the thread sees the stop before it polls and leaves
// without cancelling the read, so libwayland still counts a reader. The thread for frame
// callbacks, stopped next, then waits in wl_display_read_events for that reader forever.
// Every Qt the program builds with has that code (6.4.2 and 6.8.2 hang alike; the newest
// Qt source read has no fix), so no version is spared. Ending the process closes the
// connection, which lets the compositor clean up.
void EndWhereQtsWaylandTeardownMayHang() {
  if (!QGuiApplication::platformName().startsWith(u"wayland"))
    return;
  static_cast<void>(std::fflush(nullptr));
  std::_Exit(EXIT_SUCCESS);
}

} // namespace platform
