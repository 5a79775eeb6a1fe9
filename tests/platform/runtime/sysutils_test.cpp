/*
 * Checks hexadecimal formatting by comparing a table of values and widths with the exact text
 * expected.
 */
#include "platform/runtime/sysutils.h"

#include <gtest/gtest.h>

namespace {

TEST(IntToHex, PadsToTheWidthInUpperCaseAndNeverCuts) {
  struct Case {
    std::uint64_t Value;
    int Digits;
    const char *Expected;
  };
  // The width is a minimum: 0x1F at 6 gains four zeros, 0xBEEF at 2 keeps all its digits, and zero
  // at width 0 still gives one digit.
  const Case Cases[] = {
      {0x00, 2, "00"},     {0x0A, 2, "0A"},
      {0xAB, 2, "AB"},     {0xFF, 2, "FF"},
      {0x0, 0, "0"},       {0x5, 1, "5"},
      {0xBEEF, 2, "BEEF"}, {0x1F, 6, "00001F"},
      {0xABC, -3, "ABC"},  {UINT64_MAX, 2, "FFFFFFFFFFFFFFFF"},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(platform::IntToHex(C.Value, C.Digits), C.Expected)
        << "value " << C.Value << " width " << C.Digits;
}

} // namespace
