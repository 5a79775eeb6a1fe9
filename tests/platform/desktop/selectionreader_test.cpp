// The clipboard read that does not block: the transfer's limits and decoding, and the X11
// read's state machine driven by an owner of the test's own, scripted reply by reply.
#include "platform/desktop/selectionreader.h"
#include "platform/desktop/selectionreader_x11_p.h"

#include "failing_allocator.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

#include <deque>
#include <vector>

using namespace platform;
using namespace platform::detail;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using TEnd = TSelectionText::TEnd;
using TClock = TSelectionTransfer::TClock;

namespace {

const TClock::time_point T0{};

// --- the transfer ---------------------------------------------------------------------------

// In one chunk or many, with a character split between two, and into room reserved.
TEST(SelectionTransfer, DecodesUtf8AndLatin1) {
  using TEncoding = TSelectionTransfer::TEncoding;
  const struct {
    TEncoding Encoding;
    qsizetype Reserved;
    std::vector<QByteArray> Chunks;
    QString Text;
  } Cases[] = {
      {TEncoding::Utf8, 0, {"h\xc3\xa9llo"}, u"h\u00e9llo"_s},
      {TEncoding::Utf8, 0, {"h\xc3", "\xa9l", "", "lo \xe2\x82", "\xac"}, u"h\u00e9llo \u20ac"_s},
      {TEncoding::Utf8, 100, {"h\xc3", "\xa9llo"}, u"h\u00e9llo"_s},
      {TEncoding::Utf8, 0, {}, u""_s},
      {TEncoding::Latin1, 0, {"h\xe9"}, u"h\u00e9"_s},
      {TEncoding::Latin1, 0, {"caf\xe9", " cr\xe8me"}, u"caf\u00e9 cr\u00e8me"_s},
  };
  // Whole, or in steps of a chunk (a byte asked: a chunk at least).
  for (const bool Stepped : {false, true})
    for (const auto &Case : Cases) {
      TSelectionTransfer Transfer(Case.Encoding, T0);
      if (Case.Reserved > 0) {
        EXPECT_TRUE(Transfer.Reserve(Case.Reserved));
      }
      for (const QByteArray &Chunk : Case.Chunks)
        EXPECT_TRUE(Transfer.Append(Chunk, T0));
      std::optional<TSelectionText> Read;
      std::size_t Steps = 0;
      while (!Read && Steps <= Case.Chunks.size()) {
        Read = Stepped ? Transfer.FinishSome(1) : Transfer.Finish();
        ++Steps;
      }
      ASSERT_TRUE(Read) << Case.Text.toStdString();
      EXPECT_EQ(Read->End, TEnd::Text) << Case.Text.toStdString();
      EXPECT_EQ(Read->Text, Case.Text);
      EXPECT_FALSE(Read->Text.isNull());
      // Each array its step; those in one array (the room reserved) at once; an empty
      // chunk keeps none.
      const auto Arrays = Case.Reserved > 0
                              ? 1
                              : std::size_t(std::count_if(
                                    Case.Chunks.begin(), Case.Chunks.end(),
                                    [](const QByteArray &Chunk) { return !Chunk.isEmpty(); }));
      EXPECT_EQ(Steps, Stepped && Arrays > 1 ? Arrays : 1) << Case.Text.toStdString();
    }
}

// Given up a stall after the last progress (bytes or an answer; an empty chunk is none),
// and at the total limit however it drips.
TEST(SelectionTransfer, DeadlineFollowsProgressUpToTheTotalLimit) {
  TSelectionTransfer Transfer(TSelectionTransfer::TEncoding::Utf8, T0);
  EXPECT_EQ(Transfer.Deadline(), T0 + SelectionStallLimit);
  Transfer.Append("a", T0 + 1s);
  EXPECT_EQ(Transfer.Deadline(), T0 + 1s + SelectionStallLimit);
  Transfer.Append("", T0 + 2s);
  EXPECT_EQ(Transfer.Deadline(), T0 + 1s + SelectionStallLimit);
  Transfer.Answered(T0 + 2s);
  EXPECT_EQ(Transfer.Deadline(), T0 + 2s + SelectionStallLimit);
  EXPECT_FALSE(Transfer.Expired(T0 + 2s + SelectionStallLimit - 1ms));
  EXPECT_TRUE(Transfer.Expired(T0 + 2s + SelectionStallLimit));
  for (auto At = T0 + 2s; At < T0 + 2 * SelectionTotalLimit; At += 1s)
    Transfer.Append("a", At);
  EXPECT_EQ(Transfer.Deadline(), T0 + SelectionTotalLimit);
}

// A transfer with no memory keeps nothing of the text and says so.
TEST(SelectionTransfer, NoMemoryEndsOutOfMemory) {
  if (!failing::CoversMalloc())
    GTEST_SKIP() << "a byte array is malloc's, which the sanitizers own here";
  TSelectionTransfer Reserved(TSelectionTransfer::TEncoding::Utf8, T0);
  failing::FailAbove(1 << 20);
  EXPECT_FALSE(Reserved.Reserve(qsizetype(1) << 31));
  failing::Disarm();
  EXPECT_FALSE(Reserved.Append("abc", T0));
  EXPECT_EQ(Reserved.Finish().End, TEnd::OutOfMemory);

  TSelectionTransfer Appended(TSelectionTransfer::TEncoding::Utf8, T0);
  const QByteArray Big(2 << 20, 'a');
  failing::FailAbove(1 << 20);
  const bool Taken = Appended.Append(Big, T0);
  failing::Disarm();
  EXPECT_FALSE(Taken);
  const TSelectionText Read = Appended.Finish();
  EXPECT_EQ(Read.End, TEnd::OutOfMemory);
  EXPECT_TRUE(Read.Text.isNull());
}

// --- the X11 read ---------------------------------------------------------------------------

const TX11Atoms Atoms{.Targets = 10,
                      .Utf8String = 11,
                      .TextPlainUtf8 = 12,
                      .TextPlain = 13,
                      .String = 31,
                      .Incr = 14};
constexpr uint32_t Property = 50, AtomType = 4;

// An owner's side as the read sees it: what it was asked to convert, and what the property
// holds each time it is read.
class TFakeWire : public TX11Wire {
public:
  struct TSet {
    uint32_t Type;
    uint8_t Format;
    QByteArray Bytes;
  };
  std::vector<uint32_t> Converted;
  std::deque<TSet> Values; // the next Take's, in order; none: the property is missing
  int Taken = 0;

  void Convert(uint32_t Target) override { Converted.push_back(Target); }
  TValue Take() override {
    ++Taken;
    if (Values.empty())
      return {};
    Current = std::move(Values.front());
    Values.pop_front();
    return {true, Current.Type, Current.Format, Current.Bytes};
  }
  static TSet Text(const QByteArray &Bytes, uint32_t Type = Atoms.Utf8String) {
    return {Type, 8, Bytes};
  }
  static TSet List(std::initializer_list<uint32_t> Listed) {
    QByteArray Bytes;
    for (const uint32_t Atom : Listed)
      Bytes.append(reinterpret_cast<const char *>(&Atom), sizeof Atom);
    return {AtomType, 32, Bytes};
  }
  static TSet Incr(uint32_t Announced) {
    return {Atoms.Incr, 32, QByteArray(reinterpret_cast<const char *>(&Announced), 4)};
  }

private:
  TSet Current;
};

// One case: the owner's replies to each request in turn (none: refused) and how it ends.
struct TCase {
  const char *Name;
  std::vector<std::optional<TFakeWire::TSet>> Replies;
  std::vector<uint32_t> Asked;
  TEnd End;
  QString Text;
};

TEST(X11SelectionRead, ChoosesTheBestTextTheOwnerHas) {
  using W = TFakeWire;
  const TCase Cases[] = {
      {"UTF8_STRING at once", {W::Text("h\xc3\xa9")}, {11}, TEnd::Text, u"h\u00e9"_s},
      {"only STRING: Latin-1",
       {std::nullopt, W::List({10, 31}), W::Text("h\xe9", 31)},
       {11, 10, 31},
       TEnd::Text,
       u"h\u00e9"_s},
      {"the UTF-8 MIME type before STRING",
       {std::nullopt, W::List({31, 12, 13}), W::Text("\xc3\xa9", 12)},
       {11, 10, 12},
       TEnd::Text,
       u"\u00e9"_s},
      {"text/plain as UTF-8",
       {std::nullopt, W::List({13}), W::Text("\xc3\xa9", 13)},
       {11, 10, 13},
       TEnd::Text,
       u"\u00e9"_s},
      {"the next listed where one is refused",
       {std::nullopt, W::List({12, 31}), std::nullopt, W::Text("a", 31)},
       {11, 10, 12, 31},
       TEnd::Text,
       u"a"_s},
      {"no text listed", {std::nullopt, W::List({99, 100})}, {11, 10}, TEnd::NoText, {}},
      {"no TARGETS either", {std::nullopt, std::nullopt}, {11, 10}, TEnd::NoText, {}},
      {"every listed text refused",
       {std::nullopt, W::List({31}), std::nullopt},
       {11, 10, 31},
       TEnd::NoText,
       {}},
      {"STRING sent for UTF8_STRING: Latin-1",
       {W::Text("h\xe9", 31)},
       {11},
       TEnd::Text,
       u"h\u00e9"_s},
      {"16-bit items are no text", {W::TSet{11, 16, "ab"}}, {11}, TEnd::NoText, {}},
      {"an empty text", {W::Text("")}, {11}, TEnd::Text, u""_s},
  };
  for (const TCase &Case : Cases) {
    TFakeWire Wire;
    TX11SelectionRead Read(Wire, Atoms, T0);
    Read.Start();
    for (const auto &Reply : Case.Replies) {
      ASSERT_FALSE(Read.Finished()) << Case.Name;
      if (Reply)
        Wire.Values.push_back(*Reply);
      Read.Notified(Reply ? Property : 0, T0 + 1ms);
    }
    ASSERT_TRUE(Read.Finished()) << Case.Name;
    EXPECT_EQ(Wire.Converted, Case.Asked) << Case.Name;
    const TSelectionText Result = Read.TakeResult();
    EXPECT_EQ(Result.End, Case.End) << Case.Name;
    EXPECT_EQ(Result.Text, Case.Text) << Case.Name;
  }
}

// An incremental transfer: each piece read (and so deleted) on its new value, the empty
// piece its end; property changes before the announcement's notification are not pieces.
TEST(X11SelectionRead, ReadsAnIncrementalTransferPieceByPiece) {
  TFakeWire Wire;
  TX11SelectionRead Read(Wire, Atoms, T0);
  Read.Start();
  Read.NewValue(T0); // the announcement being set
  EXPECT_EQ(Wire.Taken, 0);
  Wire.Values.push_back(TFakeWire::Incr(6));
  Read.Notified(Property, T0);
  EXPECT_EQ(Wire.Taken, 1);
  for (const char *Piece : {"ab", "c", "def", ""}) {
    ASSERT_FALSE(Read.Finished());
    Wire.Values.push_back(TFakeWire::Text(Piece));
    Read.NewValue(T0 + 1s);
  }
  Read.NewValue(T0 + 1s); // nothing more comes of it
  ASSERT_TRUE(Read.Finished());
  EXPECT_EQ(Wire.Taken, 5);
  const TSelectionText Result = Read.TakeResult();
  EXPECT_EQ(Result.End, TEnd::Text);
  EXPECT_EQ(Result.Text, u"abcdef"_s);
  EXPECT_EQ(Wire.Converted, std::vector<uint32_t>{11});
}

// Silent, listing only, dripping, or announcing more than there is room for (where the
// test can take the room away): each read ends, and how.
TEST(X11SelectionRead, GivesUpOwnersThatStallOrDrip) {
  const auto Ticked = [](TX11SelectionRead &Read, TClock::time_point At) {
    Read.Tick(At);
    return Read.Finished();
  };
  { // never answers
    TFakeWire Wire;
    TX11SelectionRead Read(Wire, Atoms, T0);
    Read.Start();
    EXPECT_FALSE(Ticked(Read, T0 + SelectionStallLimit - 1ms));
    EXPECT_EQ(Read.Deadline(), T0 + SelectionStallLimit);
    EXPECT_TRUE(Ticked(Read, T0 + SelectionStallLimit));
    EXPECT_EQ(Read.TakeResult().End, TEnd::TimedOut);
  }
  { // lists its targets, then sends nothing: a stall from the list
    TFakeWire Wire;
    TX11SelectionRead Read(Wire, Atoms, T0);
    Read.Start();
    Read.Notified(0, T0 + 1s);
    Wire.Values.push_back(TFakeWire::List({10, 31}));
    Read.Notified(Property, T0 + 2s);
    EXPECT_FALSE(Ticked(Read, T0 + 2s + SelectionStallLimit - 1ms));
    EXPECT_TRUE(Ticked(Read, T0 + 2s + SelectionStallLimit));
    EXPECT_EQ(Read.TakeResult().End, TEnd::TimedOut);
  }
  { // one byte every 4 s: a stall after the first
    TFakeWire Wire;
    TX11SelectionRead Read(Wire, Atoms, T0);
    Read.Start();
    Wire.Values.push_back(TFakeWire::Incr(100));
    Read.Notified(Property, T0);
    Wire.Values.push_back(TFakeWire::Text("a"));
    Read.NewValue(T0 + 1s);
    EXPECT_TRUE(Ticked(Read, T0 + 1s + SelectionStallLimit));
    EXPECT_EQ(Read.TakeResult().End, TEnd::TimedOut);
  }
  { // a byte well within each stall, forever: the total limit
    TFakeWire Wire;
    TX11SelectionRead Read(Wire, Atoms, T0);
    Read.Start();
    Wire.Values.push_back(TFakeWire::Incr(100));
    Read.Notified(Property, T0);
    auto At = T0;
    while (!Ticked(Read, At)) {
      At += SelectionStallLimit / 2;
      Wire.Values.push_back(TFakeWire::Text("a"));
      Read.NewValue(At);
    }
    EXPECT_GE(At, T0 + SelectionTotalLimit);
    EXPECT_LT(At, T0 + SelectionTotalLimit + SelectionStallLimit);
    EXPECT_EQ(Read.TakeResult().End, TEnd::TimedOut);
  }
  if (failing::CoversMalloc()) { // 4 GB announced, with no room for it (malloc's, as above)
    TFakeWire Wire;
    TX11SelectionRead Read(Wire, Atoms, T0);
    Read.Start();
    Wire.Values.push_back(TFakeWire::Incr(0xffffffffu));
    failing::FailAbove(1 << 20);
    Read.Notified(Property, T0);
    failing::Disarm();
    ASSERT_TRUE(Read.Finished());
    EXPECT_EQ(Read.TakeResult().End, TEnd::OutOfMemory);
  }
}

// Once it has ended, nothing an owner sends changes a read.
TEST(X11SelectionRead, IgnoresWhatComesAfterItsEnd) {
  TFakeWire Wire;
  TX11SelectionRead Read(Wire, Atoms, T0);
  Read.Start();
  Read.Tick(T0 + SelectionStallLimit);
  ASSERT_TRUE(Read.Finished());
  Wire.Values.push_back(TFakeWire::Text("late"));
  Read.Notified(Property, T0 + 5s);
  Read.NewValue(T0 + 5s);
  EXPECT_EQ(Wire.Taken, 0);
  EXPECT_EQ(Wire.Converted.size(), 1u);
  EXPECT_EQ(Read.TakeResult().End, TEnd::TimedOut);
}

} // namespace
