// Every AT-SPI call checked before Qt's bridge reads it.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QAccessibleInterface;
class QObject;

namespace platform {

// Puts a checker in front of Qt's AT-SPI bridge, on the accessibility bus, before Qt's
// bridge registers its own object there: from the first call on, a call reaches Qt's
// bridge only with the arguments its method takes, each offset within the text, and an
// insertion's length within the text sent. Any other call gets a D-Bus error reply. Bridge
// is Qt's bridge object, whose slot enabledChanged(bool) registers its object; Link the
// object whose signal enabledChanged(bool) calls that slot (both found by
// WatchForScreenReader). Returns whether the checker goes first. False means what it
// reaches for in Qt has moved: with no Bridge or Link there is no checker; with both but
// not connected as expected, the checker takes the place of Qt's object only once that
// is registered, and a call may reach Qt's object in between.
bool GuardAtSpiCalls(QObject *Bridge, QObject *Link);

// Whether GuardAtSpiCalls put the checker first.
bool AtSpiCallsGuarded();

// What a screen reader's paste (EditableText.PasteText) does to an object, at Position
// (within its text): the reply (whether it pasted), or nothing to leave it to Qt's bridge.
using TAccessiblePaste = std::function<std::optional<bool>(QAccessibleInterface &, int Position)>;
void SetAccessiblePaste(TAccessiblePaste Paste);

// The characters of an object's text that have a place on the screen, [first, end), where
// its text interface gives every other character an empty rectangle; nothing where that
// is not known. Qt's bridge asks for the rectangle of every character of a range
// (Text.GetRangeExtents), which for a long text keeps the window from answering for
// seconds: the range is narrowed to these first.
using TAccessibleLaidOut =
    std::function<std::optional<std::pair<int, int>>(QAccessibleInterface &)>;
void SetAccessibleLaidOut(TAccessibleLaidOut LaidOut);

// What the check may ask of the object called: the length of its text, asked only for a
// call that takes offsets, and its laid-out characters as above, asked only for
// GetRangeExtents.
struct TAtSpiObject {
  std::function<int()> TextLength;
  std::function<std::optional<std::pair<int, int>>()> LaidOut;
};

// The check itself, as GuardAtSpiCalls applies it to each call: the D-Bus interface and
// member called, the signature of its arguments and the arguments, which it clamps in
// place.
enum class TAtSpiVerdict {
  Forward,          // to Qt's bridge, with the arguments as clamped
  Paste,            // EditableText.PasteText, its position clamped: for the paste above
  NoRanges,         // Text.GetBoundedRanges: answered here, with none (see the .cpp)
  PassOn,           // not for the bridge (Introspect): the D-Bus layer answers it
  InvalidArgs,      // the arguments do not match the method's
  UnknownInterface, // an interface Qt's bridge does not answer
  UnknownMethod,    // a method or property its interface does not have
  ReadOnly,         // a property that cannot be set
  NotSupported,     // Properties.GetAll, which Qt's bridge does not answer
};
TAtSpiVerdict CheckAtSpiCall(const QString &Interface, const QString &Member,
                             const QString &Signature, QVariantList &Arguments,
                             const TAtSpiObject &Object);

} // namespace platform
