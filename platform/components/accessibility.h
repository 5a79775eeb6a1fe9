// What assistive technology (a screen reader, through AT-SPI on Linux) is told about
// forms and their controls.
#pragma once

#include <optional>
#include <utility>

class QAccessibleInterface;

namespace platform {

// Makes every form announce itself as a window named by its caption, and every TEdit
// read-only to assistive technology exactly when it is read-only on the screen, and a
// screen reader's paste into a TEdit the field's own paste. Needs the application object;
// installing twice is harmless.
void InstallAccessibleFactory();

// The characters of a TEdit's text that have a place on the screen, [first, end): the
// stretch the field lays out; the others have no rectangle. Nothing for another object,
// or a field without text. Qt's AT-SPI bridge unites a range's rectangles only over these
// (atspiguard.h).
std::optional<std::pair<int, int>> LaidOutCharacters(QAccessibleInterface &Accessible);

} // namespace platform
