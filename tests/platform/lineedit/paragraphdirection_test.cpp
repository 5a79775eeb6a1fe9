// The text's direction kept across edits: after every one of many seeded random edits of
// texts mixing strong characters of both directions, neutral ones and isolates, it must
// be what Qt decides from the whole text.
#include "platform/lineedit/paragraphdirection.h"

#include <gtest/gtest.h>

#include <random>

using platform::TGapBuffer;
using platform::TParagraphDirection;
using namespace Qt::StringLiterals;

namespace {

TEST(ParagraphDirection, FollowsEditsAsQtReadsTheWholeText) {
  // Neutral characters are the most, so that the deciding one moves far and often.
  const QString Pieces[] = {u" "_s, u"1"_s, u"-"_s,      u"..."_s,    u"42 "_s, u"a"_s,
                            u"ש"_s, u"ب"_s, u"\u2067"_s, u"\u2069"_s, u"𝐀"_s,   u"  7 "_s};
  for (const unsigned Seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 Random(Seed);
    TGapBuffer Chars;
    QString Model;
    TParagraphDirection Direction;
    for (int Step = 0; Step < 3000; ++Step) {
      const qsizetype At = std::uniform_int_distribution<qsizetype>(0, Model.size())(Random);
      if (Random() % 3 != 0 || Model.isEmpty()) {
        const QString &Piece = Pieces[Random() % std::size(Pieces)];
        Chars.insert(At, Piece);
        Model.insert(At, Piece);
        Direction.Edited(Chars, At, Piece.size(), 0);
      } else {
        if (At == Model.size())
          continue;
        const qsizetype Length = std::uniform_int_distribution<qsizetype>(
            1, std::min<qsizetype>(4, Model.size() - At))(Random);
        Direction.Edited(Chars, At, 0, Length); // told before the removal, as the field does
        Chars.remove(At, Length);
        Model.remove(At, Length);
      }
      if (Random() % 50 == 0) {
        Chars.assign(Model.right(Model.size() / 2));
        Model = Model.right(Model.size() / 2);
        Direction.Reset();
      }
      Direction.Resolve(Chars);
      ASSERT_EQ(Direction.IsRightToLeft(), Model.isRightToLeft())
          << "seed " << Seed << ", step " << Step << ", text " << Model.toStdString();
    }
  }
}

// What is carried into a stretch's layout from before it: the scopes open there, in order,
// an FSI as its first strong character decides it, each with a mark of the last strong
// direction read at its level (none in an override); a scope closed before the stretch
// leaves only its level's direction. Controls typed in and removed later are counted.
TEST(ParagraphDirection, CarriesTheScopesOpenBeforeAStretch) {
  const struct {
    QString Text;
    qsizetype At;
    QString Context;
  } Cases[] = {
      {u"abc def"_s, 4, u"\u200E"_s},
      {u"12 34"_s, 3, {}},
      {u"\u05D0 12"_s, 3, u"\u200F"_s},
      {u"a\u061C 12"_s, 4, u"\u061C"_s},
      {u"\u202Eabc"_s, 4, u"\u202E"_s},
      {u"x\u2067\u05D0 abc"_s, 5, u"\u200E\u2067\u200E"_s},
      {u"\u202Babc\u202C "_s, 6, u"\u200F"_s},
      {u"\u2068\u05D0b"_s, 3, u"\u2067\u200E"_s},
      {u"\u2068 12"_s, 3, u"\u2068"_s},
      {u"\u2067abc\u2069 x"_s, 6, {}}, // what the isolate holds is not read outside it
      {u"\u202E\u2066ab"_s, 4, u"\u202E\u2066\u200E"_s},
  };
  for (const auto &Case : Cases) {
    TGapBuffer Chars;
    Chars.assign(Case.Text);
    TParagraphDirection Direction;
    Direction.Resolve(Chars);
    EXPECT_EQ(Direction.ContextBefore(Chars, Case.At), Case.Context) << Case.Text.toStdString();
    // The same text typed in a character at a time.
    TGapBuffer Typed;
    TParagraphDirection Following;
    for (qsizetype I = 0; I < Case.Text.size(); ++I) {
      Typed.insert(I, QStringView(Case.Text).mid(I, 1));
      Following.Edited(Typed, I, 1, 0);
      Following.Resolve(Typed);
    }
    EXPECT_EQ(Following.ContextBefore(Typed, Case.At), Case.Context) << Case.Text.toStdString();
  }
  // A control removed again is no longer counted: the context is the mark alone.
  TGapBuffer Chars;
  Chars.assign(u"\u202Eab"_s);
  TParagraphDirection Direction;
  Direction.Resolve(Chars);
  Direction.Edited(Chars, 0, 0, 1);
  Chars.remove(0, 1);
  Direction.Resolve(Chars);
  EXPECT_EQ(Direction.ContextBefore(Chars, 2), u"\u200E"_s);
}

} // namespace
