// The routines: MD5Init, MD5Update, MD5Final, MD5HexDigest. Whole blocks go to the block
// loop dispatch chose; a block completed in the buffer, and the last, to MD5Transform.
#include "digest/md5.h"

#include "digest/md5_block.h"
#include "digest/md5_dispatch.h"
#include "platform/runtime/sysutils.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace digest {
namespace {

void StoreLE32(uint8_t *P, uint32_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
  P[2] = static_cast<uint8_t>(V >> 16);
  P[3] = static_cast<uint8_t>(V >> 24);
}

// Makes the zeroing of memory that is dead afterwards stick: dead-store elimination
// would otherwise drop it.
void KeepZeroed(void *P, std::size_t Size) {
#if defined(__GNUC__) || defined(__clang__)
  // The compiler must assume the asm reads the memory behind P, so the stores stay.
  static_cast<void>(Size);
  __asm__ __volatile__("" : : "r"(P) : "memory");
#else
  // Elsewhere, zero again through a volatile pointer: every one of these stores is kept.
  for (auto *Byte = static_cast<volatile unsigned char *>(P); Size != 0; --Size)
    *Byte++ = 0;
#endif
}

// Byte's two upper-case hex digits at Out, from its two-character text. They are copied one
// by one: a two-byte load of a piece just written byte by byte would stall.
[[gnu::always_inline]] inline void PutHex(char *Out, uint8_t Byte) {
  const std::string Piece = platform::IntToHex(Byte, 2);
  Out[0] = Piece[0];
  Out[1] = Piece[1];
}

// The 16 bytes' digits, written out rather than in a loop: in the loop, g++ kept each
// byte's two-character text as a string on the stack, five stores a byte besides the two
// digits (some 80 stores, 14% of a 55-byte MD5HexDigest); written out, each text is taken
// apart and only the digits are stored, as a table-driven loop would.
template <std::size_t... Index>
[[gnu::always_inline]] inline void PutHexDigits(char *Out, const uint8_t (&Digest)[16],
                                                std::index_sequence<Index...>) {
  (PutHex(Out + 2 * Index, Digest[Index]), ...);
}

// MD5Update counts in 32 bits: a text that does not fit one call goes in pieces.
constexpr std::size_t MaxPiece = std::numeric_limits<uint32_t>::max();

} // namespace

void MD5Clear(TMD5Context &Context) {
  // Field by field: fixed 16- and 64-byte clears become a few vector stores, where one
  // clear of the whole 92-byte record costs a slow-starting string instruction.
  Context.BufLen = 0;
  Context.BitCountLo = 0;
  Context.BitCountHi = 0;
  std::memset(Context.State, 0, sizeof Context.State);
  std::memset(Context.Buffer, 0, sizeof Context.Buffer);
  KeepZeroed(&Context, sizeof Context);
}

void MD5Init(TMD5Context &Context) {
  MD5Clear(Context);
  Context.State[0] = 0x67452301;
  Context.State[1] = 0xEFCDAB89;
  Context.State[2] = 0x98BADCFE;
  Context.State[3] = 0x10325476;
}

void MD5Update(TMD5Context &Context, const void *Data, uint32_t Len) {
  // The new low word first and the high word from it: as two scalar sums. (Updated
  // side by side, the two words become one vector add whose 8-byte load straddles the
  // stores MD5Init has just made, and waits for them to reach the cache.)
  const uint32_t Bits = Len << 3;
  const uint32_t Lo = Context.BitCountLo + Bits;
  Context.BitCountHi += (Len >> 29) + (Lo < Bits ? 1 : 0);
  Context.BitCountLo = Lo;
  if (Len == 0)
    return;

  const auto *Bytes = static_cast<const uint8_t *>(Data);
  if (Context.BufLen != 0) {
    const uint32_t Avail = 64 - Context.BufLen;
    if (Avail > Len) {
      std::memcpy(Context.Buffer + Context.BufLen, Bytes, Len);
      Context.BufLen += Len;
      return;
    }
    std::memcpy(Context.Buffer + Context.BufLen, Bytes, Avail);
    Bytes += Avail;
    Len -= Avail;
    MD5Transform(Context);
  }
  // Whole blocks: each is still copied into Buffer, compressed and emptied from there, but
  // the chaining words stay in registers from the first block to the last.
  if (const uint32_t Blocks = Len / 64; Blocks != 0) {
    dispatch::BlockLoop()(Context, Bytes, Blocks);
    Bytes += std::size_t{Blocks} * 64;
    Len %= 64;
  }
  if (Len != 0)
    std::memcpy(Context.Buffer, Bytes, Len);
  Context.BufLen = Len;
}

void MD5Final(TMD5Context &Context, uint8_t (&Digest)[16]) {
  // Everything after the marker is already zero, so no padding is written here.
  Context.Buffer[Context.BufLen] = 0x80;
  if (Context.BufLen >= 56)
    MD5Transform(Context);
  StoreLE32(Context.Buffer + 56, Context.BitCountLo);
  StoreLE32(Context.Buffer + 60, Context.BitCountHi);
  MD5Transform(Context);
  for (int I = 0; I < 4; ++I)
    StoreLE32(Digest + 4 * I, Context.State[I]);
  MD5Clear(Context);
}

std::string MD5HexDigest(std::string Text) {
  TMD5Context Context;
  MD5Init(Context);
  const char *Data = Text.data();
  std::size_t Left = Text.size();
  do {
    const auto Piece = static_cast<uint32_t>(std::min(Left, MaxPiece));
    MD5Update(Context, Data, Piece);
    Data += Piece;
    Left -= Piece;
  } while (Left != 0);

  uint8_t Digest[16];
  MD5Final(Context, Digest);
  // Each byte's two digits go to their place in the result: the same text as appending
  // them in order, without a capacity check per character.
  std::string Result(2 * sizeof Digest, '0');
  PutHexDigits(Result.data(), Digest, std::make_index_sequence<sizeof Digest>{});
  MD5Clear(Context);
  return Result;
}

} // namespace digest
