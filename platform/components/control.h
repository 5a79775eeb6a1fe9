// TControl: what every control of the layer offers the window's code, its text as the
// bytes a digest is taken over.
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <string>

namespace platform {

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

} // namespace platform
