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

} // namespace
