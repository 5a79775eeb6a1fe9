// A control's text as bytes: the locale's encoding both ways, slice by slice as Qt's own
// conversion gives it.
#include "platform/components/edit.h"

#include <QString>

#include <gtest/gtest.h>

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

TEST(Control, TextIsTheLocaleBytesBothWays) {
  TEdit Edit;
  Edit.SetText("\xC3\xA9t\xC3\xA9"); // "été" in UTF-8, the locale's encoding here
  EXPECT_EQ(Edit.text(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(Edit.Text(), "\xC3\xA9t\xC3\xA9");
}

// Text is encoded in slices; every text must still come out as Qt's own conversion
// gives it, whatever falls on a slice's edge.
TEST(Control, TextEncodesLikeQtAcrossSliceEdges) {
  const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one surrogate pair
  const QString Texts[] = {
      QString(),
      QString(8191, u'a') + Emoji + u'b',  // the pair straddles the first slice's edge
      QString(8192, u'a') + Emoji,         // the pair starts the second slice
      QString(20000, QChar(0x00E9)),       // two bytes per character
      QString(10, u'a') + QChar(0xD83D),   // a lone high surrogate at the end
      QChar(0xDE00) + QString(8200, u'z'), // a lone low surrogate at the start
  };
  TEdit Edit;
  for (const QString &Text : Texts) {
    Edit.setText(Text);
    EXPECT_EQ(Edit.Text(), Text.toLocal8Bit().toStdString()) << "length " << Text.size();
  }
}

// The field's text lies on both sides of its gap: encoded from there, it must come out as
// the whole text converted at once, whatever stands at the gap (half a surrogate pair on
// either side, characters of every length) and however long either side is.
TEST(Control, TextEncodesLikeQtWhereverTheGapIs) {
  const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80");              // one surrogate pair
  const QString Mixed = QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC") + Emoji; // 1 to 4 bytes
  QString Long;
  while (Long.size() < 30000)
    Long += Mixed;
  const struct {
    QString Text;
    qsizetype Gap;
  } Cases[] = {
      {u"a"_s + Emoji + u"b"_s, 2}, // between the halves of the pair
      {u"a"_s + Emoji + u"b"_s, 1},
      {u"a"_s + Emoji + u"b"_s, 3},
      {Emoji, 1},
      {QChar(0xD83D) + u"x"_s, 1}, // a lone high surrogate before the gap
      {u"x"_s + QChar(0xDE00), 1}, // a lone low one after it
      {Long, 0},
      {Long, 8191},
      {Long, Long.size() / 2 + 1},
      {Long, Long.size() - 1},
      {QString(20000, u'z'), 12345},
  };
  TEdit Edit;
  for (const auto &Case : Cases) {
    // Typing at the gap's place and taking it back leaves the gap there.
    Edit.setText(Case.Text);
    Edit.setCursorPosition(Case.Gap);
    Edit.insert(u"#"_s);
    Edit.backspace();
    ASSERT_EQ(Edit.text(), Case.Text);
    EXPECT_EQ(Edit.Text(), Case.Text.toLocal8Bit().toStdString())
        << "length " << Case.Text.size() << ", gap at " << Case.Gap;
  }
}

} // namespace
