// A screen reader that starts after the program still finds it.
#pragma once

namespace platform {

// Starts Qt's accessibility and, where Qt reads the accessibility bus's status only once
// (Qt 6.4), watches that status so that Qt's AT-SPI bridge comes up when a screen reader
// turns it on later. Puts the checker of atspiguard.h in front of Qt's bridge. Call once,
// right after the application object exists. Costs one signal subscription and one
// reading of the status, both made once the first window is on screen, while no screen
// reader runs.
void WatchForScreenReader();

// Whether WatchForScreenReader found the part of Qt it brings up later (Qt 6.4), or Qt
// follows the status itself; false means a later screen reader will not find the program.
bool ScreenReaderCanStartLater();

} // namespace platform
