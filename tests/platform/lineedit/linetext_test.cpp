// What the field keeps of a pasted text, and what it shows of the text it holds.
#include "platform/lineedit/linetext.h"

#include <QLibraryInfo>
#include <QLineEdit>
#include <QVersionNumber>

#include <gtest/gtest.h>

#include <climits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The first line ends at the first break of any kind, wherever it falls against the
// blocks the search reads at a time, and at nothing else.
TEST(LineText, FirstLineEndsAtTheFirstBreakOfAnyKind) {
  for (const char16_t Break : {u'\n', u'\r', u'\u2028', u'\u2029'})
    for (const qsizetype At : {0, 1, 63, 64, 65, 127, 128, 200, 299}) {
      QString Text(300, u'x');
      Text[At] = Break;
      Text[At == 299 ? 0 : 299] = At == 299 ? u'x' : u'\n'; // a later break changes nothing
      EXPECT_EQ(platform::FirstLineLength(Text), At) << "U+" << int(Break) << " at " << At;
      EXPECT_EQ(platform::FirstLine(Text), Text.left(At));
    }
  for (const char16_t Other : {u'\t', u'\v', u'\f', u'\u010A', u'\u010D', u'\u2027', u'\u202A'}) {
    const QString Text = QString(100, u'x') + Other + QString(100, u'y');
    EXPECT_EQ(platform::FirstLineLength(Text), Text.size()) << "U+" << int(Other);
  }
  EXPECT_EQ(platform::FirstLineLength(u""), 0);
}

// Every code unit of the Latin, Greek, Cyrillic, Hebrew and Arabic blocks, of the
// punctuation and symbol blocks and of the last 4,096 (the specials among them) is shown
// as the Qt that runs shows it in its line edit: those it draws as spaces (control
// characters but tab, the separators, U+FFFC before Qt 6.8) and no others.
TEST(LineText, ShowsEveryCharacterAsQtsLineEditDoes) {
  QString Units;
  for (const auto &[First, Last] : {std::pair{0x0000, 0x07FF}, {0x2000, 0x27FF}, {0xF000, 0xFFFF}})
    for (int C = First; C <= Last; ++C)
      Units += QChar(char16_t(C));
  QLineEdit Qts;
  Qts.setMaxLength(INT_MAX);
  Qts.setText(Units);
  const QString Shown = Qts.displayText(), Ours = platform::Displayed(Units);
  ASSERT_EQ(Shown.size(), Units.size());
  for (qsizetype At = 0; At < Units.size(); ++At)
    EXPECT_EQ(Ours[At], Shown[At]) << "U+" << std::hex << int(Units[At].unicode());
  EXPECT_EQ(platform::Displayed(u"a\uFFFCb"_s),
            QLibraryInfo::version() < QVersionNumber(6, 8) ? u"a b"_s : u"a\uFFFCb"_s);
}

} // namespace
