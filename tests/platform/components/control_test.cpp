// A control's text as bytes: the locale's encoding both ways, slice by slice as Qt's own
// conversion gives it.
#include "platform/components/edit.h"

#include <QString>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Components, TextIsTheLocaleBytesBothWays) {
  TEdit Edit;
  Edit.SetText("\xC3\xA9t\xC3\xA9"); // "été" in UTF-8, the locale's encoding here
  EXPECT_EQ(Edit.text(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(Edit.Text(), "\xC3\xA9t\xC3\xA9");
}

// Text is encoded in slices; every text must still come out as Qt's own conversion
// gives it, whatever falls on a slice's edge.
TEST(Components, TextEncodesLikeQtAcrossSliceEdges) {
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

} // namespace
