// MD5 message digest (RFC 1321) over bytes, and its upper-case hex text.
//
// One computation: MD5Init, MD5Update any number of times, MD5Final once.
// Nothing here allocates except MD5HexDigest's result text.
#pragma once

#include <cstdint>
#include <string>

namespace digest {

struct TMD5Context {
  uint32_t BufLen;     // bytes waiting in Buffer, 0..63 between calls
  uint32_t BitCountLo; // message length in bits, modulo 2^64
  uint32_t BitCountHi;
  uint32_t State[4];  // chaining words A, B, C, D
  uint8_t Buffer[64]; // the block being filled; zero from BufLen on
};

// Every field zero. The stores are kept even when the context is dead afterwards.
void MD5Clear(TMD5Context &Context);
void MD5Init(TMD5Context &Context);
// Data may be null when Len is 0.
void MD5Update(TMD5Context &Context, const void *Data, uint32_t Len);
// Writes the digest (low byte of A first) and wipes the context.
void MD5Final(TMD5Context &Context, uint8_t (&Digest)[16]);

// The MD5 of Text's bytes as 32 upper-case hex digits. Any length, NUL included.
std::string MD5HexDigest(std::string Text);

} // namespace digest
