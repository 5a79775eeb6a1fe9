// TButton: a push button that raises OnClick once per click, by mouse or keyboard.
#pragma once

#include "platform/components/control.h"
#include "platform/components/object.h"

#include <QPushButton>

namespace platform {

class TButton : public QPushButton, public TControl {
  Q_OBJECT
public:
  explicit TButton(QWidget *Parent = nullptr);

  // Called once per click, by mouse or keyboard, inside the event handlers' guard.
  TNotifyEvent OnClick;
  // Raises OnClick as a user's click would.
  void Click();

protected:
  void keyPressEvent(QKeyEvent *Event) override;
  QString GetTextBuf() const override { return text(); }
  void SetTextBuf(const QString &Value) override { setText(Value); }
};

} // namespace platform
