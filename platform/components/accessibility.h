// What assistive technology (a screen reader, through AT-SPI on Linux) is told about
// forms and their controls.
#pragma once

namespace platform {

// Makes every form announce itself as a window named by its caption, and every TEdit
// read-only to assistive technology exactly when it is read-only on the screen, and a
// screen reader's paste into a TEdit the field's own paste. Needs the application object;
// installing twice is harmless.
void InstallAccessibleFactory();

} // namespace platform
