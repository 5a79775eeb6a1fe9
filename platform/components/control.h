// TControl: what every control of the layer offers the window's code, its text as the
// bytes a digest is taken over.
#pragma once

#include <QString>
#include <QStringView>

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
  // The text as bytes; a control whose text is not one QString encodes it where it lies.
  virtual std::string GetTextBytes() const { return Encode(GetTextBuf()); }
  // The characters of First and then Second (the two sides of a gap buffer's gap), in the
  // locale's encoding, converted once, straight into the result.
  static std::string Encode(QStringView First, QStringView Second = {});
};

} // namespace platform
