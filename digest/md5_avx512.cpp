// The block loop for CPUs with AVX-512F and AVX-512VL. The chaining words live in the low
// lane of four vector registers: vpternlogd computes each of F, G, H and I in one
// operation and vprold rotates, so a step's path from b to the new a is four operations
// (logic, add, rotate, add) where the portable F and I need five. Compiled for these
// features by the function's target attribute only; MD5Update calls it when the CPU has
// them.
#include "digest/md5_block.h"
#include "digest/md5_dispatch.h"

#include <immintrin.h>

namespace digest::dispatch {
namespace {

// The truth tables of F, G, H, I for vpternlogd with b, c, d as its operands in this order:
// b is 0xF0, c is 0xCC, d is 0xAA; F = (b & c) | (~b & d), G = (b & d) | (c & ~d),
// H = b ^ c ^ d, I = c ^ (b | ~d).
constexpr int F = 0xCA, G = 0xE4, H = 0x96, I = 0x39;

// One step, with a + X[k] + T[i] formed before b's term joins it (the asm keeps the
// compiler from re-associating that sum onto the chain).
template <int Logic, int S>
[[gnu::target("avx512f,avx512vl"), gnu::always_inline]] inline void
Step(__m128i &A, __m128i B, __m128i C, __m128i D, const uint32_t &XT) {
  __m128i Early = _mm_add_epi32(A, _mm_set1_epi32(static_cast<int>(XT)));
  __asm__("" : "+v"(Early));
  const __m128i Sum = _mm_add_epi32(Early, _mm_ternarylogic_epi32(B, C, D, Logic));
  A = _mm_add_epi32(B, _mm_rol_epi32(Sum, S));
}

// X[k] + T[i] for all 64 steps, in step order: round r visits the words in its order.
[[gnu::target("avx512f,avx512vl")]] inline void AddConstants(const uint8_t *Block,
                                                             uint32_t (&XT)[64]) {
  // clang-format off
  alignas(32) static constexpr uint32_t Order[4][16] = {
      { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15},
      { 1,  6, 11,  0,  5, 10, 15,  4,  9, 14,  3,  8, 13,  2,  7, 12},
      { 5,  8, 11, 14,  1,  4,  7, 10, 13,  0,  3,  6,  9, 12, 15,  2},
      { 0,  7, 14,  5, 12,  3, 10,  1,  8, 15,  6, 13,  4, 11,  2,  9},
  };
  // clang-format on
  // The words are little-endian in the block, as on every CPU that runs this.
  const __m256i Lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Block));
  const __m256i Hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Block + 32));
  for (int R = 0; R < 4; ++R) {
    for (int Half = 0; Half < 2; ++Half) {
      const int First = 16 * R + 8 * Half;
      const __m256i Index =
          _mm256_load_si256(reinterpret_cast<const __m256i *>(&Order[R][8 * Half]));
      const __m256i Words = _mm256_permutex2var_epi32(Lo, Index, Hi);
      const __m256i Constants =
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&md5_block::T[First]));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(&XT[First]),
                          _mm256_add_epi32(Words, Constants));
    }
  }
}

} // namespace

[[gnu::target("avx512f,avx512vl")]] void Avx512Blocks(TMD5Context &Context, const uint8_t *Bytes,
                                                      std::size_t Blocks) {
  __m128i A0 = _mm_cvtsi32_si128(static_cast<int>(Context.State[0]));
  __m128i B0 = _mm_cvtsi32_si128(static_cast<int>(Context.State[1]));
  __m128i C0 = _mm_cvtsi32_si128(static_cast<int>(Context.State[2]));
  __m128i D0 = _mm_cvtsi32_si128(static_cast<int>(Context.State[3]));
  for (; Blocks != 0; --Blocks, Bytes += sizeof Context.Buffer) {
    // The copy and the emptying in 256-bit halves, written out: the compiler's own copy
    // would use 512-bit moves, which lower the clock of some Intel cores.
    auto *Buffer = reinterpret_cast<__m256i *>(Context.Buffer);
    _mm256_storeu_si256(Buffer, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Bytes)));
    _mm256_storeu_si256(Buffer + 1,
                        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Bytes + 32)));
    md5_block::Materialise(Context.Buffer);
    // Each step adds its word from memory (a broadcast operand of its first add): taking
    // 64 lanes out of vector registers would cost more operations than the steps.
    alignas(32) uint32_t XT[64];
    AddConstants(Context.Buffer, XT);
    md5_block::Materialise(XT);
    _mm256_storeu_si256(Buffer, _mm256_setzero_si256());
    md5_block::Materialise(Buffer); // else clang merges the halves into one 512-bit store
    _mm256_storeu_si256(Buffer + 1, _mm256_setzero_si256());

    __m128i A = A0, B = B0, C = C0, D = D0;
    // Roles rotate by argument order, as in the portable steps; the shifts follow RFC 1321.
    // clang-format off
    Step<F,  7>(A, B, C, D, XT[ 0]); Step<F, 12>(D, A, B, C, XT[ 1]);
    Step<F, 17>(C, D, A, B, XT[ 2]); Step<F, 22>(B, C, D, A, XT[ 3]);
    Step<F,  7>(A, B, C, D, XT[ 4]); Step<F, 12>(D, A, B, C, XT[ 5]);
    Step<F, 17>(C, D, A, B, XT[ 6]); Step<F, 22>(B, C, D, A, XT[ 7]);
    Step<F,  7>(A, B, C, D, XT[ 8]); Step<F, 12>(D, A, B, C, XT[ 9]);
    Step<F, 17>(C, D, A, B, XT[10]); Step<F, 22>(B, C, D, A, XT[11]);
    Step<F,  7>(A, B, C, D, XT[12]); Step<F, 12>(D, A, B, C, XT[13]);
    Step<F, 17>(C, D, A, B, XT[14]); Step<F, 22>(B, C, D, A, XT[15]);

    Step<G,  5>(A, B, C, D, XT[16]); Step<G,  9>(D, A, B, C, XT[17]);
    Step<G, 14>(C, D, A, B, XT[18]); Step<G, 20>(B, C, D, A, XT[19]);
    Step<G,  5>(A, B, C, D, XT[20]); Step<G,  9>(D, A, B, C, XT[21]);
    Step<G, 14>(C, D, A, B, XT[22]); Step<G, 20>(B, C, D, A, XT[23]);
    Step<G,  5>(A, B, C, D, XT[24]); Step<G,  9>(D, A, B, C, XT[25]);
    Step<G, 14>(C, D, A, B, XT[26]); Step<G, 20>(B, C, D, A, XT[27]);
    Step<G,  5>(A, B, C, D, XT[28]); Step<G,  9>(D, A, B, C, XT[29]);
    Step<G, 14>(C, D, A, B, XT[30]); Step<G, 20>(B, C, D, A, XT[31]);

    Step<H,  4>(A, B, C, D, XT[32]); Step<H, 11>(D, A, B, C, XT[33]);
    Step<H, 16>(C, D, A, B, XT[34]); Step<H, 23>(B, C, D, A, XT[35]);
    Step<H,  4>(A, B, C, D, XT[36]); Step<H, 11>(D, A, B, C, XT[37]);
    Step<H, 16>(C, D, A, B, XT[38]); Step<H, 23>(B, C, D, A, XT[39]);
    Step<H,  4>(A, B, C, D, XT[40]); Step<H, 11>(D, A, B, C, XT[41]);
    Step<H, 16>(C, D, A, B, XT[42]); Step<H, 23>(B, C, D, A, XT[43]);
    Step<H,  4>(A, B, C, D, XT[44]); Step<H, 11>(D, A, B, C, XT[45]);
    Step<H, 16>(C, D, A, B, XT[46]); Step<H, 23>(B, C, D, A, XT[47]);

    Step<I,  6>(A, B, C, D, XT[48]); Step<I, 10>(D, A, B, C, XT[49]);
    Step<I, 15>(C, D, A, B, XT[50]); Step<I, 21>(B, C, D, A, XT[51]);
    Step<I,  6>(A, B, C, D, XT[52]); Step<I, 10>(D, A, B, C, XT[53]);
    Step<I, 15>(C, D, A, B, XT[54]); Step<I, 21>(B, C, D, A, XT[55]);
    Step<I,  6>(A, B, C, D, XT[56]); Step<I, 10>(D, A, B, C, XT[57]);
    Step<I, 15>(C, D, A, B, XT[58]); Step<I, 21>(B, C, D, A, XT[59]);
    Step<I,  6>(A, B, C, D, XT[60]); Step<I, 10>(D, A, B, C, XT[61]);
    Step<I, 15>(C, D, A, B, XT[62]); Step<I, 21>(B, C, D, A, XT[63]);
    // clang-format on

    A0 = _mm_add_epi32(A0, A);
    B0 = _mm_add_epi32(B0, B);
    C0 = _mm_add_epi32(C0, C);
    D0 = _mm_add_epi32(D0, D);
  }
  Context.State[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(A0));
  Context.State[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(B0));
  Context.State[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(C0));
  Context.State[3] = static_cast<uint32_t>(_mm_cvtsi128_si32(D0));
}

} // namespace digest::dispatch
