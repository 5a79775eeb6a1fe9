// The frame around a top-level window, as the user sees it.
#pragma once

#include <QMargins>

class QWindow;

namespace platform {

// Window's frame, title bar and borders, without the shadow a frame may draw around them:
// the part of the window's outer size that its client area does not fill.
QMargins VisibleFrameMargins(const QWindow &Window);

// The function inside Qt's Wayland client library that says how wide the shadow of Qt's
// own frame is (see frame.cpp), or nullptr where that library is not loaded or lacks it.
using WaylandShadowFunction = QMargins (*)(const void *WaylandWindow);
WaylandShadowFunction FindWaylandShadowFunction();

} // namespace platform
