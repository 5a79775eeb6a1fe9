/*
 * Collects Qt's messages while an object of this class lives, then replays them in order through
 * the earlier handler. A fatal message after one from qt.qpa instead prints one line and ends the
 * program. The state is static because Qt takes a plain function pointer, so only one object may
 * live at a time.
 */
#include "platform/components/windowsystemstart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

TWindowSystemStart::TWindowSystemStart() {
  Previous = qInstallMessageHandler(Hold);
}

TWindowSystemStart::~TWindowSystemStart() {
  // Restored first, so that new messages no longer join the list being replayed.
  qInstallMessageHandler(Previous);
  const std::lock_guard<std::mutex> Lock(Mutex);
  for (const THeld &Message : Held)
    Pass(Message.Type, Message.Category, Message.Text);
  Held.clear();
}

void TWindowSystemStart::Hold(QtMsgType Type, const QMessageLogContext &Context,
                              const QString &Text) {
  const std::lock_guard<std::mutex> Lock(Mutex);
  const QByteArray Category(Context.category != nullptr ? Context.category : "default");
  if (Type != QtFatalMsg) {
    Held.push_back({Type, Category, Text});
    return;
  }
  // The platform plugins speak (under qt.qpa) before Qt gives up on all of them.
  const bool NoWindowSystem = std::any_of(Held.begin(), Held.end(), [](const THeld &Message) {
    return Message.Category.startsWith("qt.qpa");
  });
  if (NoWindowSystem) {
    std::fprintf(stderr, "cannot open a window: no display "
                         "(DISPLAY/WAYLAND_DISPLAY unset or unreachable)\n");
    // Leaves at once, without abort()'s core dump or any exit handlers.
    std::_Exit(EXIT_FAILURE);
  }
  // Any other fatal error stays Qt's own, with what led up to it.
  for (const THeld &Message : Held)
    Pass(Message.Type, Message.Category, Message.Text);
  Held.clear();
  Previous(Type, Context, Text);
}

void TWindowSystemStart::Pass(QtMsgType Type, const QByteArray &Category, const QString &Text) {
  const QMessageLogContext Context(nullptr, 0, nullptr, Category.constData());
  Previous(Type, Context, Text);
}

} // namespace platform
