#include "platform/desktop/waylandteardown.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace platform {

// Qt's Wayland client can hang for good in its own teardown, after the window has closed:
// ~QWaylandDisplay stops its event thread without cancelling a read prepared for it, and
// the frame-callback thread then waits for that reader forever. Every Qt the program
// builds with has that code, so no version is spared; the cause and its measurements are
// in docs/design.md ("Ending on Wayland"). Ending the process closes the connection,
// which lets the compositor clean up.
void EndWhereQtsWaylandTeardownMayHang() {
  if (!QGuiApplication::platformName().startsWith(u"wayland"))
    return;
  static_cast<void>(std::fflush(nullptr));
  std::_Exit(EXIT_SUCCESS);
}

} // namespace platform
