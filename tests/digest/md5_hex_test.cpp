#include "digest/md5.h"
#include "oracle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(MD5HexDigest, RfcSuiteInUpperCase) {
  for (const auto &Case : oracle::Rfc1321Suite)
    EXPECT_EQ(digest::MD5HexDigest(Case.Message), Case.Hex) << Case.Message;
}

// Many texts give digests with bytes below 0x10 and letters in every place; each must
// still come out as exactly 32 upper-case digits equal to the oracle's.
TEST(MD5HexDigest, AlwaysThirtyTwoUpperCaseDigitsEqualToTheOracle) {
  for (std::size_t Length = 0; Length < 300; ++Length) {
    const std::string Text = oracle::Pattern(Length);
    const std::string Hex = digest::MD5HexDigest(Text);
    ASSERT_EQ(Hex.size(), 32u);
    ASSERT_EQ(Hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << Hex;
    ASSERT_EQ(Hex, oracle::MD5Hex(Text)) << "length " << Length;
  }
}

TEST(MD5HexDigest, EveryByteCountsNulAndHighBytesIncluded) {
  const std::string Texts[] = {
      std::string("\0", 1),
      std::string("a\0b", 3),
      std::string("abc\0", 4),
      "\xC3\xA9t\xC3\xA9", // "été" in UTF-8
      "\xE9t\xE9",         // the same word in Latin-1: other bytes, other digest
      " padded ",          // spaces are not trimmed
      "line\r\n",          // nor line ends
      std::string("\xFF\x80\x00\x7F", 4),
  };
  for (const std::string &Text : Texts)
    EXPECT_EQ(digest::MD5HexDigest(Text), oracle::MD5Hex(Text));
  EXPECT_NE(digest::MD5HexDigest(Texts[0]), digest::MD5HexDigest(""));
  EXPECT_NE(digest::MD5HexDigest(Texts[3]), digest::MD5HexDigest(Texts[4]));
}

TEST(MD5HexDigest, CallerTextUnchangedAndCallsIndependent) {
  const std::string Original = oracle::Pattern(70);
  std::string Text = Original;
  const std::string First = digest::MD5HexDigest(Text);
  EXPECT_EQ(Text, Original);
  digest::MD5HexDigest("something else entirely");
  EXPECT_EQ(digest::MD5HexDigest(Text), First);
}

// MD5Update counts in 32 bits: a text of 4 GiB or more must still be digested whole.
TEST(MD5HexDigest, TextOf4GiBOrMoreIsDigestedWhole) {
  // Made at its final size: growing a 4 GiB string would reallocate and copy it.
  constexpr std::size_t Size = (std::size_t{1} << 32) + 3;
  std::string Text(Size, 'q');
  Text.replace(Size - 3, 3, "end");
  // { head -c 4294967296 /dev/zero | tr '\0' q; printf end; } | md5sum
  EXPECT_EQ(digest::MD5HexDigest(std::move(Text)), "4E5F98B97028AE0A7D2C20D5A7799B7B");
}

} // namespace
