// The block function, private to the engine: the 64 steps of one block, and
// MD5Transform, which compresses the full block in Context.Buffer into Context.State and
// then empties the buffer.
#pragma once

#include "digest/md5.h"

#include <bit>
#include <cstring>

namespace digest {
namespace md5_block {

constexpr uint32_t RotateLeft(uint32_t X, uint8_t N) {
  return std::rotl(X, N);
}

// Makes the compiler form V before using it: the sum of the terms that do not need b is
// complete before the one that does joins it. Left alone, clang re-associates the constant
// to the end of the chain, one add more per step.
inline uint32_t Early(uint32_t V) {
#if defined(__GNUC__) || defined(__clang__)
  __asm__("" : "+r"(V));
#endif
  return V;
}

// Makes the stores to the memory at P happen before this point and later reads read it.
// Without it the compiler takes a block's words straight from the input and drops the copy
// into Buffer as dead, the buffer being emptied right after.
inline void Materialise(const void *P) {
#if defined(__GNUC__) || defined(__clang__)
  __asm__ __volatile__("" : : "r"(P) : "memory");
#else
  static_cast<void>(P);
#endif
}

// Each step is a = b + RotateLeft(a + f(b, c, d) + X[k] + T[i], s). MD5 is one long
// dependency chain through b, so everything that does not need b (a, X[k], T[i] and the
// parts of f that use only c and d) is added first, off the critical path. From b to the
// new a: F and I take 5 operations, G and H 4.
inline void StepF(uint32_t &A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, uint32_t T,
                  uint8_t S) {
  A = B + RotateLeft(Early(A + X + T) + (D ^ (B & (C ^ D))), S);
}
// G = (b & d) | (c & ~d); the two halves never share a bit, so | is +, and c & ~d
// joins the early sum.
inline void StepG(uint32_t &A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, uint32_t T,
                  uint8_t S) {
  A = B + RotateLeft(Early(A + X + T + (C & ~D)) + (B & D), S);
}
inline void StepH(uint32_t &A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, uint32_t T,
                  uint8_t S) {
  A = B + RotateLeft(Early(A + X + T) + (B ^ (C ^ D)), S);
}
inline void StepI(uint32_t &A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, uint32_t T,
                  uint8_t S) {
  A = B + RotateLeft(Early(A + X + T) + (C ^ (B | ~D)), S);
}

constexpr uint32_t LoadLE32(const uint8_t *P) {
  return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24;
}

// The additive constants: T[i - 1] = floor(2^32 * |sin(i)|), i = 1..64, in radians.
// clang-format off
inline constexpr uint32_t T[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE,
    0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE,
    0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA,
    0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED,
    0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C,
    0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05,
    0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039,
    0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1,
    0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};
// clang-format on

// The chaining words A, B, C, D while blocks are being compressed. Kept in registers
// across the blocks of one update: a store and reload between blocks lands on the chain.
struct TChain {
  uint32_t A, B, C, D;
};

// The 64 steps over one block of 16 words, added into Chain.
[[gnu::always_inline]] inline void Compress(TChain &Chain, const uint32_t (&X)[16]) {
  uint32_t A = Chain.A, B = Chain.B, C = Chain.C, D = Chain.D;
  // Roles rotate by argument order; the word index and the shift follow RFC 1321.
  // clang-format off
  StepF(A, B, C, D, X[ 0], T[ 0],  7);
  StepF(D, A, B, C, X[ 1], T[ 1], 12);
  StepF(C, D, A, B, X[ 2], T[ 2], 17);
  StepF(B, C, D, A, X[ 3], T[ 3], 22);
  StepF(A, B, C, D, X[ 4], T[ 4],  7);
  StepF(D, A, B, C, X[ 5], T[ 5], 12);
  StepF(C, D, A, B, X[ 6], T[ 6], 17);
  StepF(B, C, D, A, X[ 7], T[ 7], 22);
  StepF(A, B, C, D, X[ 8], T[ 8],  7);
  StepF(D, A, B, C, X[ 9], T[ 9], 12);
  StepF(C, D, A, B, X[10], T[10], 17);
  StepF(B, C, D, A, X[11], T[11], 22);
  StepF(A, B, C, D, X[12], T[12],  7);
  StepF(D, A, B, C, X[13], T[13], 12);
  StepF(C, D, A, B, X[14], T[14], 17);
  StepF(B, C, D, A, X[15], T[15], 22);

  StepG(A, B, C, D, X[ 1], T[16],  5);
  StepG(D, A, B, C, X[ 6], T[17],  9);
  StepG(C, D, A, B, X[11], T[18], 14);
  StepG(B, C, D, A, X[ 0], T[19], 20);
  StepG(A, B, C, D, X[ 5], T[20],  5);
  StepG(D, A, B, C, X[10], T[21],  9);
  StepG(C, D, A, B, X[15], T[22], 14);
  StepG(B, C, D, A, X[ 4], T[23], 20);
  StepG(A, B, C, D, X[ 9], T[24],  5);
  StepG(D, A, B, C, X[14], T[25],  9);
  StepG(C, D, A, B, X[ 3], T[26], 14);
  StepG(B, C, D, A, X[ 8], T[27], 20);
  StepG(A, B, C, D, X[13], T[28],  5);
  StepG(D, A, B, C, X[ 2], T[29],  9);
  StepG(C, D, A, B, X[ 7], T[30], 14);
  StepG(B, C, D, A, X[12], T[31], 20);

  StepH(A, B, C, D, X[ 5], T[32],  4);
  StepH(D, A, B, C, X[ 8], T[33], 11);
  StepH(C, D, A, B, X[11], T[34], 16);
  StepH(B, C, D, A, X[14], T[35], 23);
  StepH(A, B, C, D, X[ 1], T[36],  4);
  StepH(D, A, B, C, X[ 4], T[37], 11);
  StepH(C, D, A, B, X[ 7], T[38], 16);
  StepH(B, C, D, A, X[10], T[39], 23);
  StepH(A, B, C, D, X[13], T[40],  4);
  StepH(D, A, B, C, X[ 0], T[41], 11);
  StepH(C, D, A, B, X[ 3], T[42], 16);
  StepH(B, C, D, A, X[ 6], T[43], 23);
  StepH(A, B, C, D, X[ 9], T[44],  4);
  StepH(D, A, B, C, X[12], T[45], 11);
  StepH(C, D, A, B, X[15], T[46], 16);
  StepH(B, C, D, A, X[ 2], T[47], 23);

  StepI(A, B, C, D, X[ 0], T[48],  6);
  StepI(D, A, B, C, X[ 7], T[49], 10);
  StepI(C, D, A, B, X[14], T[50], 15);
  StepI(B, C, D, A, X[ 5], T[51], 21);
  StepI(A, B, C, D, X[12], T[52],  6);
  StepI(D, A, B, C, X[ 3], T[53], 10);
  StepI(C, D, A, B, X[10], T[54], 15);
  StepI(B, C, D, A, X[ 1], T[55], 21);
  StepI(A, B, C, D, X[ 8], T[56],  6);
  StepI(D, A, B, C, X[15], T[57], 10);
  StepI(C, D, A, B, X[ 6], T[58], 15);
  StepI(B, C, D, A, X[13], T[59], 21);
  StepI(A, B, C, D, X[ 4], T[60],  6);
  StepI(D, A, B, C, X[11], T[61], 10);
  StepI(C, D, A, B, X[ 2], T[62], 15);
  StepI(B, C, D, A, X[ 9], T[63], 21);
  // clang-format on

  Chain.A += A;
  Chain.B += B;
  Chain.C += C;
  Chain.D += D;
}

} // namespace md5_block

// Compresses the full block in Context.Buffer into Context.State and empties the buffer.
// Inline in MD5Update and MD5Final: a call, its saved registers and its reloads would sit
// on the chain.
[[gnu::always_inline]] inline void MD5Transform(TMD5Context &Context) {
  using namespace md5_block;
  uint32_t X[16];
  for (int K = 0; K < 16; ++K)
    X[K] = LoadLE32(Context.Buffer + 4 * K);
  TChain Chain{Context.State[0], Context.State[1], Context.State[2], Context.State[3]};
  Compress(Chain, X);
  Context.State[0] = Chain.A;
  Context.State[1] = Chain.B;
  Context.State[2] = Chain.C;
  Context.State[3] = Chain.D;

  // Restores the invariant that bytes at BufLen and beyond are zero.
  Context.BufLen = 0;
  std::memset(Context.Buffer, 0, sizeof Context.Buffer);
}

} // namespace digest
