// The block loop for CPUs with AVX-512F and AVX-512VL. The chaining words live in the low
// lane of four vector registers: vpternlogd computes each of F, G, H and I in one
// operation and vprold rotates, so a step's path from b to the new a is four operations
// (logic, add, rotate, add) where the portable F and I need five. Compiled for these
// features by the function's target attribute only; MD5Update calls it when the CPU has
// them. Here too, timed against scalar chains, the operations whose latencies decide
// whether this loop is used.
#include "digest/md5_block.h"
#include "digest/md5_dispatch.h"

#include <immintrin.h>
#include <x86intrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace digest::dispatch {
namespace {

// The truth tables of F, G, H, I for vpternlogd with b, c, d as its operands in this order:
// b is 0xF0, c is 0xCC, d is 0xAA; F = (b & c) | (~b & d), G = (b & d) | (c & ~d),
// H = b ^ c ^ d, I = c ^ (b | ~d).
constexpr int LogicF = 0xCA, LogicG = 0xE4, LogicH = 0x96, LogicI = 0x39;

// Step I of the schedule, with a + X[k] + T[i] formed before b's term joins it (the asm
// keeps the compiler from re-associating that sum onto the chain).
template <std::size_t I>
[[gnu::target("avx512f,avx512vl"), gnu::always_inline]] inline void
Step(__m128i &A, __m128i B, __m128i C, __m128i D, const uint32_t (&XT)[64]) {
  constexpr int Logic = I < 16 ? LogicF : I < 32 ? LogicG : I < 48 ? LogicH : LogicI;
  __m128i Early = _mm_add_epi32(A, _mm_set1_epi32(static_cast<int>(XT[I])));
  __asm__("" : "+v"(Early));
  const __m128i Sum = _mm_add_epi32(Early, _mm_ternarylogic_epi32(B, C, D, Logic));
  A = _mm_add_epi32(B, _mm_rol_epi32(Sum, md5_block::Schedule[I].Shift));
}

// Steps I to I + 3, the roles rotating by argument order as in the portable loop.
template <std::size_t I>
[[gnu::target("avx512f,avx512vl"), gnu::always_inline]] inline void
FourSteps(__m128i &A, __m128i &B, __m128i &C, __m128i &D, const uint32_t (&XT)[64]) {
  Step<I>(A, B, C, D, XT);
  Step<I + 1>(D, A, B, C, XT);
  Step<I + 2>(C, D, A, B, XT);
  Step<I + 3>(B, C, D, A, XT);
}

template <std::size_t... Quad>
[[gnu::target("avx512f,avx512vl"), gnu::always_inline]] inline void
AllSteps(__m128i &A, __m128i &B, __m128i &C, __m128i &D, const uint32_t (&XT)[64],
         std::index_sequence<Quad...>) {
  (FourSteps<4 * Quad>(A, B, C, D, XT), ...);
}

// The schedule's word indices as the permutes' index vectors want them: 32-bit lanes,
// aligned.
struct alignas(32) TOrder {
  uint32_t Word[64];
};
constexpr TOrder Order = [] {
  TOrder Result{};
  for (std::size_t I = 0; I < 64; ++I)
    Result.Word[I] = md5_block::Schedule[I].Word;
  return Result;
}();

// X[k] + T[i] for all 64 steps, in step order: round r visits the words in its order.
[[gnu::target("avx512f,avx512vl")]] inline void AddConstants(const uint8_t *Block,
                                                             uint32_t (&XT)[64]) {
  // The words are little-endian in the block, as on every CPU that runs this.
  const __m256i Lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Block));
  const __m256i Hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Block + 32));
  for (int R = 0; R < 4; ++R) {
    for (int Half = 0; Half < 2; ++Half) {
      const int First = 16 * R + 8 * Half;
      const __m256i Index =
          _mm256_load_si256(reinterpret_cast<const __m256i *>(&Order.Word[First]));
      const __m256i Words = _mm256_permutex2var_epi32(Lo, Index, Hi);
      const __m256i Constants =
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&md5_block::T[First]));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(&XT[First]),
                          _mm256_add_epi32(Words, Constants));
    }
  }
}

// The time stamp counter, once every earlier instruction has completed (the chain included)
// and before any later one starts.
inline uint64_t Ticks() {
  _mm_lfence();
  const uint64_t Now = __rdtsc();
  _mm_lfence();
  return Now;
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
    AllSteps(A, B, C, D, XT, std::make_index_sequence<16>{});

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

// Eight operations a round in a loop, so the code stays small; the counter's decrement and
// branch run beside the chain.
[[gnu::target("avx512f,avx512vl")]] uint64_t TimeChain(TLatencyChain Chain, uint64_t Iterations) {
  uint64_t Scalar = 1;
  __m128i Vector = _mm_set1_epi32(1);
  const __m128i Other = _mm_set1_epi32(3);
  const uint64_t Start = Ticks();
  switch (Chain) {
  case TLatencyChain::ScalarAdd:
    __asm__ volatile("1:\n\t.rept 8\n\taddl $1, %k0\n\t.endr\n\tdec %1\n\tjnz 1b"
                     : "+r"(Scalar), "+r"(Iterations));
    break;
  case TLatencyChain::ScalarRotate:
    __asm__ volatile("1:\n\t.rept 8\n\troll $7, %k0\n\t.endr\n\tdec %1\n\tjnz 1b"
                     : "+r"(Scalar), "+r"(Iterations));
    break;
  case TLatencyChain::VectorAdd:
    __asm__ volatile("1:\n\t.rept 8\n\tvpaddd %2, %0, %0\n\t.endr\n\tdec %1\n\tjnz 1b"
                     : "+v"(Vector), "+r"(Iterations)
                     : "v"(Other));
    break;
  case TLatencyChain::VectorLogic:
    __asm__ volatile("1:\n\t.rept 8\n\tvpternlogd $0xCA, %2, %2, %0\n\t.endr\n\tdec %1\n\tjnz 1b"
                     : "+v"(Vector), "+r"(Iterations)
                     : "v"(Other));
    break;
  case TLatencyChain::VectorRotate:
    __asm__ volatile("1:\n\t.rept 8\n\tvprold $7, %0, %0\n\t.endr\n\tdec %1\n\tjnz 1b"
                     : "+v"(Vector), "+r"(Iterations));
    break;
  }
  return Ticks() - Start;
}

} // namespace digest::dispatch
