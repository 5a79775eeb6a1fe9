#include "platform/components/controls.h"

#include "platform/components/forms.h"

#include <QKeyEvent>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// The locale's 8-bit encoding. Qt takes it to be UTF-8 on every system but Windows,
// where it is the ANSI code page; naming UTF-8 directly takes Qt's fast path.
#ifdef Q_OS_WIN
constexpr auto Local8Bit = QStringConverter::System;
#else
constexpr auto Local8Bit = QStringConverter::Utf8;
#endif

} // namespace

std::string TControl::Text() const {
  const QString Chars = GetTextBuf();
  // Encoded a slice at a time straight into the result: converting in one go would
  // build an array three times the text's size and copy it again, which dominates a
  // click on a text of many megabytes.
  constexpr qsizetype Slice = 8192;
  QStringEncoder Encoder(Local8Bit, QStringConverter::Flag::Stateless);
  std::vector<char> Encoded(static_cast<std::size_t>(Encoder.requiredSpace(Slice)));
  std::string Bytes;
  Bytes.reserve(static_cast<std::size_t>(Chars.size()));
  for (qsizetype At = 0; At < Chars.size();) {
    qsizetype Length = std::min(Slice, Chars.size() - At);
    // A surrogate pair is never split between slices.
    if (At + Length < Chars.size() && Chars[At + Length - 1].isHighSurrogate())
      --Length;
    char *End = Encoder.appendToBuffer(Encoded.data(), QStringView(Chars).mid(At, Length));
    Bytes.append(Encoded.data(), static_cast<std::size_t>(End - Encoded.data()));
    At += Length;
  }
  return Bytes;
}

void TControl::SetText(const std::string &Value) {
  SetTextBuf(QStringDecoder(Local8Bit)(QByteArrayView(Value.data(), qsizetype(Value.size()))));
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

} // namespace platform
