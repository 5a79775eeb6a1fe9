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
  return GetTextBytes();
}

std::string TControl::Encode(QStringView Chars) {
  return Encode(Chars.size(), [Chars](qsizetype From, qsizetype Length, char16_t *To) {
    std::copy_n(Chars.utf16() + From, Length, To);
  });
}

std::string TControl::Encode(qsizetype Size,
                             const std::function<void(qsizetype, qsizetype, char16_t *)> &Copy) {
  // Encoded a slice at a time straight into the result: converting in one go would
  // build an array three times the text's size and copy it again, which dominates a
  // click on a text of many megabytes.
  constexpr qsizetype Slice = 8192;
  QStringEncoder Encoder(Local8Bit, QStringConverter::Flag::Stateless);
  std::vector<char16_t> Chars(Slice);
  std::vector<char> Encoded(static_cast<std::size_t>(Encoder.requiredSpace(Slice)));
  std::string Bytes;
  Bytes.reserve(static_cast<std::size_t>(Size));
  for (qsizetype At = 0; At < Size;) {
    qsizetype Length = std::min(Slice, Size - At);
    Copy(At, Length, Chars.data());
    // A surrogate pair is never split between slices.
    if (At + Length < Size && QChar::isHighSurrogate(Chars[std::size_t(Length - 1)]))
      --Length;
    char *End = Encoder.appendToBuffer(Encoded.data(), QStringView(Chars.data(), Length));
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
