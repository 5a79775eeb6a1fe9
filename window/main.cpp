#include "platform/components/application.h"
#include "window/Unit1.h"

#include <QGuiApplication>

using platform::Application;

int main() {
  Application.Initialize();
  // Names the desktop entry, so a dock or task bar groups the window with its
  // launcher and shows its icon (Wayland matches them by this name).
  QGuiApplication::setDesktopFileName(QStringLiteral(MD5TEXT_APP_ID));
  Application.CreateForm(Form1);
  Application.Run();
  return 0;
}
