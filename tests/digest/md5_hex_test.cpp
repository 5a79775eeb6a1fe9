#include "digest/md5.h"
#include "oracle.h"

#include <gtest/gtest.h>

namespace {

TEST(MD5HexDigest, RfcSuiteInUpperCase) {
  const struct {
    std::string Text;
    const char *Hex;
  } Suite[] = {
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
  for (const auto &Case : Suite)
    EXPECT_EQ(digest::MD5HexDigest(Case.Text), Case.Hex) << Case.Text;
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

} // namespace
