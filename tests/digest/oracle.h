// OpenSSL's MD5 as an independent oracle for the engine's tests.
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace oracle {

inline std::array<std::uint8_t, 16> MD5(std::string_view Bytes) {
  std::array<std::uint8_t, 16> Out{};
  unsigned int OutLen = 0;
  if (EVP_Digest(Bytes.data(), Bytes.size(), Out.data(), &OutLen, EVP_md5(), nullptr) != 1 ||
      OutLen != Out.size())
    throw std::runtime_error("OpenSSL MD5 failed");
  return Out;
}

inline std::string UpperHex(const std::array<std::uint8_t, 16> &Digest) {
  static constexpr char HexDigits[] = "0123456789ABCDEF";
  std::string Hex;
  for (const std::uint8_t Byte : Digest) {
    Hex += HexDigits[Byte >> 4];
    Hex += HexDigits[Byte & 0xF];
  }
  return Hex;
}

inline std::string MD5Hex(std::string_view Bytes) {
  return UpperHex(MD5(Bytes));
}

// The test suite of RFC 1321, appendix A.5, with its digests in upper case.
struct TRfcCase {
  const char *Message;
  const char *Hex;
};
inline constexpr TRfcCase Rfc1321Suite[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

// Bytes that are not all alike, so a misplaced or skipped byte shows in the digest.
inline std::string Pattern(std::size_t Length) {
  std::string Bytes(Length, '\0');
  std::uint32_t Seed = 0x9E3779B9;
  for (char &Byte : Bytes) {
    Seed = Seed * 1664525 + 1013904223;
    Byte = static_cast<char>(Seed >> 24);
  }
  return Bytes;
}

} // namespace oracle
