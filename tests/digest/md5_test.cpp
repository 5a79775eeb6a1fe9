#include "digest/md5.h"
#include "oracle.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cstring>
#include <vector>

using digest::TMD5Context;

namespace {

std::array<uint8_t, 16> Digest(TMD5Context &Context) {
  uint8_t Out[16];
  digest::MD5Final(Context, Out);
  std::array<uint8_t, 16> Result;
  std::memcpy(Result.data(), Out, sizeof Out);
  return Result;
}

std::array<uint8_t, 16> DigestInOneCall(std::string_view Bytes) {
  TMD5Context Context;
  digest::MD5Init(Context);
  digest::MD5Update(Context, Bytes.data(), static_cast<uint32_t>(Bytes.size()));
  return Digest(Context);
}

bool AllZero(const TMD5Context &Context) {
  static const TMD5Context Zero{};
  return std::memcmp(&Context, &Zero, sizeof Context) == 0;
}

// Bytes at BufLen and beyond are zero between calls, and BufLen never rests at 64.
void ExpectBufferInvariant(const TMD5Context &Context) {
  ASSERT_LT(Context.BufLen, 64u);
  for (uint32_t I = Context.BufLen; I < 64; ++I)
    ASSERT_EQ(Context.Buffer[I], 0) << "byte " << I << " with BufLen " << Context.BufLen;
}

TEST(MD5, MatchesTheRfc1321TestSuite) {
  for (const auto &Case : oracle::Rfc1321Suite)
    EXPECT_EQ(oracle::UpperHex(DigestInOneCall(Case.Message)), Case.Hex) << Case.Message;
}

TEST(MD5, EmptyMessageWithOrWithoutAnUpdate) {
  TMD5Context Context;
  digest::MD5Init(Context);
  EXPECT_EQ(oracle::UpperHex(Digest(Context)), "D41D8CD98F00B204E9800998ECF8427E");
  digest::MD5Init(Context);
  digest::MD5Update(Context, nullptr, 0);
  EXPECT_EQ(oracle::UpperHex(Digest(Context)), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(MD5, AgreesWithOpenSslAroundEveryPaddingBoundary) {
  for (const std::size_t Length :
       {0, 1, 2, 54, 55, 56, 57, 63, 64, 65, 118, 119, 120, 121, 127, 128, 129, 183, 184, 1000}) {
    const std::string Message = oracle::Pattern(Length);
    EXPECT_EQ(DigestInOneCall(Message), oracle::MD5(Message)) << "length " << Length;
  }
}

TEST(MD5, FullBlockIsCompressedInsideUpdate) {
  const std::string Message = oracle::Pattern(64);
  TMD5Context Context;
  digest::MD5Init(Context);
  digest::MD5Update(Context, Message.data(), 63);
  EXPECT_EQ(Context.BufLen, 63u);
  EXPECT_EQ(std::memcmp(Context.Buffer, Message.data(), 63), 0);
  ExpectBufferInvariant(Context);

  digest::MD5Update(Context, Message.data() + 63, 1);
  EXPECT_EQ(Context.BufLen, 0u);
  ExpectBufferInvariant(Context);
  EXPECT_NE(Context.State[0], 0x67452301u);
  EXPECT_EQ(Digest(Context), oracle::MD5(Message));
}

// Every way of cutting a message into two or three pieces, empty pieces included,
// gives the digest of one call; the buffer invariant holds after every piece.
TEST(MD5, PiecesSplitAnywhereEqualOneCall) {
  const std::string Message = oracle::Pattern(150);
  const auto Expected = oracle::MD5(Message);
  for (std::size_t First = 0; First <= Message.size(); ++First) {
    for (std::size_t Second = First; Second <= Message.size(); Second += 7) {
      TMD5Context Context;
      digest::MD5Init(Context);
      const std::size_t Cuts[] = {0, First, Second, Message.size()};
      for (int I = 0; I < 3; ++I) {
        digest::MD5Update(Context, Message.data() + Cuts[I],
                          static_cast<uint32_t>(Cuts[I + 1] - Cuts[I]));
        ExpectBufferInvariant(Context);
      }
      ASSERT_EQ(Digest(Context), Expected) << "cuts at " << First << " and " << Second;
    }
  }
}

TEST(MD5, ByteAtATimeEqualsOneCall) {
  const std::string Message = oracle::Pattern(300);
  TMD5Context Context;
  digest::MD5Init(Context);
  for (const char &Byte : Message) {
    digest::MD5Update(Context, &Byte, 1);
    digest::MD5Update(Context, &Byte, 0);
  }
  EXPECT_EQ(Digest(Context), oracle::MD5(Message));
}

TEST(MD5, ContextIsAllZeroAfterFinal) {
  for (const std::size_t Length : {0, 3, 55, 56, 64, 100}) {
    const std::string Message = oracle::Pattern(Length);
    TMD5Context Context;
    digest::MD5Init(Context);
    digest::MD5Update(Context, Message.data(), static_cast<uint32_t>(Length));
    Digest(Context);
    EXPECT_TRUE(AllZero(Context)) << "length " << Length;
  }
  TMD5Context Dirty;
  std::memset(&Dirty, 0xA5, sizeof Dirty);
  digest::MD5Clear(Dirty);
  EXPECT_TRUE(AllZero(Dirty));
}

TEST(MD5, BitCountCarriesWhenTheLowWordWraps) {
  TMD5Context Context;
  digest::MD5Init(Context);
  Context.BitCountLo = 0xFFFFFFF8u; // one byte short of wrapping
  Context.BitCountHi = 0x00000007u;
  const char Byte = 'x';
  digest::MD5Update(Context, &Byte, 1);
  EXPECT_EQ(Context.BitCountLo, 0u);
  EXPECT_EQ(Context.BitCountHi, 8u);
  digest::MD5Update(Context, &Byte, 1);
  EXPECT_EQ(Context.BitCountLo, 8u);
  EXPECT_EQ(Context.BitCountHi, 8u);

  // Both words wrap together, modulo 2^64.
  Context.BitCountLo = 0xFFFFFFF8u;
  Context.BitCountHi = 0xFFFFFFFFu;
  digest::MD5Update(Context, &Byte, 1);
  EXPECT_EQ(Context.BitCountLo, 0u);
  EXPECT_EQ(Context.BitCountHi, 0u);
}

// 3 * 2^29 + 1 zero bytes, mapped from the kernel's zero page: no memory to fill.
TEST(MD5, CountOf2To29OrMoreCarriesItsTopBits) {
  constexpr uint32_t Len = 0x60000001u;
  void *Zeros = mmap(nullptr, Len, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(Zeros, MAP_FAILED);
  TMD5Context Context;
  digest::MD5Init(Context);
  digest::MD5Update(Context, Zeros, Len);
  EXPECT_EQ(Context.BitCountHi, 3u);
  EXPECT_EQ(Context.BitCountLo, 8u);
  // head -c $((0x60000001)) /dev/zero | md5sum
  EXPECT_EQ(oracle::UpperHex(Digest(Context)), "9B1ADD91779462E627C0C3FE82359799");
  munmap(Zeros, Len);
}

} // namespace
