#include "platform/desktop/frame.h"

#include <QGuiApplication>
#include <QWindow>

#include <dlfcn.h>

namespace platform {

// On Wayland Qt draws the frame itself, and QWindow::frameMargins counts in it the shadow
// its decoration draws outside the window (Qt 6.8's Adwaita-like decoration: 10 pixels each
// side; its default one draws none). The compositor and the user see the window without
// it: Qt leaves the shadow out of the window geometry it gives the compositor
// (xdg_surface.set_window_geometry), and QtWaylandClient::QWaylandWindow's
// windowContentMargins() says how wide it is. No public API tells it, so that function is
// looked up in Qt's Wayland client library, which Qt's Wayland platform plugin has loaded.
// It is called by the Itanium C++ ABI (a member function takes `this` first and returns
// QMargins as a plain struct), on the QWaylandWindow found from the window's QPlatformWindow
// base: QWaylandWindow holds that base after its QObject-derived first base, 16 bytes in,
// as the name of the thunk its frameMargins override has for that base says. Checked on
// Qt 6.8.2; the function is there since Qt 6.5, and Qt 6.4's only decoration draws no
// shadow. A test checks that both symbols are still found.
constexpr int PlatformWindowOffset = 16;

WaylandShadowFunction FindWaylandShadowFunction() {
  void *Library = dlopen("libQt6WaylandClient.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (Library == nullptr)
    return nullptr;
  void *Layout = dlsym(Library, "_ZThn16_NK15QtWaylandClient14QWaylandWindow12frameMarginsEv");
  void *Shadow = dlsym(Library, "_ZNK15QtWaylandClient14QWaylandWindow20windowContentMarginsEv");
  dlclose(Library); // Qt's plugin still holds the library: the symbols stay valid.
  if (Layout == nullptr || Shadow == nullptr)
    return nullptr;
  return reinterpret_cast<WaylandShadowFunction>(Shadow);
}

QMargins VisibleFrameMargins(const QWindow &Window) {
  const QMargins Frame = Window.frameMargins();
  // Every platform window of Qt's Wayland plugin ("wayland", "wayland-egl") is a
  // QWaylandWindow; elsewhere the frame is the window manager's, whose extents leave
  // shadows out.
  if (Frame.isNull() || Window.handle() == nullptr ||
      !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    return Frame;
  const WaylandShadowFunction Shadow = FindWaylandShadowFunction();
  if (Shadow == nullptr)
    return Frame;
  const char *PlatformWindow = reinterpret_cast<const char *>(Window.handle());
  return Frame - Shadow(PlatformWindow - PlatformWindowOffset);
}

} // namespace platform
