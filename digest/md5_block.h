// The block function, private to the engine: the 64 steps of one block, and
// MD5Transform, which compresses the full block in Context.Buffer into Context.State and
// then empties the buffer.
#pragma once

#include "digest/md5.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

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

// The schedule of RFC 1321, which both block loops follow: step I (0..63) adds word
// Schedule[I].Word of the block and T[I], and rotates left by Schedule[I].Shift. Rounds of
// 16 steps use F, G, H and I in turn; within a round the words go in steps of 1, 5, 3 and
// 7 from 0, 1, 5 and 0, and the shifts repeat every four steps.
struct TStep {
  uint8_t Word;
  uint8_t Shift;
};
// clang-format off
inline constexpr TStep Schedule[64] = {
    { 0,  7}, { 1, 12}, { 2, 17}, { 3, 22}, { 4,  7}, { 5, 12}, { 6, 17}, { 7, 22},
    { 8,  7}, { 9, 12}, {10, 17}, {11, 22}, {12,  7}, {13, 12}, {14, 17}, {15, 22},

    { 1,  5}, { 6,  9}, {11, 14}, { 0, 20}, { 5,  5}, {10,  9}, {15, 14}, { 4, 20},
    { 9,  5}, {14,  9}, { 3, 14}, { 8, 20}, {13,  5}, { 2,  9}, { 7, 14}, {12, 20},

    { 5,  4}, { 8, 11}, {11, 16}, {14, 23}, { 1,  4}, { 4, 11}, { 7, 16}, {10, 23},
    {13,  4}, { 0, 11}, { 3, 16}, { 6, 23}, { 9,  4}, {12, 11}, {15, 16}, { 2, 23},

    { 0,  6}, { 7, 10}, {14, 15}, { 5, 21}, {12,  6}, { 3, 10}, {10, 15}, { 1, 21},
    { 8,  6}, {15, 10}, { 6, 15}, {13, 21}, { 4,  6}, {11, 10}, { 2, 15}, { 9, 21},
};
// clang-format on

// The chaining words A, B, C, D while blocks are being compressed. Kept in registers
// across the blocks of one update: a store and reload between blocks lands on the chain.
struct TChain {
  uint32_t A, B, C, D;
};

// One step of the schedule, on 32-bit words: round I / 16 picks the function.
template <std::size_t I>
[[gnu::always_inline]] inline void Step(uint32_t &A, uint32_t B, uint32_t C, uint32_t D,
                                        const uint32_t (&X)[16]) {
  constexpr uint32_t Word = Schedule[I].Word;
  constexpr uint8_t Shift = Schedule[I].Shift;
  if constexpr (I < 16)
    StepF(A, B, C, D, X[Word], T[I], Shift);
  else if constexpr (I < 32)
    StepG(A, B, C, D, X[Word], T[I], Shift);
  else if constexpr (I < 48)
    StepH(A, B, C, D, X[Word], T[I], Shift);
  else
    StepI(A, B, C, D, X[Word], T[I], Shift);
}

// Steps I to I + 3, the roles rotating by argument order.
template <std::size_t I>
[[gnu::always_inline]] inline void FourSteps(uint32_t &A, uint32_t &B, uint32_t &C, uint32_t &D,
                                             const uint32_t (&X)[16]) {
  Step<I>(A, B, C, D, X);
  Step<I + 1>(D, A, B, C, X);
  Step<I + 2>(C, D, A, B, X);
  Step<I + 3>(B, C, D, A, X);
}

template <std::size_t... Quad>
[[gnu::always_inline]] inline void AllSteps(uint32_t &A, uint32_t &B, uint32_t &C, uint32_t &D,
                                            const uint32_t (&X)[16], std::index_sequence<Quad...>) {
  (FourSteps<4 * Quad>(A, B, C, D, X), ...);
}

// The 64 steps over one block of 16 words, added into Chain.
[[gnu::always_inline]] inline void Compress(TChain &Chain, const uint32_t (&X)[16]) {
  uint32_t A = Chain.A, B = Chain.B, C = Chain.C, D = Chain.D;
  AllSteps(A, B, C, D, X, std::make_index_sequence<16>{});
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
