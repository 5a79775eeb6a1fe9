#include "platform/lineedit/selectionoffer.h"

#include <algorithm>
#include <new>

namespace platform {

TSelectionOffer::TSelectionOffer(const QObject *Owner, const TLineControl &Control, qsizetype From,
                                 qsizetype To)
    : Owner(Owner), Control(Control) {
  Pieces.push_back({From, To, {}, false});
}

void TSelectionOffer::Edited(qsizetype At, qsizetype Inserted, qsizetype Removed) noexcept {
  try {
    Follow(At, Inserted, Removed);
  } catch (const std::bad_alloc &) {
    // No room for what the edit takes out of the offer: the edit, which has its own
    // memory, goes on, and the offer is withdrawn rather than wrong.
    Pieces.clear();
  }
}

void TSelectionOffer::Follow(qsizetype At, qsizetype Inserted, qsizetype Removed) {
  const qsizetype RemovedEnd = At + Removed, Shift = Inserted - Removed;
  std::vector<TPiece> Now;
  Now.reserve(Pieces.size() + 2);
  for (TPiece &Piece : Pieces) {
    if (Piece.Kept) {
      Append(Now, std::move(Piece));
      continue;
    }
    if (Piece.From < std::min(Piece.To, At)) // before the change
      Append(Now, {Piece.From, std::min(Piece.To, At), {}, false});
    const qsizetype Low = std::max(Piece.From, At), High = std::min(Piece.To, RemovedEnd);
    if (Low < High) // taken out
      Append(Now, {0, 0, Control.mid(Low, High - Low), true});
    if (const qsizetype Right = std::max(Piece.From, RemovedEnd); Right < Piece.To)
      Append(Now, {Right + Shift, Piece.To + Shift, {}, false}); // after it
  }
  Pieces = std::move(Now);
  // Typing inside an offered text splits it; past a point, one copy is cheaper to follow.
  if (Pieces.size() > 64)
    Keep();
}

void TSelectionOffer::Keep() noexcept {
  try {
    Pieces = {{0, 0, Text(), true}};
  } catch (const std::bad_alloc &) {
    Pieces.clear();
  }
}

QVariant TSelectionOffer::retrieveData(const QString &Mime, QMetaType) const {
  if (Mime.startsWith(u"text/plain"))
    return Text();
  return {};
}

// Adds Piece after the others, joined to the last where they meet: stretches of the text
// that an edit's undo brought together again, or short runs taken out one by one (a run
// of Backspaces inside the offered text).
void TSelectionOffer::Append(std::vector<TPiece> &Pieces, TPiece Piece) {
  if (!Pieces.empty()) {
    TPiece &Last = Pieces.back();
    if (!Last.Kept && !Piece.Kept && Last.To == Piece.From) {
      Last.To = Piece.To;
      return;
    }
    if (Last.Kept && Piece.Kept && Last.Text.size() + Piece.Text.size() <= 4096) {
      Last.Text += Piece.Text;
      return;
    }
  }
  Pieces.push_back(std::move(Piece));
}

QString TSelectionOffer::Text() const {
  if (Pieces.size() == 1 && Pieces.front().Kept)
    return Pieces.front().Text;
  QString Joined;
  for (const TPiece &Piece : Pieces)
    if (Piece.Kept)
      Joined += Piece.Text;
    else if (Owner)
      Joined += Control.mid(Piece.From, Piece.To - Piece.From);
  return Joined;
}

} // namespace platform
