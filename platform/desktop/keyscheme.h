// What of the desktop's key scheme Qt keeps to itself.
#pragma once

namespace platform {

// Whether Left and Right with a selection put the cursor at the selection's edge (the
// X11, KDE, GNOME and macOS key schemes) or step from the cursor (the Windows scheme,
// also that of platforms without a theme, such as offscreen), as Qt's line edit does.
// Read once, on the first call.
bool ArrowsLeaveSelectionAtItsEdge();

} // namespace platform
