// Both block loops, whichever MD5Update would choose on this CPU: each must give OpenSSL's
// digests and leave the context exactly as the other does after every call. And the rule
// that chooses between them, from fixed latencies.
#include "digest/md5.h"
#include "digest/md5_dispatch.h"
#include "oracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace digest::dispatch {
// Names the path in gtest's messages.
void PrintTo(TPath Path, std::ostream *Out) {
  *Out << Name(Path);
}
} // namespace digest::dispatch

using digest::TMD5Context;
using digest::dispatch::TCosts;
using digest::dispatch::TPath;

namespace {

// Runs the test body with MD5Update on the path under test, and puts the choice back.
class EveryPath : public testing::TestWithParam<TPath> {
protected:
  void SetUp() override {
    if (!digest::dispatch::Available(GetParam()))
      GTEST_SKIP() << digest::dispatch::Name(GetParam()) << " not in this build or on this CPU";
    digest::dispatch::Use(GetParam());
  }
  void TearDown() override { digest::dispatch::Use(Default); }

  const TPath Default = digest::dispatch::Current();
};

std::array<uint8_t, 16> DigestInPieces(std::string_view Message,
                                       const std::vector<std::size_t> &Pieces) {
  TMD5Context Context;
  digest::MD5Init(Context);
  std::size_t At = 0;
  for (const std::size_t Piece : Pieces) {
    digest::MD5Update(Context, Message.data() + At, static_cast<uint32_t>(Piece));
    At += Piece;
  }
  digest::MD5Update(Context, Message.data() + At, static_cast<uint32_t>(Message.size() - At));
  std::array<uint8_t, 16> Out;
  uint8_t Digest[16];
  digest::MD5Final(Context, Digest);
  std::memcpy(Out.data(), Digest, sizeof Digest);
  return Out;
}

// Every length up to five blocks and some longer ones, in one call: the loop runs for 0 to
// 68 whole blocks after a full or an empty buffer.
TEST_P(EveryPath, AgreesWithOpenSslForEveryLength) {
  const std::string Long = oracle::Pattern(4400);
  for (std::size_t Length = 0; Length <= Long.size(); Length += Length < 330 ? 1 : 509) {
    const std::string_view Message(Long.data(), Length);
    ASSERT_EQ(DigestInPieces(Message, {}), oracle::MD5(Message)) << "length " << Length;
  }
}

// Pieces that start mid-buffer, end on a block boundary, or carry several blocks each.
TEST_P(EveryPath, AgreesWithOpenSslInPieces) {
  const std::string Message = oracle::Pattern(3000);
  const std::vector<std::size_t> Cuts[] = {
      {1, 64},           {63, 129}, {64, 64, 64},       {65, 1000, 7}, {0, 640, 0, 1},
      {100, 27, 128, 1}, {55, 9},   {32, 32, 1024, 63}, {2999},
  };
  const auto Expected = oracle::MD5(Message);
  for (const auto &Pieces : Cuts)
    EXPECT_EQ(DigestInPieces(Message, Pieces), Expected) << "first piece " << Pieces[0];
}

INSTANTIATE_TEST_SUITE_P(MD5, EveryPath, testing::Values(TPath::Portable, TPath::Avx512),
                         [](const testing::TestParamInfo<TPath> &Info) {
                           return Info.param == TPath::Portable ? "Portable" : "Avx512";
                         });

// The AVX-512 loop leaves every field, the buffer included, as the portable one does after
// each call: the chaining words, the counts, BufLen and a buffer zero from BufLen on.
TEST(MD5Dispatch, Avx512LeavesTheContextAsThePortableLoopDoes) {
  if (!digest::dispatch::Available(TPath::Avx512))
    GTEST_SKIP() << "no AVX-512VL in this build or on this CPU";
  const TPath Default = digest::dispatch::Current();
  const std::string Message = oracle::Pattern(2000);
  const std::size_t Pieces[] = {0, 5, 64, 59, 128, 1, 191, 640, 3, 64, 845};
  TMD5Context Portable, Vector;
  digest::MD5Init(Portable);
  digest::MD5Init(Vector);
  std::size_t At = 0;
  for (const std::size_t Piece : Pieces) {
    const char *Bytes = Message.data() + At;
    digest::dispatch::Use(TPath::Portable);
    digest::MD5Update(Portable, Bytes, static_cast<uint32_t>(Piece));
    digest::dispatch::Use(TPath::Avx512);
    digest::MD5Update(Vector, Bytes, static_cast<uint32_t>(Piece));
    ASSERT_EQ(std::memcmp(&Portable, &Vector, sizeof Portable), 0) << "after " << At + Piece;
    At += Piece;
  }
  digest::dispatch::Use(Default);
}

// The choice from latencies in cycles (vector add, logic, rotate; scalar rotate), each row a
// CPU as measured or a case at the rule's edge. The portable step is 3.5 + scalar rotate, the
// vector one logic + 2 adds + rotate; the vector loop needs to be over a quarter cycle ahead.
TEST(MD5Dispatch, ChoosesTheLoopWithTheShorterStep) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *Case;
    TCosts Costs;
    TPath Expected;
  } Cases[] = {
      {"Intel: one cycle each, 4 against 4.5", {1, 1, 1, 1}, TPath::Avx512},
      {"Intel measured 4% off either way", {1.04, 1.04, 1.04, 0.96}, TPath::Avx512},
      {"Zen 4 (family 19h model 11h) as measured", {1.01, 1.03, 2.09, 1.0}, TPath::Portable},
      {"Zen 5 (family 1Ah) as measured", {2.05, 1.96, 2.02, 1.0}, TPath::Portable},
      {"tie: both 4.5", {1, 1.5, 1, 1}, TPath::Portable},
      {"vector ahead by 0.2, within the margin", {1, 1, 1.3, 1}, TPath::Portable},
      {"vector ahead by 0.3", {1, 1, 1.2, 1}, TPath::Avx512},
      {"a slow scalar rotate: 5 against 5.5", {1, 1, 2, 2}, TPath::Avx512},
      {"the counter did not move: all zero", {0, 0, 0, 0}, TPath::Portable},
      {"one latency under half a cycle", {1, 1, 0.4, 1}, TPath::Portable},
      {"not a number", {1, NaN, 1, 1}, TPath::Portable},
      {"infinite scalar rotate",
       {1, 1, 1, std::numeric_limits<double>::infinity()},
       TPath::Portable},
  };
  for (const auto &Each : Cases)
    EXPECT_EQ(digest::dispatch::ChooseFrom(Each.Costs), Each.Expected) << Each.Case;
}

// The ticks of chains timed at two lengths become latencies in cycles whatever the
// counter's rate against the core's clock and whatever a timing costs on its own: each row
// makes the ticks of CPUs with known latencies, and the costs must come back.
TEST(MD5Dispatch, CostsFromTicksCancelTheClockAndTheOverhead) {
  using digest::dispatch::LatencyChains;
  using digest::dispatch::TLatencyChain;
  const struct {
    const char *Case;
    double TicksPerCycle, Overhead;
    TCosts Latencies;
  } Cases[] = {
      {"Zen 4, counter slower than the core", 0.66, 40, {1.01, 1.03, 2.09, 1.0}},
      {"Intel, counter faster, a costly read", 1.5, 900, {1, 1, 1, 1}},
      {"Zen 5, counter at the core's clock", 1, 0, {2.05, 1.96, 2.02, 1.0}},
  };
  for (const auto &Each : Cases) {
    const double Latency[LatencyChains] = {1, Each.Latencies.ScalarRotate, Each.Latencies.VectorAdd,
                                           Each.Latencies.VectorLogic, Each.Latencies.VectorRotate};
    digest::dispatch::TChainTicks Ticks;
    for (int Kind = 0; Kind < LatencyChains; ++Kind) {
      const uint64_t Iterations[2] = {digest::dispatch::ShortChain, digest::dispatch::LongChain};
      for (int Length = 0; Length < 2; ++Length)
        Ticks[Kind][Length] = static_cast<uint64_t>(
            std::llround(Each.Overhead + 8.0 * static_cast<double>(Iterations[Length]) *
                                             Latency[Kind] * Each.TicksPerCycle));
    }
    const TCosts Costs = digest::dispatch::CostsFromTicks(Ticks);
    EXPECT_NEAR(Costs.VectorAdd, Each.Latencies.VectorAdd, 0.005) << Each.Case;
    EXPECT_NEAR(Costs.VectorLogic, Each.Latencies.VectorLogic, 0.005) << Each.Case;
    EXPECT_NEAR(Costs.VectorRotate, Each.Latencies.VectorRotate, 0.005) << Each.Case;
    EXPECT_NEAR(Costs.ScalarRotate, Each.Latencies.ScalarRotate, 0.005) << Each.Case;
  }

  // A counter that does not move (or runs backwards) gives no latencies and the portable loop.
  for (const uint64_t Long : {uint64_t{1000}, uint64_t{999}}) {
    digest::dispatch::TChainTicks Stuck;
    for (auto &Each : Stuck) {
      Each[0] = 1000;
      Each[1] = Long;
    }
    EXPECT_EQ(digest::dispatch::ChooseFrom(digest::dispatch::CostsFromTicks(Stuck)),
              TPath::Portable)
        << "long chain " << Long << " ticks";
  }
}

// MD5Update's choice is the rule applied to this CPU's measured costs; without AVX-512VL
// the portable loop, chosen without measuring (the measurement's chains would not run).
TEST(MD5Dispatch, CurrentFollowsTheRuleOnThisCpu) {
  const TPath Default = digest::dispatch::Current();
  if (!digest::dispatch::Available(TPath::Avx512)) {
    EXPECT_EQ(Default, TPath::Portable);
    return;
  }
  EXPECT_EQ(Default, digest::dispatch::ChooseFrom(digest::dispatch::MeasuredCosts()));
}

} // namespace
