#include "platform/components/button.h"

#include <QKeyEvent>

namespace platform {

TButton::TButton(QWidget *Parent) : QPushButton(Parent) {
  connect(this, &QPushButton::clicked, this, &TButton::Click);
}

void TButton::Click() {
  if (OnClick)
    CallEventHandler(this, [this] { OnClick(this); });
}

void TButton::keyPressEvent(QKeyEvent *Event) {
  // A focused button clicks on Return and Enter as well as on Space; outside a dialog
  // Qt's push button (6.4.2: autoDefault is off there) would ignore them.
  if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) &&
      (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    Event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(Event);
}

} // namespace platform
