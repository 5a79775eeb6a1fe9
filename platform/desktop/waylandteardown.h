// Ending the program where Qt's Wayland client cannot shut down.
#pragma once

namespace platform {

// Ends the process with success, after flushing its streams, where Qt's own teardown
// could hang (see waylandteardown.cpp); returns where that teardown is safe. Call once
// the forms are gone and nothing is left that Qt's teardown would save.
void EndWhereQtsWaylandTeardownMayHang();

} // namespace platform
