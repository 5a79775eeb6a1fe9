#include "platform/components/accessibility.h"

#include "platform/components/forms.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace platform {
namespace {

// Qt takes a plain top-level widget for an unnamed grouping (a "filler" to AT-SPI), which
// a screen reader does not present as a window. A form is the window the user works in.
QAccessibleInterface *CreateAccessible(const QString &, QObject *Object) {
  if (auto *Form = qobject_cast<TForm *>(Object))
    return new QAccessibleWidget(Form, QAccessible::Window);
  return nullptr;
}

} // namespace

void InstallAccessibleFactory() {
  QAccessible::installFactory(CreateAccessible);
}

} // namespace platform
