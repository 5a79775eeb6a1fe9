// The controls of our component layer: thin Qt widgets with the interface the
// window's code is written against (Text as bytes, OnClick). TEdit is in edit.h.
#pragma once

#include <QPushButton>
#include <QStringView>

#include <functional>
#include <string>

namespace platform {

using TObject = QObject;

// An event handler: called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject *Sender)>;

// A control's text as bytes in the locale's 8-bit encoding (UTF-8 on Linux and macOS,
// the ANSI code page on Windows): what the digest of a text is taken over.
class TControl {
public:
  virtual ~TControl() = default;
  std::string Text() const;
  void SetText(const std::string &Value);

protected:
  virtual QString GetTextBuf() const = 0;
  virtual void SetTextBuf(const QString &Value) = 0;
  // The text as bytes; a control whose text is not one QString encodes it piece by piece.
  virtual std::string GetTextBytes() const { return Encode(GetTextBuf()); }
  // Characters [0, Size) read through Copy(From, Length, To), in the locale's encoding.
  static std::string Encode(qsizetype Size,
                            const std::function<void(qsizetype, qsizetype, char16_t *)> &Copy);
  static std::string Encode(QStringView Chars);
};

class TButton : public QPushButton, public TControl {
  Q_OBJECT
public:
  explicit TButton(QWidget *Parent = nullptr);

  // Called once per click, by mouse or keyboard, inside the application's guard.
  TNotifyEvent OnClick;
  // Raises OnClick as a user's click would.
  void Click();

protected:
  void keyPressEvent(QKeyEvent *Event) override;
  QString GetTextBuf() const override { return text(); }
  void SetTextBuf(const QString &Value) override { setText(Value); }
};

} // namespace platform
