// Word moves found without laying out the whole text must stop exactly where Qt's
// SkipWords move stops in a layout of the whole (displayed) text: from every position,
// both ways, wherever the gap buffer's gap lies, in runs longer than what Qt is shown.
#include "platform/lineedit/wordboundary.h"

#include <QTextLayout>

#include <gtest/gtest.h>

using platform::TGapBuffer;
using platform::WordBoundary;

using namespace Qt::StringLiterals;

namespace {

// The text in a gap buffer whose gap is at At.
TGapBuffer WithGapAt(const QString &Text, qsizetype At) {
  TGapBuffer Chars;
  Chars.assign(Text);
  Chars.insert(At, u"z");
  Chars.remove(At, 1);
  return Chars;
}

TEST(WordBoundary, StopsWhereQtsLayoutOfTheWholeTextStops) {
  const QString Hex = u"0123456789abcdef"_s.repeated(40); // 640: past the stretch Qt sees
  const struct {
    const char *Name;
    QString Text;
  } Texts[] = {
      {"one long word", Hex},
      {"a long word, a boundary just past the stretch", Hex.left(300) + u" x "_s + Hex},
      {"long runs of spaces after a word and before one",
       u"ab"_s + Hex + QString(600, u' ') + u"cd"_s + QString(300, u' ')},
      {"a long word of ASCII and other letters",
       Hex.left(400) + u"_é"_s + Hex.left(300) + u"ש"_s + Hex.left(200) + u"-"_s + Hex},
      {"a long run of one separator", u"ab "_s + QString(700, u'-') + u"cd"_s},
      {"a long run of mixed separators", u"ab"_s + u"-=.,"_s.repeated(200) + u" cd"_s},
      {"separators, then spaces, then a word",
       u"x"_s + QString(400, u'/') + QString(400, u' ') + u"y"_s},
      {"control characters, shown as spaces", u"ab"_s + QString(500, QChar(1)) + u"\tcd"_s},
      {"a long word of surrogate pairs", u"👍🏽"_s.repeated(200) + u" é\u0301 x"_s},
      {"ordinary words", u"the quick, brown fox (jumps) over--the lazy dog's back"_s},
  };
  for (const auto &Text : Texts) {
    const qsizetype Size = Text.Text.size();
    QTextLayout Whole(platform::Displayed(Text.Text));
    for (const qsizetype Gap : {qsizetype(0), Size / 3, Size}) {
      const TGapBuffer Chars = WithGapAt(Text.Text, Gap);
      for (qsizetype At = 0; At <= Size; ++At) {
        ASSERT_EQ(WordBoundary(Chars, At, true),
                  Whole.nextCursorPosition(int(At), QTextLayout::SkipWords))
            << Text.Name << ": forward from " << At << ", gap at " << Gap;
        ASSERT_EQ(WordBoundary(Chars, At, false),
                  Whole.previousCursorPosition(int(At), QTextLayout::SkipWords))
            << Text.Name << ": back from " << At << ", gap at " << Gap;
      }
    }
  }
}

// Each printable ASCII character between two words longer than what Qt is shown at once:
// from both ends and from both sides of the character, as Qt's layout of the whole text.
TEST(WordBoundary, EndsALongWordWhereQtDoes) {
  const QString Word = u"0123456789abcdef"_s.repeated(20);
  for (char16_t C = 0x20; C < 0x7f; ++C) {
    const QString Text = Word + QChar(C) + Word;
    const TGapBuffer Chars = WithGapAt(Text, Text.size());
    QTextLayout Whole(Text);
    for (const qsizetype At : {qsizetype(0), Word.size(), Word.size() + 1, Text.size()}) {
      EXPECT_EQ(WordBoundary(Chars, At, true),
                Whole.nextCursorPosition(int(At), QTextLayout::SkipWords))
          << "'" << char(C) << "': forward from " << At;
      EXPECT_EQ(WordBoundary(Chars, At, false),
                Whole.previousCursorPosition(int(At), QTextLayout::SkipWords))
          << "'" << char(C) << "': back from " << At;
    }
  }
}

} // namespace
