// The run-time library's small text helpers. No Qt: the digest engine uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Value in upper-case hexadecimal, zero-padded to at least Digits digits and never
// cut to fewer than the value needs. Inline: the digest text calls it once per byte,
// and a width known at the call lets the compiler build the short text directly.
inline std::string IntToHex(std::uint64_t Value, int Digits) {
  std::size_t Width = Digits > 0 ? static_cast<std::size_t>(Digits) : 1;
  while (Width < 16 && (Value >> (4 * Width)) != 0)
    ++Width;
  std::string Result(Width, '0');
  char *Digit = Result.data() + Width;
  for (std::size_t I = 0; I < Width; ++I, Value >>= 4)
    *--Digit = "0123456789ABCDEF"[Value & 0xF];
  return Result;
}

} // namespace platform
