// The program reaches into Qt 6.4 for the object that reads the accessibility bus's
// status, so that a screen reader started later finds it (screenreaderwatch.cpp), and into
// Qt's bridge for the signal that registers its AT-SPI object, so that its checker goes
// first (atspiguard.cpp). On the Qt it is built with, on X, that object must still be
// found, or Qt must follow the status itself, and the checker must go first. Exit code 0
// when so.
#include "platform/components/application.h"
#include "platform/desktop/atspiguard.h"
#include "platform/desktop/screenreaderwatch.h"

#include <QtGlobal>

#include <cstdio>

int main() {
  platform::Application.Initialize();
  if (!platform::ScreenReaderCanStartLater()) {
    std::fprintf(stderr,
                 "screen reader watch: on Qt %s the object that reads org.a11y.Status was not "
                 "found; a screen reader started after the program will not find it\n",
                 qVersion());
    return 1;
  }
  if (!platform::AtSpiCallsGuarded()) {
    std::fprintf(stderr,
                 "screen reader watch: on Qt %s the signal that has Qt's AT-SPI bridge "
                 "register its object was not found; a malformed call may reach it\n",
                 qVersion());
    return 1;
  }
  std::printf("screen reader watch: found on Qt %s, and the AT-SPI checker goes first\n",
              qVersion());
  return 0;
}
