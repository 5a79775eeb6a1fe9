// The block function, private to the engine: compresses the full block in
// Context.Buffer into Context.State, then empties the buffer.
#pragma once

#include "digest/md5.h"

#include <bit>
#include <cstring>

namespace digest {
namespace md5_block {

constexpr uint32_t RotateLeft(uint32_t X, uint8_t N) {
  return std::rotl(X, N);
}

// Each step is a = b + RotateLeft(a + f(b, c, d) + X[k] + T[i], s). MD5 is one long
// dependency chain through b, so everything that does not need b (a, X[k], T[i] and the
// parts of f that use only c and d) is added first, off the critical path.
inline void StepF(uint32_t &A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, uint32_t T,
                  uint8_t S) {
  A = B + RotateLeft(A + X + T + (D ^ (B & (C ^ D))), S);
}
// G = (b & d) | (c & ~d); the two halves never share a bit, so | is +, and c & ~d
// joins the early sum.
inline void StepG(uint32_t &A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, uint32_t T,
                  uint8_t S) {
  A = B + RotateLeft(A + X + T + (C & ~D) + (B & D), S);
}
inline void StepH(uint32_t &A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, uint32_t T,
                  uint8_t S) {
  A = B + RotateLeft(A + X + T + (B ^ (C ^ D)), S);
}
inline void StepI(uint32_t &A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, uint32_t T,
                  uint8_t S) {
  A = B + RotateLeft(A + X + T + (C ^ (B | ~D)), S);
}

constexpr uint32_t LoadLE32(const uint8_t *P) {
  return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24;
}

} // namespace md5_block

// Inline in MD5Update's loop and in MD5Final: the call, its saved registers and its
// reloads sit on MD5's one long dependency chain between blocks.
[[gnu::always_inline]] inline void MD5Transform(TMD5Context &Context) {
  using namespace md5_block;
  uint32_t X[16];
  for (int K = 0; K < 16; ++K)
    X[K] = LoadLE32(Context.Buffer + 4 * K);

  uint32_t A = Context.State[0], B = Context.State[1], C = Context.State[2], D = Context.State[3];

  // The additive constants T[i] are floor(2^32 * |sin(i)|), i = 1..64, in radians.
  // Roles rotate by argument order; the word index and the shift follow RFC 1321.
  // clang-format off
  StepF(A, B, C, D, X[ 0], 0xD76AA478,  7);
  StepF(D, A, B, C, X[ 1], 0xE8C7B756, 12);
  StepF(C, D, A, B, X[ 2], 0x242070DB, 17);
  StepF(B, C, D, A, X[ 3], 0xC1BDCEEE, 22);
  StepF(A, B, C, D, X[ 4], 0xF57C0FAF,  7);
  StepF(D, A, B, C, X[ 5], 0x4787C62A, 12);
  StepF(C, D, A, B, X[ 6], 0xA8304613, 17);
  StepF(B, C, D, A, X[ 7], 0xFD469501, 22);
  StepF(A, B, C, D, X[ 8], 0x698098D8,  7);
  StepF(D, A, B, C, X[ 9], 0x8B44F7AF, 12);
  StepF(C, D, A, B, X[10], 0xFFFF5BB1, 17);
  StepF(B, C, D, A, X[11], 0x895CD7BE, 22);
  StepF(A, B, C, D, X[12], 0x6B901122,  7);
  StepF(D, A, B, C, X[13], 0xFD987193, 12);
  StepF(C, D, A, B, X[14], 0xA679438E, 17);
  StepF(B, C, D, A, X[15], 0x49B40821, 22);

  StepG(A, B, C, D, X[ 1], 0xF61E2562,  5);
  StepG(D, A, B, C, X[ 6], 0xC040B340,  9);
  StepG(C, D, A, B, X[11], 0x265E5A51, 14);
  StepG(B, C, D, A, X[ 0], 0xE9B6C7AA, 20);
  StepG(A, B, C, D, X[ 5], 0xD62F105D,  5);
  StepG(D, A, B, C, X[10], 0x02441453,  9);
  StepG(C, D, A, B, X[15], 0xD8A1E681, 14);
  StepG(B, C, D, A, X[ 4], 0xE7D3FBC8, 20);
  StepG(A, B, C, D, X[ 9], 0x21E1CDE6,  5);
  StepG(D, A, B, C, X[14], 0xC33707D6,  9);
  StepG(C, D, A, B, X[ 3], 0xF4D50D87, 14);
  StepG(B, C, D, A, X[ 8], 0x455A14ED, 20);
  StepG(A, B, C, D, X[13], 0xA9E3E905,  5);
  StepG(D, A, B, C, X[ 2], 0xFCEFA3F8,  9);
  StepG(C, D, A, B, X[ 7], 0x676F02D9, 14);
  StepG(B, C, D, A, X[12], 0x8D2A4C8A, 20);

  StepH(A, B, C, D, X[ 5], 0xFFFA3942,  4);
  StepH(D, A, B, C, X[ 8], 0x8771F681, 11);
  StepH(C, D, A, B, X[11], 0x6D9D6122, 16);
  StepH(B, C, D, A, X[14], 0xFDE5380C, 23);
  StepH(A, B, C, D, X[ 1], 0xA4BEEA44,  4);
  StepH(D, A, B, C, X[ 4], 0x4BDECFA9, 11);
  StepH(C, D, A, B, X[ 7], 0xF6BB4B60, 16);
  StepH(B, C, D, A, X[10], 0xBEBFBC70, 23);
  StepH(A, B, C, D, X[13], 0x289B7EC6,  4);
  StepH(D, A, B, C, X[ 0], 0xEAA127FA, 11);
  StepH(C, D, A, B, X[ 3], 0xD4EF3085, 16);
  StepH(B, C, D, A, X[ 6], 0x04881D05, 23);
  StepH(A, B, C, D, X[ 9], 0xD9D4D039,  4);
  StepH(D, A, B, C, X[12], 0xE6DB99E5, 11);
  StepH(C, D, A, B, X[15], 0x1FA27CF8, 16);
  StepH(B, C, D, A, X[ 2], 0xC4AC5665, 23);

  StepI(A, B, C, D, X[ 0], 0xF4292244,  6);
  StepI(D, A, B, C, X[ 7], 0x432AFF97, 10);
  StepI(C, D, A, B, X[14], 0xAB9423A7, 15);
  StepI(B, C, D, A, X[ 5], 0xFC93A039, 21);
  StepI(A, B, C, D, X[12], 0x655B59C3,  6);
  StepI(D, A, B, C, X[ 3], 0x8F0CCC92, 10);
  StepI(C, D, A, B, X[10], 0xFFEFF47D, 15);
  StepI(B, C, D, A, X[ 1], 0x85845DD1, 21);
  StepI(A, B, C, D, X[ 8], 0x6FA87E4F,  6);
  StepI(D, A, B, C, X[15], 0xFE2CE6E0, 10);
  StepI(C, D, A, B, X[ 6], 0xA3014314, 15);
  StepI(B, C, D, A, X[13], 0x4E0811A1, 21);
  StepI(A, B, C, D, X[ 4], 0xF7537E82,  6);
  StepI(D, A, B, C, X[11], 0xBD3AF235, 10);
  StepI(C, D, A, B, X[ 2], 0x2AD7D2BB, 15);
  StepI(B, C, D, A, X[ 9], 0xEB86D391, 21);
  // clang-format on

  Context.State[0] += A;
  Context.State[1] += B;
  Context.State[2] += C;
  Context.State[3] += D;

  // Restores the invariant that bytes at BufLen and beyond are zero.
  Context.BufLen = 0;
  std::memset(Context.Buffer, 0, sizeof Context.Buffer);
}

} // namespace digest
