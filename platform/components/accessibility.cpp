#include "platform/components/accessibility.h"

#include "platform/components/edit.h"
#include "platform/components/form.h"
#include "platform/components/object.h"
#include "platform/desktop/atspiguard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace platform {
namespace {

// A count or offset told over AT-SPI, whose are 32 bits: saturated past them.
int Saturated(qsizetype Value) {
  return int(std::clamp<qsizetype>(Value, INT_MIN, INT_MAX));
}

// Qt (6.4.2) takes a plain top-level widget for an unnamed grouping (a "filler" to
// AT-SPI), which a screen reader does not present as a window. A form is the window the
// user works in.
class TFormAccessible : public QAccessibleWidget {
public:
  explicit TFormAccessible(TForm *Form) : QAccessibleWidget(Form, QAccessible::Window) {}
};

// The piece of a field's text (a character, a word with the spaces after it, a sentence)
// that holds Offset, as [first, second). Only a stretch around Offset is read, widened
// until both ends are certain: the rules that find boundaries look a few characters
// either side, so a boundary near a cut end of the stretch is not trusted. A word runs
// from the start of one word to the start of the next, as AT-SPI's word-start unit does
// and as the cursor moves by words, so that a screen reader speaks the word a Ctrl+Right
// passed over.
std::pair<qsizetype, qsizetype> SegmentAt(const TEdit &Edit, qsizetype Offset,
                                          QTextBoundaryFinder::BoundaryType Type) {
  const qsizetype Length = Edit.length();
  const bool Words = Type == QTextBoundaryFinder::Word;
  constexpr qsizetype Margin = 16;
  for (qsizetype Around = 64;; Around *= 4) {
    const auto [From, To] = Edit.StretchAround(Offset, Offset + 1, Around);
    const QString Stretch = Edit.mid(From, To - From);
    QTextBoundaryFinder Finder(Type, Stretch);
    const auto Begins = [&](qsizetype At) {
      if (At == 0 || At == Length)
        return true;
      if ((From > 0 && At < From + Margin) || (To < Length && At > To - Margin))
        return false;
      Finder.setPosition(int(At - From));
      return Words ? Finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)
                   : Finder.isAtBoundary();
    };
    qsizetype Start = Offset;
    while (Start > From && !Begins(Start))
      --Start;
    qsizetype End = Offset + 1;
    while (End < To && !Begins(End))
      ++End;
    if (Begins(Start) && Begins(End))
      return {Start, End};
    if (From == 0 && To == Length) // cannot happen: both ends of the text begin pieces
      return {0, Length};
  }
}

// A single-line field as a screen reader reads it: its text, selection and cursor, each
// read from the field at the cost of what is asked, and the places of characters as the
// field shows them. Edits go through the field as a person's would: one line kept of
// what is inserted, and each edit a step of undo. A read-only field is only read-only
// and offers no editing. Offers come from any program of the session: every offset is
// clamped to the text before it is counted with, and every edit runs as an event
// handler does, its exception reported and the window going on.
class TEditAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
  explicit TEditAccessible(TEdit *Edit) : QAccessibleWidget(Edit, QAccessible::EditableText) {}

  void *interface_cast(QAccessible::InterfaceType Type) override {
    if (Type == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface *>(this);
    if (Type == QAccessible::EditableTextInterface && !Edit()->isReadOnly())
      return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(Type);
  }

  QAccessible::State state() const override {
    QAccessible::State State = QAccessibleWidget::state();
    State.readOnly = Edit()->isReadOnly();
    State.editable = !Edit()->isReadOnly();
    State.selectableText = true;
    return State;
  }

  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Value)
      return Edit()->text();
    return QAccessibleWidget::text(Kind);
  }
  void setText(QAccessible::Text Kind, const QString &Value) override {
    if (Kind != QAccessible::Value)
      QAccessibleWidget::setText(Kind, Value);
    else if (!Edit()->isReadOnly())
      Replace(0, Edit()->length(), Value);
  }

  QString text(int Start, int End) const override {
    if (Start < 0 || End > Edit()->length() || Start > End)
      return {};
    return Edit()->mid(Start, qsizetype(End) - Start);
  }
  int characterCount() const override { return Saturated(Edit()->length()); }
  int cursorPosition() const override { return Saturated(Edit()->cursorPosition()); }
  void setCursorPosition(int Position) override {
    CallEventHandler(Edit(), [&] { Edit()->setCursorPosition(Position); });
  }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void selection(int Index, int *Start, int *End) const override {
    *Start = *End = 0;
    if (Index == 0 && Edit()->hasSelectedText()) {
      *Start = Saturated(Edit()->selectionStart());
      *End = Saturated(Edit()->selectionEnd());
    }
  }
  void addSelection(int Start, int End) override { setSelection(0, Start, End); }
  void removeSelection(int Index) override {
    if (Index == 0)
      CallEventHandler(Edit(), [&] { Edit()->deselect(); });
  }
  // From Start to End, backwards where End is before Start; both within the text.
  void setSelection(int Index, int Start, int End) override {
    if (Index != 0)
      return;
    const qsizetype Length = Edit()->length();
    const qsizetype From = std::clamp<qsizetype>(Start, 0, Length);
    const qsizetype To = std::clamp<qsizetype>(End, 0, Length);
    CallEventHandler(Edit(), [&] { Edit()->setSelection(From, To - From); });
  }
  QRect characterRect(int Offset) const override {
    const QRect Rect = Edit()->CharacterRect(Offset);
    return Rect.isNull() ? Rect : Rect.translated(Edit()->mapToGlobal(QPoint(0, 0)));
  }
  int offsetAtPoint(const QPoint &Point) const override {
    return Saturated(Edit()->CharacterAt(Edit()->mapFromGlobal(Point)));
  }
  void scrollToSubstring(int, int End) override { setCursorPosition(End); }
  // The text has no attributes: one run covers it all. A screen reader walks the runs
  // to read a stretch of text; an empty run at every offset makes it read one character
  // short.
  QString attributes(int, int *Start, int *End) const override {
    *Start = 0;
    *End = characterCount();
    return {};
  }

  // Characters, words and sentences are read around the offset, not from a copy of the
  // whole text (Qt's default); the field is one line, so a line is the whole text.
  QString textAtOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start,
                       int *End) const override {
    const auto [From, To] = Piece(Offset, Type);
    return Answer(From, To, Start, End);
  }
  QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start,
                           int *End) const override {
    const qsizetype From = Piece(Offset, Type).first;
    if (From <= 0)
      return Answer(From, From, Start, End);
    const auto [Before, To] = Piece(From - 1, Type);
    return Answer(Before, To, Start, End);
  }
  QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Type, int *Start,
                          int *End) const override {
    const qsizetype To = Piece(Offset, Type).second;
    if (To < 0 || To >= Edit()->length())
      return Answer(To, To, Start, End);
    const auto [From, After] = Piece(To, Type);
    return Answer(From, After, Start, End);
  }

  // EditableText, offered only while the field is not read-only.
  void deleteText(int Start, int End) override { Replace(Start, End, {}); }
  void insertText(int Offset, const QString &Text) override { Replace(Offset, Offset, Text); }
  void replaceText(int Start, int End, const QString &Text) override { Replace(Start, End, Text); }

private:
  TEdit *Edit() const { return static_cast<TEdit *>(widget()); }

  void Replace(qsizetype Start, qsizetype End, const QString &Text) {
    if (Edit()->isReadOnly() || Start < 0 || End > Edit()->length() || Start > End)
      return;
    CallEventHandler(Edit(), [&] {
      const QString Line = FirstLine(Text);
      const qsizetype Cursor = Edit()->cursorPosition();
      const qsizetype Anchor = !Edit()->hasSelectedText()           ? Cursor
                               : Cursor == Edit()->selectionStart() ? Edit()->selectionEnd()
                                                                    : Edit()->selectionStart();
      Edit()->setSelection(Start, End - Start);
      try {
        Edit()->insert(Line);
      } catch (...) { // refused whole: the selection as it was
        Edit()->setSelection(Anchor, Cursor - Anchor);
        throw;
      }
    });
  }

  // The piece of text of the given kind that holds Offset; (-1, -1) for an offset outside
  // the text, and an empty piece at the end of the text for characters.
  std::pair<qsizetype, qsizetype> Piece(qsizetype Offset,
                                        QAccessible::TextBoundaryType Type) const {
    const qsizetype Length = Edit()->length();
    if (Offset < 0 || Offset > Length)
      return {-1, -1};
    switch (Type) {
    case QAccessible::CharBoundary:
      if (Offset == Length)
        return {Length, Length};
      return SegmentAt(*Edit(), Offset, QTextBoundaryFinder::Grapheme);
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
      if (Length == 0)
        return {0, 0};
      return SegmentAt(*Edit(), std::min<qsizetype>(Offset, Length - 1),
                       Type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                         : QTextBoundaryFinder::Sentence);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::NoBoundary:
      break;
    }
    return {0, Length};
  }
  QString Answer(qsizetype From, qsizetype To, int *Start, int *End) const {
    *Start = Saturated(From);
    *End = Saturated(To);
    return From < 0 ? QString() : Edit()->mid(From, To - From);
  }
};

// A screen reader's paste (EditableText.PasteText) is the field's own, as Ctrl+V's is, at
// the offset it names: Qt's bridge would read the clipboard itself, waiting on its owner,
// instead of through the field's reader.
std::optional<bool> PasteAt(QAccessibleInterface &Accessible, int Position) {
  auto *Edit = qobject_cast<TEdit *>(Accessible.object());
  if (Edit == nullptr)
    return std::nullopt;
  if (Edit->isReadOnly())
    return false;
  CallEventHandler(Edit, [&] {
    Edit->setCursorPosition(Position);
    Edit->paste();
  });
  return true;
}

} // namespace

// The field lays out only a stretch of its text around the cursor, and gives the other
// characters no rectangle: that stretch, found by halving either side of the cursor, so
// that a screen reader asking for a long range's rectangle gets it at once.
std::optional<std::pair<int, int>> LaidOutCharacters(QAccessibleInterface &Accessible) {
  const auto *Edit = qobject_cast<TEdit *>(Accessible.object());
  const qsizetype Length = Edit != nullptr ? Edit->length() : 0;
  if (Length == 0)
    return std::nullopt;
  const auto Shown = [&](qsizetype At) { return !Edit->CharacterRect(At).isNull(); };
  const qsizetype Inside = std::min(Edit->cursorPosition(), Length - 1);
  if (!Shown(Inside))
    return std::nullopt;
  qsizetype Low = 0, High = Inside; // the first shown, at or before Inside
  while (Low < High) {
    const qsizetype Middle = Low + (High - Low) / 2;
    if (Shown(Middle))
      High = Middle;
    else
      Low = Middle + 1;
  }
  const qsizetype First = Low;
  Low = Inside + 1, High = Length; // the first not shown after Inside, or the end
  while (Low < High) {
    const qsizetype Middle = Low + (High - Low) / 2;
    if (Shown(Middle))
      Low = Middle + 1;
    else
      High = Middle;
  }
  return std::pair{Saturated(First), Saturated(Low)};
}

namespace {

QAccessibleInterface *CreateAccessible(const QString &, QObject *Object) {
  if (auto *Form = qobject_cast<TForm *>(Object))
    return new TFormAccessible(Form);
  if (auto *Edit = qobject_cast<TEdit *>(Object))
    return new TEditAccessible(Edit);
  return nullptr;
}

} // namespace

void InstallAccessibleFactory() {
  QAccessible::installFactory(CreateAccessible);
  SetAccessiblePaste(PasteAt);
  SetAccessibleLaidOut(LaidOutCharacters);
}

} // namespace platform
