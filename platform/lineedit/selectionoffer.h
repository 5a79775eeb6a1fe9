// TSelectionOffer: the X11 primary selection a field offers, the text last selected in
// it, offered until another program or a newer selection takes its place, as Qt's line
// edit offers it. Qt's line edit copies the text at every selection; this offer names
// stretches of the field's text and follows them through later edits, keeping only what
// an edit takes out of them. So selecting a long text copies nothing until someone
// pastes it, and no later edit copies more of it than it removes.
#pragma once

#include "platform/lineedit/linecontrol.h"

#include <QMimeData>
#include <QPointer>

#include <vector>

namespace platform {

class TSelectionOffer : public QMimeData {
public:
  // Characters [From, To) of Control's text; Control lives as long as Owner.
  TSelectionOffer(const QObject *Owner, const TLineControl &Control, qsizetype From, qsizetype To);
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }

  // Inserted characters replace Removed ones at At in the field's text. Told of a removal
  // before it is made, so that what the offer still needs of it can be read.
  void Edited(qsizetype At, qsizetype Inserted, qsizetype Removed) noexcept;
  // The field's text is about to be replaced whole: the offer keeps a copy of its own
  // (withdrawn where there is no room for one).
  void Keep() noexcept;

protected:
  QVariant retrieveData(const QString &Mime, QMetaType) const override;

private:
  // Characters [From, To) of the field's text, or a copy of what was there (Kept).
  struct TPiece {
    qsizetype From, To;
    QString Text;
    bool Kept;
  };

  void Follow(qsizetype At, qsizetype Inserted, qsizetype Removed);
  static void Append(std::vector<TPiece> &Pieces, TPiece Piece);
  QString Text() const;

  QPointer<const QObject> Owner;
  const TLineControl &Control;
  std::vector<TPiece> Pieces;
};

} // namespace platform
