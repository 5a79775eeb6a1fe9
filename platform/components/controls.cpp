#include "platform/components/controls.h"

#include "platform/components/forms.h"

#include <QKeyEvent>

#include <limits>

namespace platform {

std::string TControl::Text() const {
  const QByteArray Bytes = GetTextBuf().toLocal8Bit();
  return std::string(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
}

void TControl::SetText(const std::string &Value) {
  SetTextBuf(QString::fromLocal8Bit(Value.data(), static_cast<qsizetype>(Value.size())));
}

TButton::TButton(QWidget *Parent) : QPushButton(Parent) {
  connect(this, &QPushButton::clicked, this, &TButton::Click);
}

void TButton::Click() {
  if (OnClick)
    Application.Guard(this, [this] { OnClick(this); });
}

void TButton::keyPressEvent(QKeyEvent *Event) {
  // A focused button clicks on Return and Enter as well as on Space; a plain Qt
  // window outside a dialog would ignore them.
  if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) &&
      (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    Event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(Event);
}

TEdit::TEdit(QWidget *Parent) : QLineEdit(Parent) {
  setMaxLength(std::numeric_limits<int>::max());
}

} // namespace platform
