// What assistive technology (a screen reader, through AT-SPI on Linux) is told about
// forms and their controls.
#pragma once

#include <QString>

class QWidget;

namespace platform {

// Makes every form announce itself as a window named by its caption, and every TEdit
// read-only to assistive technology exactly when it is read-only on the screen. Needs
// the application object; installing twice is harmless.
void InstallAccessibleFactory();

// Has a screen reader speak Message once, as news from Source, without moving the focus:
// what a read-only field shows when the program puts a result there. Does nothing while
// no assistive technology listens.
void Announce(QWidget *Source, const QString &Message);

} // namespace platform
