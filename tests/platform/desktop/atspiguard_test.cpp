// The AT-SPI checker: which calls reach Qt's bridge, and with what arguments.
#include "platform/desktop/atspiguard.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

#include <climits>

using namespace platform;

namespace {

constexpr int TextLength = 6; // the object's text: "abcdef"
constexpr int Far = 1 << 30;  // coordinates are kept within it

struct TCall {
  const char *Interface, *Member, *Signature;
  QVariantList Arguments;
  TAtSpiVerdict Verdict;
  QVariantList Passed; // the arguments Qt's bridge gets, where they are passed on
};

QVariant Boxed(const QVariant &Value) {
  return QVariant::fromValue(QDBusVariant(Value));
}

const char *const Text = "org.a11y.atspi.Text";
const char *const Editable = "org.a11y.atspi.EditableText";
const char *const Properties = "org.freedesktop.DBus.Properties";

const TCall Calls[] = {
    // Offsets within the text; a range's negative end is the text's end.
    {Text, "GetText", "ii", {0, INT_MAX}, TAtSpiVerdict::Forward, {0, 6}},
    {Text, "GetText", "ii", {INT_MIN, -1}, TAtSpiVerdict::Forward, {0, 6}},
    {Text, "GetText", "ii", {2, -5}, TAtSpiVerdict::Forward, {2, 6}},
    {Text, "GetText", "ii", {4, 2}, TAtSpiVerdict::Forward, {4, 2}},
    {Text, "GetRangeExtents", "iiu", {0, INT_MAX, 0u}, TAtSpiVerdict::Forward, {0, 6, 0u}},
    {Text, "GetTextAtOffset", "iu", {INT_MAX, 1u}, TAtSpiVerdict::Forward, {6, 1u}},
    {Text, "SetCaretOffset", "i", {-1}, TAtSpiVerdict::Forward, {0}},
    {Text, "SetSelection", "iii", {7, INT_MIN, INT_MAX}, TAtSpiVerdict::Forward, {7, 0, 6}},
    {Text, "GetAttributeRun", "ib", {INT_MAX, true}, TAtSpiVerdict::Forward, {6, true}},
    {Editable, "DeleteText", "ii", {4, INT_MAX}, TAtSpiVerdict::Forward, {4, 6}},
    // InsertText's length within the string sent, never cutting a pair of UTF-16 units.
    {Editable, "InsertText", "isi", {2, "xyz", 8}, TAtSpiVerdict::Forward, {2, "xyz", 3}},
    {Editable, "InsertText", "isi", {INT_MAX, "xyz", -1}, TAtSpiVerdict::Forward, {6, "xyz", 3}},
    {Editable, "InsertText", "isi", {0, "xyz", 1}, TAtSpiVerdict::Forward, {0, "xyz", 1}},
    {Editable,
     "InsertText",
     "isi",
     {0, QString::fromUtf8("\u00e9\U0001F600"), 2},
     TAtSpiVerdict::Forward,
     {0, QString::fromUtf8("\u00e9\U0001F600"), 1}},
    {Editable,
     "InsertText",
     "isi",
     {0, QString::fromUtf8("\u00e9\U0001F600"), 3},
     TAtSpiVerdict::Forward,
     {0, QString::fromUtf8("\u00e9\U0001F600"), 3}},
    {Editable, "PasteText", "i", {INT_MAX}, TAtSpiVerdict::Paste, {6}},
    {Text, "GetBoundedRanges", "iiiiuuu", {0, 0, 9, 9, 0u, 0u, 0u}, TAtSpiVerdict::NoRanges, {}},
    // Coordinates that cannot overflow when a window's position is added; indices as sent
    // (Qt's bridge checks them).
    {"org.a11y.atspi.Component",
     "Contains",
     "iiu",
     {INT_MAX, INT_MIN, 0u},
     TAtSpiVerdict::Forward,
     {Far, -Far, 0u}},
    {"org.a11y.atspi.Action", "DoAction", "i", {INT_MAX}, TAtSpiVerdict::Forward, {INT_MAX}},
    {"org.a11y.atspi.Accessible", "GetChildAtIndex", "i", {-1}, TAtSpiVerdict::Forward, {-1}},
    {"org.a11y.atspi.Accessible", "GetRole", "", {}, TAtSpiVerdict::Forward, {}},
    // Missing, short, extra and wrong-typed arguments.
    {Text, "GetText", "", {}, TAtSpiVerdict::InvalidArgs, {}},
    {Text, "GetText", "i", {0}, TAtSpiVerdict::InvalidArgs, {}},
    {Text, "GetText", "iii", {0, 1, 2}, TAtSpiVerdict::InvalidArgs, {}},
    {Text, "GetText", "si", {"0", 1}, TAtSpiVerdict::InvalidArgs, {}},
    {Text, "GetText", "uu", {0u, 1u}, TAtSpiVerdict::InvalidArgs, {}},
    {Editable, "InsertText", "is", {0, "x"}, TAtSpiVerdict::InvalidArgs, {}},
    {"org.a11y.atspi.Action", "DoAction", "", {}, TAtSpiVerdict::InvalidArgs, {}},
    {"org.a11y.atspi.Accessible", "GetRole", "i", {0}, TAtSpiVerdict::InvalidArgs, {}},
    // Properties, one at a time; only the ones Qt's bridge reads, set only where it sets.
    {Properties, "Get", "ss", {Text, "CaretOffset"}, TAtSpiVerdict::Forward, {Text, "CaretOffset"}},
    {Properties, "Get", "s", {Text}, TAtSpiVerdict::InvalidArgs, {}},
    {Properties, "Get", "", {}, TAtSpiVerdict::InvalidArgs, {}},
    {Properties, "Get", "ss", {Text, "RangeExtents"}, TAtSpiVerdict::UnknownMethod, {}},
    {Properties,
     "Get",
     "ss",
     {"org.a11y.atspi.NoSuch", "Name"},
     TAtSpiVerdict::UnknownInterface,
     {}},
    {Properties,
     "Set",
     "ssv",
     {"org.a11y.atspi.Application", "Id", Boxed(7)},
     TAtSpiVerdict::Forward,
     {"org.a11y.atspi.Application", "Id", Boxed(7)}},
    {Properties,
     "Set",
     "ssv",
     {"org.a11y.atspi.Application", "Id", Boxed("7")},
     TAtSpiVerdict::InvalidArgs,
     {}},
    {Properties, "Set", "ssv", {Text, "CaretOffset", Boxed(0)}, TAtSpiVerdict::ReadOnly, {}},
    {Properties,
     "Set",
     "ssv",
     {"org.a11y.atspi.Value", "CurrentValue", Boxed(0.5)},
     TAtSpiVerdict::Forward,
     {"org.a11y.atspi.Value", "CurrentValue", Boxed(0.5)}},
    {Properties, "Set", "ss", {Text, "CaretOffset"}, TAtSpiVerdict::InvalidArgs, {}},
    {Properties, "GetAll", "s", {Text}, TAtSpiVerdict::NotSupported, {}},
    {Properties, "GetAll", "", {}, TAtSpiVerdict::InvalidArgs, {}},
    {Properties, "Watch", "s", {Text}, TAtSpiVerdict::UnknownMethod, {}},
    // What is not AT-SPI's: introspection for the D-Bus layer, the rest refused.
    {"org.freedesktop.DBus.Introspectable", "Introspect", "", {}, TAtSpiVerdict::PassOn, {}},
    {"", "Introspect", "", {}, TAtSpiVerdict::PassOn, {}},
    {"", "GetText", "ii", {0, 1}, TAtSpiVerdict::UnknownMethod, {}},
    {"org.a11y.atspi.NoSuch", "GetText", "ii", {0, 1}, TAtSpiVerdict::UnknownInterface, {}},
    {Text, "GetNoSuch", "", {}, TAtSpiVerdict::UnknownMethod, {}},
};

// Comparable as D-Bus sends them: a boxed value by what it holds.
QVariantList Unboxed(QVariantList Arguments) {
  for (QVariant &Argument : Arguments)
    if (Argument.metaType() == QMetaType::fromType<QDBusVariant>())
      Argument = qvariant_cast<QDBusVariant>(Argument).variant();
  return Arguments;
}

TEST(AtSpiGuard, PassesOnlyWellFormedCallsWithinTheText) {
  for (const TCall &Call : Calls) {
    const QString What =
        QStringLiteral("%1.%2(%3)").arg(Call.Interface, Call.Member, Call.Signature);
    QVariantList Arguments = Call.Arguments;
    const TAtSpiVerdict Verdict = CheckAtSpiCall(Call.Interface, Call.Member, Call.Signature,
                                                 Arguments, {[] { return TextLength; }, {}});
    EXPECT_EQ(Verdict, Call.Verdict) << What.toStdString();
    if (Verdict == TAtSpiVerdict::Forward || Verdict == TAtSpiVerdict::Paste) {
      EXPECT_EQ(Unboxed(Arguments), Unboxed(Call.Passed)) << What.toStdString();
    }
  }
}

// The text's length is read only for a call that takes offsets: reading it copies the
// text of an object without a text interface.
TEST(AtSpiGuard, ReadsTheTextsLengthOnlyForOffsets) {
  int Asked = 0;
  const auto Length = [&] {
    ++Asked;
    return TextLength;
  };
  QVariantList Index{3};
  CheckAtSpiCall("org.a11y.atspi.Action", "DoAction", "i", Index, {Length, {}});
  EXPECT_EQ(Asked, 0);
  QVariantList Range{0, -1};
  CheckAtSpiCall(Text, "GetText", "ii", Range, {Length, {}});
  EXPECT_EQ(Asked, 1);
}

// A long text's GetRangeExtents, where characters 100 to 199 of 1000 are laid out: Qt's
// bridge unites the rectangles of Start to End, End's included, starting from Start's, and
// is given a range that makes the same union, at most two characters more than the laid-out
// ones (one before them, and End at their end).
TEST(AtSpiGuard, NarrowsARangesExtentsToTheLaidOutCharacters) {
  struct TRange {
    int Start, End, NarrowedStart, NarrowedEnd;
  };
  const TRange Ranges[] = {
      {0, INT_MAX, 99, 200}, // the whole text
      {150, 160, 150, 160},  // within the laid-out ones
      {50, 100, 99, 100},    // to the first laid-out one
      {199, 500, 199, 200},  // from the last one
      {0, 10, 0, 1},         // before them: nothing laid out, as before
      {300, 400, 300, 301},  // after them
      {500, 500, 500, 500},  // empty to Qt's bridge: as it is
      {600, 400, 600, 400},  // backwards: as it is
  };
  TAtSpiObject Object;
  Object.TextLength = [] { return 1000; };
  Object.LaidOut = [] { return std::pair{100, 200}; };
  for (const TRange &Range : Ranges) {
    QVariantList Arguments{Range.Start, Range.End, 0u};
    const auto Verdict = CheckAtSpiCall(Text, "GetRangeExtents", "iiu", Arguments, Object);
    EXPECT_EQ(Verdict, TAtSpiVerdict::Forward);
    EXPECT_EQ(Arguments, (QVariantList{Range.NarrowedStart, Range.NarrowedEnd, 0u}))
        << Range.Start << ".." << Range.End;
  }
}

} // namespace
