// News a screen reader speaks without the focus moving to it.
#pragma once

#include <QString>

class QWidget;

namespace platform {

// Has a screen reader speak Message once, as news from Source, without moving the focus:
// what a read-only field shows when the program puts a result there. Does nothing while
// no assistive technology listens.
void Announce(QWidget *Source, const QString &Message);

} // namespace platform
