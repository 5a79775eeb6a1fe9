#include "platform/components/control.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdint>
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

#ifndef Q_OS_WIN
// How many bytes UTF-8 takes for Chars, or up to two more a surrogate pair (whose halves
// count three each here, four together). A loop of vector instructions: the count costs
// a fraction of the conversion.
qsizetype Utf8Bound(QStringView Chars) {
  const char16_t *Units = Chars.utf16();
  const qsizetype Size = Chars.size();
  qsizetype Bytes = Size, At = 0;
  constexpr qsizetype Block = 256; // at most two a character: the count fits 16 bits
  for (; At + Block <= Size; At += Block) {
    std::uint16_t More = 0;
    for (qsizetype I = 0; I < Block; ++I)
      More += std::uint16_t((Units[At + I] >= 0x80) + (Units[At + I] >= 0x800));
    Bytes += More;
  }
  for (; At < Size; ++At)
    Bytes += (Units[At] >= 0x80) + (Units[At] >= 0x800);
  return Bytes;
}
#endif

} // namespace

std::string TControl::Text() const {
  return GetTextBytes();
}

// The bytes are written where they stay: the result is sized once to what they can take
// and encoded into, a slice at a time. Converting in one go, or a copy of the text made
// contiguous first, would fill arrays of the text's size and more, whose fresh pages'
// faults dominate a click on a text of megabytes.
std::string TControl::Encode(QStringView First, QStringView Second) {
  QStringEncoder Encoder(Local8Bit, QStringConverter::Flag::Stateless);
  std::string Bytes;
#ifdef Q_OS_WIN
  Bytes.resize(std::size_t(First.size() + Second.size())); // a single-byte code page's
#else
  Bytes.resize(std::size_t(Utf8Bound(First) + Utf8Bound(Second)));
#endif
  std::size_t Written = 0;
  std::vector<char> Spare; // where a slice goes that may not fit what is left
  const auto Put = [&](QStringView Chars) {
    const auto Need = std::size_t(Encoder.requiredSpace(Chars.size()));
    if (Bytes.size() - Written >= Need) {
      Written = std::size_t(Encoder.appendToBuffer(Bytes.data() + Written, Chars) - Bytes.data());
      return;
    }
    Spare.resize(Need);
    const auto Length = std::size_t(Encoder.appendToBuffer(Spare.data(), Chars) - Spare.data());
    if (Written + Length > Bytes.size())
      Bytes.resize(Written + Length);
    std::copy_n(Spare.data(), Length, Bytes.data() + Written);
    Written += Length;
  };
  // A surrogate pair is never split between slices; one the gap splits is encoded from a
  // copy of its halves.
  const char16_t Pair[2] = {First.isEmpty() ? u'\0' : First.back().unicode(),
                            Second.isEmpty() ? u'\0' : Second.front().unicode()};
  const bool Split = QChar::isHighSurrogate(Pair[0]) && QChar::isLowSurrogate(Pair[1]);
  const QStringView Parts[] = {Split ? First.chopped(1) : First,
                               Split ? QStringView(Pair, 2) : QStringView(),
                               Split ? Second.sliced(1) : Second};
  constexpr qsizetype Slice = 8192;
  for (const QStringView Part : Parts) {
    for (qsizetype At = 0; At < Part.size();) {
      qsizetype Length = std::min(Slice, Part.size() - At);
      if (At + Length < Part.size() && Part[At + Length - 1].isHighSurrogate())
        --Length;
      Put(Part.sliced(At, Length));
      At += Length;
    }
  }
  Bytes.resize(Written);
  return Bytes;
}

void TControl::SetText(const std::string &Value) {
  SetTextBuf(QStringDecoder(Local8Bit)(QByteArrayView(Value.data(), qsizetype(Value.size()))));
}

} // namespace platform
