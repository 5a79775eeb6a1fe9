#include "platform/components/edit.h"
#include "platform/components/wordboundary.h"

#include "platform/components/announcement.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace platform {
namespace {

// How many characters around the cursor are laid out: far more than the field shows of
// its narrowest glyphs, so that what is shown is laid out as the whole line would be.
constexpr qsizetype Reach = 1024;
// Qt's line edit keeps its text two pixels inside the contents rectangle.
constexpr int HorizontalMargin = 2;
// Milliseconds between steps while the mouse selects past an edge.
constexpr int AutoScrollInterval = 50;

bool IsLineBreak(QChar C) {
  return C == u'\r' || C == u'\n' || C == QChar::LineSeparator || C == QChar::ParagraphSeparator;
}

// Text accepted from a key press as typed text, as Qt's own text controls accept it.
bool IsTypedText(const QKeyEvent *Event) {
  const QString Text = Event->text();
  if (Text.isEmpty())
    return false;
  const QChar C = Text.front();
  // Formatting characters (ZWJ, ZWNJ, direction marks) come with Ctrl+Shift on some systems.
  if (C.category() == QChar::Other_Format)
    return true;
  const auto Modifiers = Event->modifiers();
  if (Modifiers == Qt::ControlModifier || Modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
    return false;
  return C.isPrint() || C.category() == QChar::Other_PrivateUse ||
         (C.isHighSurrogate() && Text.size() > 1 && Text[1].isLowSurrogate());
}

// The X11 primary selection: the text last selected in a field, offered until another
// program or a newer selection takes its place, as Qt's line edit offers it. Qt's line
// edit copies the text at every selection; this offer names stretches of the field's
// text and follows them through later edits, keeping only what an edit takes out of
// them. So selecting a long text copies nothing until someone pastes it, and no later
// edit copies more of it than it removes.
class TSelectionData : public QMimeData {
public:
  TSelectionData(const TEdit *Edit, qsizetype From, qsizetype To) : Edit(Edit) {
    Pieces.push_back({From, To, {}, false});
  }
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }

  // Inserted characters replace Removed ones at At in the field's text. Told of a removal
  // before it is made, so that what the offer still needs of it can be read from Chars.
  void Edited(qsizetype At, qsizetype Inserted, qsizetype Removed, const TGapBuffer &Chars) {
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
        Append(Now, {0, 0, Chars.mid(Low, High - Low), true});
      if (const qsizetype Right = std::max(Piece.From, RemovedEnd); Right < Piece.To)
        Append(Now, {Right + Shift, Piece.To + Shift, {}, false}); // after it
    }
    Pieces = std::move(Now);
    // Typing inside an offered text splits it; past a point, one copy is cheaper to follow.
    if (Pieces.size() > 64)
      Keep();
  }
  // The field's text is about to be replaced whole: the offer keeps a copy of its own.
  void Keep() { Pieces = {{0, 0, Text(), true}}; }

protected:
  QVariant retrieveData(const QString &Mime, QMetaType) const override {
    if (Mime.startsWith(u"text/plain"))
      return Text();
    return {};
  }

private:
  // Characters [From, To) of the field's text, or a copy of what was there (Kept).
  struct TPiece {
    qsizetype From, To;
    QString Text;
    bool Kept;
  };

  // Adds Piece after the others, joined to the last where they meet: stretches of the text
  // that an edit's undo brought together again, or short runs taken out one by one (a
  // run of Backspaces inside the offered text).
  static void Append(std::vector<TPiece> &Pieces, TPiece Piece) {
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

  QString Text() const {
    if (Pieces.size() == 1 && Pieces.front().Kept)
      return Pieces.front().Text;
    QString Joined;
    for (const TPiece &Piece : Pieces)
      if (Piece.Kept)
        Joined += Piece.Text;
      else if (Edit)
        Joined += Edit->mid(Piece.From, Piece.To - Piece.From);
    return Joined;
  }

  QPointer<const TEdit> Edit;
  std::vector<TPiece> Pieces;
};

} // namespace

QString FirstLine(const QString &Text) {
  const auto Break = std::find_if(Text.cbegin(), Text.cend(), IsLineBreak);
  return Break == Text.cend() ? Text : Text.left(Break - Text.cbegin());
}

// ---------------------------------------------------------------------------------------
// The laid-out stretch [From, To) of the text, with the input method's text being composed.

struct TEdit::TView {
  qsizetype From = 0, To = 0;
  qsizetype PreeditAt = 0;
  int PreeditLength = 0;
  bool Whole = false;
  QTextLayout Layout;
  // How high the stretch's glyphs reach, fallback fonts' included; -1 until asked.
  mutable int Height = -1;

  QTextLine Line() const { return Layout.lineAt(0); }
  int Local(qsizetype At) const {
    At = std::clamp(At, From, To);
    return int(At - From + (PreeditLength && At > PreeditAt ? PreeditLength : 0));
  }
  qsizetype Global(int At) const {
    qsizetype Position = From + At;
    if (PreeditLength && Position > PreeditAt)
      Position = std::max(PreeditAt, Position - PreeditLength);
    return std::clamp(Position, From, To);
  }
  qreal X(qsizetype At) const { return Line().cursorToX(Local(At)); }
  // Whether the cursor at At is far enough inside for what is around it to be laid out.
  bool Covers(qsizetype At, qsizetype Size) const {
    return (From == 0 || At - From >= Reach / 4) && (To == Size || To - At >= Reach / 4);
  }
};

namespace {

// The start of the character (grapheme cluster) holding position At, judged on the few
// characters around it: a stretch must not start inside a cluster.
qsizetype GraphemeStart(const TGapBuffer &Chars, qsizetype At) {
  if (At <= 0 || At >= Chars.size())
    return std::clamp<qsizetype>(At, 0, Chars.size());
  const qsizetype From = std::max<qsizetype>(0, At - 32), To = std::min(Chars.size(), At + 32);
  const QString Around = Chars.mid(From, To - From);
  QTextBoundaryFinder Finder(QTextBoundaryFinder::Grapheme, Around);
  Finder.setPosition(int(At - From));
  if (!Finder.isAtBoundary())
    Finder.toPreviousBoundary();
  return From + std::max<qsizetype>(Finder.position(), 0);
}

} // namespace

// ---------------------------------------------------------------------------------------

TEdit::TEdit(QWidget *Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
  setBackgroundRole(QPalette::Base);
  setAttribute(Qt::WA_KeyCompression);
  setMouseTracking(true);
  setAcceptDrops(true);
  setAttribute(Qt::WA_MacShowFocusRect);
  setCursor(Qt::IBeamCursor);
}

TEdit::~TEdit() = default;

std::string TEdit::GetTextBytes() const {
  return Encode(Chars.size(), [this](qsizetype From, qsizetype Length, char16_t *To) {
    Chars.copy(From, Length, To);
  });
}

// --- the text's direction --------------------------------------------------------------

// Whether a character decides a paragraph's direction (a strong character), and which.
TEdit::TStrength TEdit::Strength(char32_t C) {
  switch (QChar::direction(C)) {
  case QChar::DirL:
    return TStrength::LeftToRight;
  case QChar::DirR:
  case QChar::DirAL:
    return TStrength::RightToLeft;
  case QChar::DirLRI:
  case QChar::DirRLI:
  case QChar::DirFSI:
  case QChar::DirPDI:
    return TStrength::Isolate;
  default:
    return TStrength::None;
  }
}

// The paragraph's direction is that of its first strong character outside isolates, as
// Qt decides it. Where that character is is kept, and the text before it known to hold
// none, so an edit does not read the whole text again.
bool TEdit::IsRightToLeft() const {
  if (StrongAt >= 0)
    return StrongRightToLeft;
  if (SawIsolate)
    return Chars.text().isRightToLeft();
  for (qsizetype At = NoStrongBefore; At < Chars.size(); ++At) {
    switch (const TStrength Found = StrengthAt(At)) {
    case TStrength::None:
      continue;
    case TStrength::Isolate:
      SawIsolate = true;
      return Chars.text().isRightToLeft();
    default:
      StrongAt = At;
      StrongRightToLeft = Found == TStrength::RightToLeft;
      return StrongRightToLeft;
    }
  }
  NoStrongBefore = Chars.size();
  return false;
}

TEdit::TStrength TEdit::StrengthAt(qsizetype At) const {
  char32_t C = Chars.at(At).unicode();
  if (QChar::isHighSurrogate(C) && At + 1 < Chars.size() && Chars.at(At + 1).isLowSurrogate())
    C = QChar::surrogateToUcs4(char16_t(C), Chars.at(At + 1).unicode());
  return Strength(C);
}

// Keeps what is known of the direction across an edit at At that inserted Inserted
// characters (now in the text) and removed Removed. An edit after the deciding character
// changes nothing; one before it, or before the end of the stretch known to hold no
// strong character, shifts what is known unless the inserted characters could decide.
void TEdit::DirectionEdited(qsizetype At, qsizetype Inserted, qsizetype Removed) {
  if (StrongAt >= 0 ? At > StrongAt : At >= NoStrongBefore)
    return; // after the deciding character, or where nothing is known yet
  const qsizetype Known = StrongAt >= 0 ? StrongAt : NoStrongBefore;
  bool Undecided = At + Removed <= Known;
  for (qsizetype I = At; Undecided && I < At + Inserted; ++I)
    Undecided = StrengthAt(I) == TStrength::None;
  if (Undecided) {
    (StrongAt >= 0 ? StrongAt : NoStrongBefore) += Inserted - Removed;
    return;
  }
  // The deciding character was removed, or one may have been inserted: read on from
  // the edit, before which no strong character stands.
  StrongAt = -1;
  NoStrongBefore = At;
}

// --- editing ---------------------------------------------------------------------------

void TEdit::InternalDeselect() {
  SelectionDirty |= SelEnd > SelStart;
  SelStart = SelEnd = 0;
}

void TEdit::Separate() {
  History.Separate();
}

TEditHistory::TState TEdit::State() const {
  return {Cursor, SelStart, SelEnd};
}

void TEdit::TextEdited(qsizetype At, qsizetype Inserted, qsizetype Removed) {
  DirectionEdited(At, Inserted, Removed);
  if (Offered)
    static_cast<TSelectionData *>(Offered.data())->Edited(At, Inserted, Removed, Chars);
  TextDirty = true;
  Cached.reset();
}

void TEdit::InternalInsert(const QString &Text) {
  if (Text.isEmpty())
    return;
  if (hasSelectedText())
    History.Selection(State());
  NotifyAccessibleInsert(Cursor, Text);
  Chars.insert(Cursor, Text);
  // A step that ends here records the cursor after the first character, as Qt's line
  // edit does (it moves the cursor before it records), and redo returns there.
  History.Inserted(Cursor, Text.size(), {Cursor + 1, SelStart, SelEnd});
  Cursor += Text.size();
  TextEdited(Cursor - Text.size(), Text.size(), 0);
}

void TEdit::InternalDelete(bool WasBackspace, qsizetype Count) {
  Count = std::min(Count, Chars.size() - Cursor);
  if (Count <= 0)
    return;
  if (hasSelectedText())
    History.Selection(State());
  const QString Removed = Chars.mid(Cursor, Count);
  if (WasBackspace) // a step that ends here records the first code unit taken back
    History.Backspaced(Cursor, Removed, {Cursor + Count - 1, SelStart, SelEnd});
  else
    History.Deleted(Cursor, Removed, State());
  NotifyAccessibleRemove(Cursor, Removed);
  TextEdited(Cursor, 0, Count);
  Chars.remove(Cursor, Count);
}

void TEdit::RemoveSelectedText() {
  if (SelStart >= SelEnd || SelEnd > Chars.size())
    return;
  Separate();
  History.Selection(State());
  const qsizetype Removed = SelEnd - SelStart;
  NotifyAccessibleEdit(SelStart, Removed, false);
  TextEdited(SelStart, 0, Removed);
  History.SelectionRemoved(Chars, SelStart, Removed, SelStart <= Cursor && Cursor < SelEnd,
                           State());
  if (Cursor > SelStart)
    Cursor -= std::min(Cursor, SelEnd) - SelStart;
  InternalDeselect();
}

void TEdit::FinishChange() {
  if (TextDirty) {
    TextDirty = false;
    update();
    emit textChanged();
  }
  if (SelectionDirty) {
    SelectionDirty = false;
    SelectionChangedInternally();
  }
  EmitCursorPositionChanged();
  updateMicroFocus();
}

void TEdit::SelectionChangedInternally() {
  if (Preedit.isEmpty()) {
    QStyleOptionFrame Option;
    initStyleOption(&Option);
    SetCursorVisible(hasSelectedText()
                         ? style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &Option, this)
                         : hasFocus());
  }
  update();
  emit selectionChanged();
  if (QAccessible::isActive()) {
    QAccessibleTextSelectionEvent Event(this, selectionStart(), selectionEnd());
    Event.setCursorPosition(int(Cursor));
    QAccessible::updateAccessibility(&Event);
  }
}

void TEdit::EmitCursorPositionChanged() {
  if (Cursor == LastCursor)
    return;
  LastCursor = Cursor;
  update();
  updateMicroFocus();
  emit cursorPositionChanged();
  if (QAccessible::isActive() && !hasSelectedText()) {
    QAccessibleTextCursorEvent Event(this, int(Cursor));
    QAccessible::updateAccessibility(&Event);
  }
}

void TEdit::NotifyAccessibleInsert(qsizetype At, const QString &Text) const {
  if (!QAccessible::isActive())
    return;
  QAccessibleTextInsertEvent Event(const_cast<TEdit *>(this), int(At), Text);
  QAccessible::updateAccessibility(&Event);
}

void TEdit::NotifyAccessibleRemove(qsizetype At, const QString &Text) const {
  if (!QAccessible::isActive())
    return;
  QAccessibleTextRemoveEvent Event(const_cast<TEdit *>(this), int(At), Text);
  QAccessible::updateAccessibility(&Event);
}

// The characters are in the text: after an insertion, before a removal. They are copied
// only for a listener: a removed word may be megabytes.
void TEdit::NotifyAccessibleEdit(qsizetype At, qsizetype Length, bool Inserted) const {
  if (!QAccessible::isActive())
    return;
  if (Inserted)
    NotifyAccessibleInsert(At, Chars.mid(At, Length));
  else
    NotifyAccessibleRemove(At, Chars.mid(At, Length));
}

void TEdit::CommitPreedit() {
  if (Preedit.isEmpty())
    return;
  QGuiApplication::inputMethod()->commit();
  if (Preedit.isEmpty())
    return;
  Preedit.clear();
  PreeditCursor = 0;
  PreeditFormats.clear();
  Cached.reset();
  update();
}

void TEdit::MoveCursor(qsizetype Position, bool Mark) {
  CommitPreedit();
  if (Position != Cursor)
    Separate();
  if (Mark) {
    const qsizetype Anchor = (SelEnd > SelStart && Cursor == SelStart) ? SelEnd
                             : (SelEnd > SelStart && Cursor == SelEnd) ? SelStart
                                                                       : Cursor;
    SelStart = std::min(Anchor, Position);
    SelEnd = std::max(Anchor, Position);
  } else {
    InternalDeselect();
  }
  Cursor = Position;
  if (Mark || SelectionDirty) {
    SelectionDirty = false;
    SelectionChangedInternally();
  }
  EmitCursorPositionChanged();
}

void TEdit::setText(const QString &Text) {
  if (QAccessible::isActive()) {
    QAccessibleTextUpdateEvent Event(this, 0, Chars.text(), Text);
    Event.setCursorPosition(int(Text.size()));
    QAccessible::updateAccessibility(&Event);
  }
  InternalDeselect();
  if (hasFocus() && qApp != nullptr)
    QGuiApplication::inputMethod()->reset();
  if (Offered) // the text it names is about to go
    static_cast<TSelectionData *>(Offered.data())->Keep();
  Chars.assign(Text);
  History.Clear();
  Cursor = Chars.size();
  StrongAt = -1;
  NoStrongBefore = 0;
  SawIsolate = false;
  ScrollAt = -1; // the scroll stays where it was, in pixels
  TextDirty = true;
  Cached.reset();
  FinishChange();
  if (ReadOnly) // a result the program shows: heard at once, wherever the focus is
    Announce(this, Text);
}

void TEdit::clear() {
  SelStart = 0;
  SelEnd = Chars.size();
  RemoveSelectedText();
  Separate();
  FinishChange();
}

void TEdit::setCursorPosition(qsizetype Position) {
  if (Position <= Chars.size())
    MoveCursor(std::max<qsizetype>(0, Position), false);
}

QString TEdit::selectedText() const {
  return hasSelectedText() ? Chars.mid(SelStart, SelEnd - SelStart) : QString();
}

void TEdit::setSelection(qsizetype Start, qsizetype Length) {
  CommitPreedit();
  if (Start < 0 || Start > Chars.size())
    return;
  if (Length > 0) {
    if (Start == SelStart && Start + Length == SelEnd && Cursor == SelEnd)
      return;
    SelStart = Start;
    SelEnd = std::min(Start + Length, Chars.size());
    Cursor = SelEnd;
  } else if (Length < 0) {
    if (Start == SelEnd && Start + Length == SelStart && Cursor == SelStart)
      return;
    SelStart = std::max<qsizetype>(Start + Length, 0);
    SelEnd = Start;
    Cursor = SelStart;
  } else if (SelStart != SelEnd) {
    SelStart = SelEnd = 0;
    Cursor = Start;
  } else {
    Cursor = Start;
    EmitCursorPositionChanged();
    return;
  }
  SelectionChangedInternally();
  EmitCursorPositionChanged();
}

void TEdit::selectAll() {
  SelStart = SelEnd = Cursor = 0;
  MoveCursor(Chars.size(), true);
}

void TEdit::deselect() {
  InternalDeselect();
  FinishChange();
}

void TEdit::home(bool Mark) {
  MoveCursor(0, Mark);
}

void TEdit::end(bool Mark) {
  MoveCursor(Chars.size(), Mark);
}

void TEdit::insert(const QString &Text) {
  RemoveSelectedText();
  InternalInsert(Text);
  FinishChange();
}

void TEdit::backspace() {
  if (hasSelectedText()) {
    RemoveSelectedText();
  } else if (Cursor > 0) {
    // One code point, as Qt's line edit takes it back: the second half of a surrogate
    // pair goes with the first.
    --Cursor;
    qsizetype Count = 1;
    if (Cursor > 0 && Chars.at(Cursor).isLowSurrogate() && Chars.at(Cursor - 1).isHighSurrogate()) {
      --Cursor;
      Count = 2;
    }
    InternalDelete(true, Count);
  }
  FinishChange();
}

void TEdit::del() {
  if (hasSelectedText())
    RemoveSelectedText();
  else
    InternalDelete(false, CursorPositionFrom(Cursor, true, false) - Cursor);
  FinishChange();
}

bool TEdit::isUndoAvailable() const {
  return !ReadOnly && History.CanUndo();
}

bool TEdit::isRedoAvailable() const {
  return !ReadOnly && History.CanRedo();
}

void TEdit::undo() {
  StepHistory(false);
}

void TEdit::redo() {
  StepHistory(true);
}

// Undoes (Forward false) or redoes one step of the history.
void TEdit::StepHistory(bool Forward) {
  if (hasFocus())
    QGuiApplication::inputMethod()->reset();
  if (!(Forward ? isRedoAvailable() : isUndoAvailable()))
    return;
  InternalDeselect();
  TEditHistory::TState Now = State();
  const auto Changed = [this](qsizetype At, qsizetype Length, bool Inserted) {
    HistoryChanged(At, Length, Inserted);
  };
  if (Forward)
    History.Redo(Chars, Now, Changed);
  else
    History.Undo(Chars, Now, Changed);
  std::tie(Cursor, SelStart, SelEnd) = std::tuple(Now.Cursor, Now.SelStart, Now.SelEnd);
  SelectionDirty = true; // a step may bring back a selection
  TextDirty = true;
  FinishChange();
}

// A change undo or redo makes: told as any edit is, a removal before it is made.
void TEdit::HistoryChanged(qsizetype At, qsizetype Length, bool Inserted) {
  NotifyAccessibleEdit(At, Length, Inserted);
  if (Inserted)
    TextEdited(At, Length, 0);
  else
    TextEdited(At, 0, Length);
}

void TEdit::cut() {
  if (ReadOnly || !hasSelectedText())
    return;
  copy();
  del();
}

void TEdit::copy() const {
  const QString Selected = selectedText();
  if (!Selected.isEmpty())
    QGuiApplication::clipboard()->setText(Selected);
}

void TEdit::OfferSelection() {
  QClipboard *Clipboard = QGuiApplication::clipboard();
  if (!hasSelectedText() || !Clipboard->supportsSelection())
    return;
  auto *Data = new TSelectionData(this, SelStart, SelEnd);
  Offered = Data; // the clipboard owns it, and deletes it when the offer ends
  Clipboard->setMimeData(Data, QClipboard::Selection);
}

void TEdit::PasteLine(QClipboard::Mode Mode) {
  if (ReadOnly)
    return;
  const QString Line = FirstLine(QGuiApplication::clipboard()->text(Mode));
  if (Line.isEmpty() && !hasSelectedText())
    return;
  Separate(); // a paste is a step of undo of its own
  insert(Line);
  Separate();
}

void TEdit::setReadOnly(bool Value) {
  if (ReadOnly == Value)
    return;
  ReadOnly = Value;
  setAttribute(Qt::WA_MacShowFocusRect, !Value);
  setAttribute(Qt::WA_InputMethodEnabled, !Value);
  setCursor(Value ? Qt::ArrowCursor : Qt::IBeamCursor);
  UpdateCursorBlinking();
  update();
}

// --- moves by character and word ---------------------------------------------------------

// The next cursor position after From (Forward) or before it, by character or by word.
// A character's end is found in a layout of the characters around From, wide enough to
// hold it; a word's, which may lie megabytes away, by WordBoundary.
qsizetype TEdit::CursorPositionFrom(qsizetype From, bool Forward, bool Words) const {
  if (Words)
    return WordBoundary(Chars, From, Forward);
  const auto Mode = QTextLayout::SkipCharacters;
  for (qsizetype Around = 32;; Around *= 4) {
    const qsizetype Start = GraphemeStart(Chars, From - Around);
    const qsizetype End =
        From + Around >= Chars.size() ? Chars.size() : GraphemeStart(Chars, From + Around);
    QTextLayout Layout(Displayed(Chars.mid(Start, End - Start)));
    const int Local = int(From - Start);
    if (Forward) {
      const qsizetype Next = Start + Layout.nextCursorPosition(Local, Mode);
      if (Next < End || End == Chars.size())
        return Next;
    } else {
      const qsizetype Previous = Start + Layout.previousCursorPosition(Local, Mode);
      if (Previous > Start || Start == 0)
        return Previous;
    }
  }
}

// Steps forward (positive) or back in the text's logical order, as Qt's line edit steps.
void TEdit::CursorForward(bool Mark, int Steps) {
  qsizetype At = Cursor;
  for (; Steps > 0; --Steps)
    At = CursorPositionFrom(At, true, false);
  for (; Steps < 0; ++Steps)
    At = CursorPositionFrom(At, false, false);
  MoveCursor(At, Mark);
}

void TEdit::CursorWord(bool Forward, bool Mark) {
  MoveCursor(CursorPositionFrom(Cursor, Forward, true), Mark);
}

void TEdit::SelectWordAt(qsizetype Position) {
  qsizetype Next = Position + 1;
  if (Next > Chars.size())
    --Next;
  const qsizetype Start = CursorPositionFrom(Next, false, true);
  MoveCursor(Start, false);
  qsizetype End = CursorPositionFrom(Start, true, true);
  while (End > Position && Chars.at(End - 1).isSpace())
    --End;
  MoveCursor(End, true);
}

// --- the view -------------------------------------------------------------------------------

void TEdit::initStyleOption(QStyleOptionFrame *Option) const {
  Option->initFrom(this);
  Option->rect = contentsRect();
  Option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, Option, this);
  Option->midLineWidth = 0;
  Option->state |= QStyle::State_Sunken;
  if (ReadOnly)
    Option->state |= QStyle::State_ReadOnly;
  Option->features = QStyleOptionFrame::None;
}

QRect TEdit::ContentsRect() const {
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  return style()->subElementRect(QStyle::SE_LineEditContents, &Option, this);
}

// One line high, centred in the contents, as Qt's line edit places it: the font's line,
// or the box its text's glyphs fill where that is higher (glyphs from a taller fallback
// font, rounding at some scale factors). Qt measures its whole text; the stretch laid
// out stands for it here.
QRect TEdit::LineRect() const {
  const QRect Contents = ContentsRect();
  const TView &View = this->View();
  if (View.Height < 0)
    View.Height =
        fontMetrics().boundingRect(Chars.mid(View.From, View.To - View.From) + Preedit).height();
  const int Height = std::max(fontMetrics().height(), View.Height);
  return QRect(Contents.x() + HorizontalMargin, Contents.y() + (Contents.height() - Height + 1) / 2,
               Contents.width() - 2 * HorizontalMargin, Height);
}

const TEdit::TView &TEdit::View() const {
  if (Cached && Cached->Covers(Cursor, Chars.size()))
    return *Cached;
  // Around the cursor, and around the character at the left edge while it is near.
  qsizetype Low = Cursor, High = Cursor;
  if (!ScrollWhole && std::abs(ScrollAt - Cursor) < Reach) {
    Low = std::min(Low, ScrollAt);
    High = std::max(High, ScrollAt);
  }
  auto View = std::make_unique<TView>();
  View->From = Low - Reach <= 0 ? 0 : GraphemeStart(Chars, Low - Reach);
  View->To = High + Reach >= Chars.size() ? Chars.size() : GraphemeStart(Chars, High + Reach);
  View->Whole = View->From == 0 && View->To == Chars.size();
  View->Layout.setText(Displayed(Chars.mid(View->From, View->To - View->From)));
  View->Layout.setFont(font());
  View->Layout.setCacheEnabled(true);
  QTextOption Option;
  Option.setFlags(QTextOption::IncludeTrailingSpaces);
  Option.setTextDirection(IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  View->Layout.setTextOption(Option);
  if (!Preedit.isEmpty()) {
    View->PreeditAt = Cursor;
    View->PreeditLength = int(Preedit.size());
    View->Layout.setPreeditArea(int(Cursor - View->From), Preedit);
    QList<QTextLayout::FormatRange> Formats = PreeditFormats;
    for (QTextLayout::FormatRange &Format : Formats)
      Format.start += int(Cursor - View->From);
    View->Layout.setFormats(Formats);
  }
  View->Layout.beginLayout();
  View->Layout.createLine();
  View->Layout.endLayout();
  Cached = std::move(View);
  return *Cached;
}

// The scroll that was last painted, in the view's own pixels: Qt's line edit keeps its
// scroll in pixels of the whole line; where only a stretch is laid out, it is kept as
// the character at the left edge and how far into it the edge falls.
int TEdit::ScrollIn(const TView &View) const {
  if (ScrollWhole && View.Whole)
    return Scroll;
  if (ScrollAt < 0) {
    // Not painted since the text was set: the scroll is in pixels from the line's left
    // end, which is the text's end in a right-to-left text.
    const bool RightToLeft = IsRightToLeft();
    const qsizetype LeftEnd = RightToLeft ? Chars.size() : 0;
    if (LeftEnd >= View.From && LeftEnd <= View.To)
      return qRound(View.X(LeftEnd)) + Scroll;
    return std::numeric_limits<int>::min() / 2; // the left end lies left of the stretch
  }
  if (ScrollAt < View.From)
    return IsRightToLeft() ? std::numeric_limits<int>::max() / 2
                           : std::numeric_limits<int>::min() / 2;
  if (ScrollAt > View.To)
    return IsRightToLeft() ? std::numeric_limits<int>::min() / 2
                           : std::numeric_limits<int>::max() / 2;
  return qRound(View.X(ScrollAt) + ScrollPixels);
}

// Scrolls as Qt's line edit scrolls while it paints: the cursor stays in view, a text
// that fits is aligned to its reading direction, and a text's end is not left short of
// the far edge.
int TEdit::UpdateScroll(const TView &View) const {
  const int Width = LineRect().width();
  const int CursorX = qRound(View.X(Cursor));
  const int Used = qRound(View.Line().naturalTextWidth()) + 1;
  const bool RightToLeft = IsRightToLeft();
  const bool LeftEdge = RightToLeft ? View.To == Chars.size() : View.From == 0;
  const bool RightEdge = RightToLeft ? View.From == 0 : View.To == Chars.size();
  int Hs = ScrollIn(View);
  if (LeftEdge && RightEdge && Used <= Width)
    Hs = RightToLeft ? Used - Width + 1 : 0;
  else if (CursorX - Hs >= Width)
    Hs = CursorX - Width + 1;
  else if (CursorX - Hs < 0 && (!RightEdge || Hs < Used))
    Hs = CursorX;
  else if (RightEdge && Used - Hs < Width)
    Hs = Used - Width + 1;
  else if (LeftEdge)
    Hs = std::max(0, Hs);
  Scroll = Hs;
  ScrollWhole = View.Whole;
  ScrollAt = View.Global(View.Line().xToCursor(Hs, QTextLine::CursorOnCharacter));
  ScrollPixels = Hs - View.X(ScrollAt);
  return Hs;
}

void TEdit::Invalidate() {
  Cached.reset();
  update();
}

qsizetype TEdit::cursorPositionAt(QPoint Point) const {
  const TView &View = this->View();
  const int X = Point.x() - LineRect().x() + ScrollIn(View);
  return View.Global(View.Line().xToCursor(X));
}

bool TEdit::InSelection(QPoint Point) const {
  if (!hasSelectedText())
    return false;
  const TView &View = this->View();
  const int X = Point.x() - LineRect().x() + ScrollIn(View);
  const qsizetype At = View.Global(View.Line().xToCursor(X, QTextLine::CursorOnCharacter));
  return At >= SelStart && At < SelEnd;
}

QRect TEdit::CharacterRect(qsizetype At) const {
  const TView &View = this->View();
  if (At < View.From || At >= View.To)
    return {};
  const qreal X1 = View.X(At), X2 = View.X(CursorPositionFrom(At, true, false));
  const QRect Line = LineRect();
  const int Left = Line.x() - ScrollIn(View) + qRound(std::min(X1, X2));
  return QRect(Left, Line.y(), qRound(std::abs(X2 - X1)), Line.height());
}

qsizetype TEdit::CharacterAt(QPoint Point) const {
  if (!rect().contains(Point))
    return -1;
  const TView &View = this->View();
  const int X = Point.x() - LineRect().x() + ScrollIn(View);
  const qsizetype At = View.Global(View.Line().xToCursor(X, QTextLine::CursorOnCharacter));
  return At < Chars.size() ? At : -1;
}

QRect TEdit::CursorRect(qsizetype At) const {
  const TView &View = this->View();
  const QTextLine Line = View.Line();
  int Local = View.Local(At);
  if (At == Cursor && !Preedit.isEmpty())
    Local += PreeditCursor;
  const int X = qRound(Line.cursorToX(Local));
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  const int Width = style()->pixelMetric(QStyle::PM_TextCursorWidth, &Option);
  const QRect LineBox = LineRect();
  // Where the line is drawn: raised or lowered to keep the font's baseline (see paintEvent).
  const int Top = LineBox.y() - (qRound(Line.ascent()) - fontMetrics().ascent());
  return QRect(X - 5, 0, Width + 9, int(Line.height()) + 1)
      .translated(LineBox.x() - ScrollIn(View), Top);
}

void TEdit::paintEvent(QPaintEvent *) {
  QPainter Painter(this);
  const QPalette Palette = palette();
  QStyleOptionFrame Panel;
  initStyleOption(&Panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &Panel, &Painter, this);
  const QRect Contents = style()->subElementRect(QStyle::SE_LineEditContents, &Panel, this);
  Painter.setClipRect(Contents);

  const TView &View = this->View();
  const QTextLine Line = View.Line();
  const QRect LineBox = LineRect();
  const int Hs = UpdateScroll(View);
  // Kept on one baseline, whatever scripts the stretch holds.
  const QPoint TopLeft =
      LineBox.topLeft() - QPoint(Hs, qRound(Line.ascent()) - fontMetrics().ascent());

  Painter.setPen(Palette.text().color());
  QList<QTextLayout::FormatRange> Selections;
  if (hasSelectedText()) {
    const qsizetype Start = std::clamp(SelStart, View.From, View.To);
    const qsizetype End = std::clamp(SelEnd, View.From, View.To);
    if (End > Start) {
      QTextLayout::FormatRange Selection;
      Selection.start = View.Local(Start);
      Selection.length = View.Local(End) - Selection.start;
      Selection.format.setBackground(Palette.brush(QPalette::Highlight));
      Selection.format.setForeground(Palette.brush(QPalette::HighlightedText));
      Selections.append(Selection);
    }
  }
  View.Layout.draw(&Painter, TopLeft, Selections, Contents);
  if (CursorVisible && !ReadOnly && !HideCursor && BlinkOn)
    View.Layout.drawCursor(&Painter, TopLeft, View.Local(Cursor) + PreeditCursor,
                           style()->pixelMetric(QStyle::PM_TextCursorWidth, &Panel));
}

QSize TEdit::sizeHint() const {
  ensurePolished();
  const QFontMetrics Metrics(font());
  const int Height = std::max(Metrics.height(), 16) + 2;
  const int Width = Metrics.horizontalAdvance(u'x') * 17 + 2 * HorizontalMargin;
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &Option, QSize(Width, Height), this);
}

QSize TEdit::minimumSizeHint() const {
  ensurePolished();
  const QFontMetrics Metrics(font());
  const int Height = Metrics.height() + 2;
  const int Width = Metrics.maxWidth() + 2 * HorizontalMargin;
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &Option, QSize(Width, Height), this);
}

// --- the cursor's blink ---------------------------------------------------------------------

void TEdit::UpdateCursorBlinking() {
  Blink.stop();
  if (hasFocus() && !ReadOnly) {
    const int FlashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (FlashTime >= 2)
      Blink.start(FlashTime / 2, this);
  }
  BlinkOn = true;
  update(CursorRect(Cursor));
}

void TEdit::SetCursorVisible(bool Visible) {
  if (CursorVisible == Visible)
    return;
  CursorVisible = Visible;
  update(CursorRect(Cursor));
}

void TEdit::timerEvent(QTimerEvent *Event) {
  if (Event->timerId() == Blink.timerId()) {
    BlinkOn = !BlinkOn;
    update(CursorRect(Cursor));
  } else if (Event->timerId() == TripleClick.timerId()) {
    TripleClick.stop();
  } else if (Event->timerId() == AutoScroll.timerId()) {
    // Selecting with the mouse held past an edge: one character a step that way.
    const bool Forward = (AutoScrollStep > 0) != IsRightToLeft();
    MoveCursor(CursorPositionFrom(Cursor, Forward, false), true);
  } else {
    QWidget::timerEvent(Event);
  }
}

// --- keys ------------------------------------------------------------------------------------

namespace {

// Whether Left and Right with a selection put the cursor at the selection's edge (the
// X11, KDE, GNOME and macOS key schemes) or step from the cursor (the Windows scheme,
// also that of platforms without a theme, such as offscreen), as Qt's line edit does.
// Qt keeps the scheme in its platform theme, which has no public interface; the Windows
// scheme is the one that binds no Emacs chord such as Ctrl+U for DeleteCompleteLine.
// Checked on Qt 6.4.2.
bool ArrowsLeaveSelectionAtItsEdge() {
  static const bool Edge = !QKeySequence::keyBindings(QKeySequence::DeleteCompleteLine).isEmpty();
  return Edge;
}

} // namespace

bool TEdit::event(QEvent *Event) {
  switch (Event->type()) {
  case QEvent::ShortcutOverride: {
    // The keys the field uses itself are not shortcuts of the window.
    auto *Key = static_cast<QKeyEvent *>(Event);
    using K = QKeySequence;
    for (const K::StandardKey Always :
         {K::Copy, K::MoveToNextWord, K::MoveToPreviousWord, K::MoveToStartOfLine,
          K::MoveToEndOfLine, K::MoveToStartOfDocument, K::MoveToEndOfDocument, K::SelectNextWord,
          K::SelectPreviousWord, K::SelectStartOfLine, K::SelectEndOfLine, K::SelectStartOfBlock,
          K::SelectEndOfBlock, K::SelectStartOfDocument, K::SelectAll, K::SelectEndOfDocument})
      if (Key->matches(Always)) {
        Key->accept();
        return true;
      }
    for (const K::StandardKey Editing : {K::Paste, K::Cut, K::Redo, K::Undo, K::DeleteCompleteLine})
      if (Key->matches(Editing)) {
        if (!ReadOnly)
          Key->accept();
        return true;
      }
    const auto Modifiers = Key->modifiers();
    if (Modifiers == Qt::NoModifier || Modifiers == Qt::ShiftModifier ||
        Modifiers == Qt::KeypadModifier) {
      if (Key->key() < Qt::Key_Escape) {
        if (!ReadOnly)
          Key->accept();
      } else if (Key->key() == Qt::Key_Delete || Key->key() == Qt::Key_Backspace) {
        if (!ReadOnly)
          Key->accept();
      } else if (Key->key() == Qt::Key_Home || Key->key() == Qt::Key_End ||
                 Key->key() == Qt::Key_Left || Key->key() == Qt::Key_Right) {
        Key->accept();
      }
    }
    return true;
  }
  case QEvent::KeyRelease:
    UpdateCursorBlinking();
    break;
  case QEvent::WindowActivate:
    QTimer::singleShot(0, this, [this] {
      if (!hasFocus() && hasSelectedText())
        deselect();
    });
    break;
  case QEvent::ContextMenu:
    if (!Preedit.isEmpty())
      return true;
    break;
  default:
    break;
  }
  return QWidget::event(Event);
}

void TEdit::keyPressEvent(QKeyEvent *Event) {
  if (Event->key() == Qt::Key_Enter || Event->key() == Qt::Key_Return) {
    Event->ignore(); // the form's, not the field's
    return;
  }
  using K = QKeySequence;
  // Left and Right move in the text's reading order: backwards in a right-to-left text.
  const int Forward = IsRightToLeft() ? -1 : 1;
  bool Unknown = false;
  if (Event->matches(K::Undo)) {
    if (!ReadOnly)
      undo();
  } else if (Event->matches(K::Redo)) {
    if (!ReadOnly)
      redo();
  } else if (Event->matches(K::SelectAll)) {
    selectAll();
  } else if (Event->matches(K::Copy)) {
    copy();
  } else if (Event->matches(K::Paste)) {
    if (!ReadOnly)
      PasteLine(Event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                        Event->key() == Qt::Key_Insert
                    ? QClipboard::Selection
                    : QClipboard::Clipboard);
  } else if (Event->matches(K::Cut)) {
    cut();
  } else if (Event->matches(K::DeleteEndOfLine)) {
    if (!ReadOnly) {
      setSelection(Cursor, Chars.size());
      copy();
      del();
    }
  } else if (Event->matches(K::MoveToStartOfLine) || Event->matches(K::MoveToStartOfBlock)) {
    home(false);
  } else if (Event->matches(K::MoveToEndOfLine) || Event->matches(K::MoveToEndOfBlock)) {
    end(false);
  } else if (Event->matches(K::SelectStartOfLine) || Event->matches(K::SelectStartOfBlock)) {
    home(true);
  } else if (Event->matches(K::SelectEndOfLine) || Event->matches(K::SelectEndOfBlock)) {
    end(true);
  } else if (Event->matches(K::MoveToNextChar)) {
    if (hasSelectedText() && ArrowsLeaveSelectionAtItsEdge())
      MoveCursor(SelEnd, false);
    else
      CursorForward(false, Forward);
  } else if (Event->matches(K::SelectNextChar)) {
    CursorForward(true, Forward);
  } else if (Event->matches(K::MoveToPreviousChar)) {
    if (hasSelectedText() && ArrowsLeaveSelectionAtItsEdge())
      MoveCursor(SelStart, false);
    else
      CursorForward(false, -Forward);
  } else if (Event->matches(K::SelectPreviousChar)) {
    CursorForward(true, -Forward);
  } else if (Event->matches(K::MoveToNextWord)) {
    CursorWord(Forward > 0, false);
  } else if (Event->matches(K::MoveToPreviousWord)) {
    CursorWord(Forward < 0, false);
  } else if (Event->matches(K::SelectNextWord)) {
    CursorWord(Forward > 0, true);
  } else if (Event->matches(K::SelectPreviousWord)) {
    CursorWord(Forward < 0, true);
  } else if (Event->matches(K::Delete)) {
    if (!ReadOnly)
      del();
  } else if (Event->matches(K::DeleteEndOfWord) || Event->matches(K::DeleteStartOfWord)) {
    if (!ReadOnly) {
      const bool Forward = Event->matches(K::DeleteEndOfWord);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
      // Qt 6.4's line edit moves the cursor a word that way first, a selection or not,
      // and deletes what is then selected (forwards, the next character when nothing is).
      CursorWord(Forward, true);
      if (Forward || hasSelectedText())
        del();
#else
      // The selection, or else the rest of the word that way, as Qt 6.8's line edit does.
      // (Read in Qt 6.4.2's and 6.8.2's sources; the release between that changed it was
      // not checked, 6.5 is taken for it.)
      if (!hasSelectedText())
        CursorWord(Forward, true);
      if (hasSelectedText())
        del();
#endif
    }
  } else if (Event->matches(K::DeleteCompleteLine)) {
    if (!ReadOnly) {
      setSelection(0, Chars.size());
      copy();
      del();
    }
  } else if (Event->modifiers() & Qt::ControlModifier) {
    if (Event->key() == Qt::Key_Backspace) {
      if (!ReadOnly) {
        CursorWord(false, true);
        del();
      }
    } else {
      Unknown = true;
    }
  } else if (Event->key() == Qt::Key_Backspace) {
    if (!ReadOnly)
      backspace();
  } else {
    Unknown = true;
  }

  if (Unknown && !ReadOnly && IsTypedText(Event)) {
    insert(Event->text());
    Event->accept();
    UpdateCursorBlinking();
    return;
  }
  if (Unknown) {
    Event->ignore();
    return;
  }
  OfferSelection();
  Event->accept();
  UpdateCursorBlinking();
}

// --- input methods -------------------------------------------------------------------------

void TEdit::inputMethodEvent(QInputMethodEvent *Event) {
  if (ReadOnly) {
    Event->ignore();
    return;
  }
  const bool Input = !Event->commitString().isEmpty() || Event->preeditString() != Preedit ||
                     Event->replacementLength() > 0;
  bool SelectionChange = false;
  if (Input)
    RemoveSelectedText();

  qsizetype After = Cursor; // the cursor after the commit string is inserted
  if (Event->replacementStart() <= 0)
    After += Event->commitString().size() -
             std::min<qsizetype>(-Event->replacementStart(), Event->replacementLength());
  Cursor = std::max<qsizetype>(0, Cursor + Event->replacementStart());
  if (Event->replacementLength() > 0) {
    SelStart = Cursor;
    SelEnd = std::min(Chars.size(), SelStart + Event->replacementLength());
    RemoveSelectedText();
  }
  if (!Event->commitString().isEmpty())
    InternalInsert(Event->commitString());
  else
    Cursor = std::clamp<qsizetype>(After, 0, Chars.size());

  for (const QInputMethodEvent::Attribute &Attribute : Event->attributes()) {
    if (Attribute.type != QInputMethodEvent::Selection)
      continue;
    Cursor = std::clamp<qsizetype>(Attribute.start + Attribute.length, 0, Chars.size());
    if (Attribute.length) {
      SelStart = std::clamp<qsizetype>(Attribute.start, 0, Chars.size());
      SelEnd = Cursor;
      if (SelEnd < SelStart)
        std::swap(SelStart, SelEnd);
      SelectionChange = true;
    } else {
      SelectionChange |= SelStart != SelEnd;
      SelStart = SelEnd = 0;
    }
  }
  Preedit = Event->preeditString();
  PreeditCursor = int(Preedit.size());
  HideCursor = false;
  PreeditFormats.clear();
  for (const QInputMethodEvent::Attribute &Attribute : Event->attributes()) {
    if (Attribute.type == QInputMethodEvent::Cursor) {
      PreeditCursor = Attribute.start;
      HideCursor = !Attribute.length;
    } else if (Attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat Format = qvariant_cast<QTextFormat>(Attribute.value).toCharFormat();
      if (Format.isValid())
        PreeditFormats.append({Attribute.start, Attribute.length, Format});
    }
  }
  Invalidate();
  if (Input)
    FinishChange();
  else
    EmitCursorPositionChanged();
  if (SelectionChange)
    SelectionChangedInternally();
  updateMicroFocus();
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery Query) const {
  switch (Query) {
  case Qt::ImCursorRectangle:
    return CursorRect(Cursor);
  case Qt::ImAnchorRectangle:
    return CursorRect(!hasSelectedText() ? Cursor : Cursor == SelStart ? SelEnd : SelStart);
  case Qt::ImFont:
    return font();
  case Qt::ImCurrentSelection:
    return selectedText();
  case Qt::ImSurroundingText:
  case Qt::ImCursorPosition:
  case Qt::ImAnchorPosition:
  case Qt::ImTextBeforeCursor:
  case Qt::ImTextAfterCursor: {
    // The text around the cursor, rather than a copy of the whole text on every query;
    // positions are within that stretch.
    const qsizetype From = GraphemeStart(Chars, Cursor - Reach);
    const qsizetype To =
        Cursor + Reach >= Chars.size() ? Chars.size() : GraphemeStart(Chars, Cursor + Reach);
    const qsizetype Anchor = !hasSelectedText() ? Cursor : Cursor == SelStart ? SelEnd : SelStart;
    switch (Query) {
    case Qt::ImSurroundingText:
      return Chars.mid(From, To - From);
    case Qt::ImCursorPosition:
      return int(Cursor - From);
    case Qt::ImAnchorPosition:
      return int(std::clamp(Anchor, From, To) - From);
    case Qt::ImTextBeforeCursor:
      return Chars.mid(From, Cursor - From);
    default:
      return Chars.mid(Cursor, To - Cursor);
    }
  }
  default:
    return QWidget::inputMethodQuery(Query);
  }
}

// --- the mouse -----------------------------------------------------------------------------

void TEdit::mousePressEvent(QMouseEvent *Event) {
  const QPoint At = Event->position().toPoint();
  MousePressAt = At;
  if (Event->button() == Qt::RightButton)
    return;
  if (TripleClick.isActive() &&
      (At - TripleClickAt).manhattanLength() < QApplication::startDragDistance()) {
    selectAll();
    return;
  }
  const bool Mark = Event->modifiers() & Qt::ShiftModifier;
  if (!Mark && Event->button() == Qt::LeftButton && InSelection(At))
    DragStart.start(QApplication::startDragTime(), this); // a drag of the selection, perhaps
  else
    MoveCursor(cursorPositionAt(At), Mark);
}

void TEdit::mouseMoveEvent(QMouseEvent *Event) {
  if (!(Event->buttons() & Qt::LeftButton))
    return;
  const QPoint At = Event->position().toPoint();
  if (DragStart.isActive()) {
    if ((MousePressAt - At).manhattanLength() > QApplication::startDragDistance())
      StartDrag();
    return;
  }
  // Further than the desktop's threshold below the press selects to the end, above it
  // to the start (mirrored in a right-to-left layout), wherever the mouse is across:
  // a quick way to select the rest of the line, as in Qt's line edit.
  const int Threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
  const bool Below = Threshold > 0 && At.y() > MousePressAt.y() + Threshold;
  if (Below || (Threshold > 0 && At.y() + Threshold < MousePressAt.y())) {
    AutoScroll.stop();
    MoveCursor(Below != (layoutDirection() == Qt::RightToLeft) ? Chars.size() : 0, true);
    return;
  }
  MoveCursor(cursorPositionAt(At), true);
  // Past an edge, the selection goes on growing that way while the button is held.
  const QRect Line = LineRect();
  AutoScrollStep = At.x() < Line.left() ? -1 : At.x() > Line.right() ? 1 : 0;
  if (AutoScrollStep != 0)
    AutoScroll.start(AutoScrollInterval, this);
  else
    AutoScroll.stop();
}

void TEdit::mouseReleaseEvent(QMouseEvent *Event) {
  AutoScroll.stop();
  if (Event->button() == Qt::LeftButton && DragStart.isActive()) {
    // A click in the selection that did not become a drag places the cursor there.
    DragStart.stop();
    MoveCursor(cursorPositionAt(MousePressAt), false);
    return;
  }
  if (QGuiApplication::clipboard()->supportsSelection()) {
    if (Event->button() == Qt::LeftButton) {
      OfferSelection();
    } else if (!ReadOnly && Event->button() == Qt::MiddleButton) {
      deselect();
      PasteLine(QClipboard::Selection);
    }
  }
}

void TEdit::mouseDoubleClickEvent(QMouseEvent *Event) {
  if (Event->button() != Qt::LeftButton)
    return;
  CommitPreedit();
  SelectWordAt(cursorPositionAt(Event->position().toPoint()));
  TripleClick.start(QApplication::doubleClickInterval(), this);
  TripleClickAt = Event->position().toPoint();
}

// --- focus -----------------------------------------------------------------------------------

void TEdit::focusInEvent(QFocusEvent *Event) {
  // Tabbing into a field selects its text, so typing replaces it.
  const Qt::FocusReason Reason = Event->reason();
  if ((Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason ||
       Reason == Qt::ShortcutFocusReason) &&
      !hasSelectedText())
    selectAll();
  UpdateCursorBlinking();
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  if ((!hasSelectedText() && Preedit.isEmpty()) ||
      style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &Option, this))
    SetCursorVisible(true);
  update();
}

void TEdit::focusOutEvent(QFocusEvent *Event) {
  const Qt::FocusReason Reason = Event->reason();
  if (Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason)
    deselect();
  SetCursorVisible(false);
  Blink.stop(); // no blinking, no repaints, while the field has no focus
  BlinkOn = true;
  QWidget::focusOutEvent(Event);
}

// --- the context menu --------------------------------------------------------------------------

QMenu *TEdit::CreateContextMenu() {
  auto *Menu = new QMenu(this);
  Menu->setObjectName(QStringLiteral("qt_edit_menu"));
  // The labels of Qt's own line edit, in the user's language where Qt has it (the
  // "QLineEdit" translation context of Qt 6.4.2; where that is missing, in English).
  const auto Add = [Menu](const char *Label, QKeySequence::StandardKey Key, const char *Icon,
                          bool Enabled, auto Slot) {
    QString Text = QCoreApplication::translate("QLineEdit", Label);
    if (Key != QKeySequence::UnknownKey &&
        !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
      Text += u'\t' + QKeySequence(Key).toString(QKeySequence::NativeText);
    QAction *Action = Menu->addAction(Text);
    Action->setEnabled(Enabled);
    const QIcon Themed = QIcon::fromTheme(QLatin1String(Icon));
    if (!Themed.isNull())
      Action->setIcon(Themed);
    QObject::connect(Action, &QAction::triggered, Menu->parent(), Slot);
    return Action;
  };
  const bool Selected = hasSelectedText();
  if (!ReadOnly) {
    Add("&Undo", QKeySequence::Undo, "edit-undo", isUndoAvailable(), [this] { undo(); });
    Add("&Redo", QKeySequence::Redo, "edit-redo", isRedoAvailable(), [this] { redo(); });
    Menu->addSeparator();
    Add("Cu&t", QKeySequence::Cut, "edit-cut", Selected, [this] { cut(); });
  }
  Add("&Copy", QKeySequence::Copy, "edit-copy", Selected, [this] { copy(); });
  if (!ReadOnly) {
    Add("&Paste", QKeySequence::Paste, "edit-paste",
        !QGuiApplication::clipboard()->text().isEmpty(), [this] { PasteLine(); });
    Add("Delete", QKeySequence::UnknownKey, "edit-delete", Selected, [this] {
      RemoveSelectedText();
      Separate();
      FinishChange();
    });
  }
  Menu->addSeparator();
  Add("Select All", QKeySequence::SelectAll, "edit-select-all",
      !Chars.isEmpty() && !(SelStart == 0 && SelEnd == Chars.size()), [this] { selectAll(); });
  return Menu;
}

void TEdit::contextMenuEvent(QContextMenuEvent *Event) {
  QMenu *Menu = CreateContextMenu();
  Menu->setAttribute(Qt::WA_DeleteOnClose);
  Menu->popup(Event->globalPos());
}

// --- drag and drop -----------------------------------------------------------------------------

void TEdit::StartDrag() {
  DragStart.stop();
  auto *Data = new QMimeData;
  Data->setText(selectedText());
  auto *Drag = new QDrag(this);
  Drag->setMimeData(Data);
  // Kept apart from the selection, which the cursor following the drag over this field
  // takes away.
  DraggedFrom = SelStart;
  DraggedTo = SelEnd;
  const Qt::DropAction Action = Drag->exec(Qt::CopyAction | Qt::MoveAction);
  const bool Here = Drag->target() == this;
  DraggedFrom = DraggedTo = 0;
  // Moved to another place: taken out here. (Dropped within this field, the drop moved it.)
  if (Action == Qt::MoveAction && !ReadOnly && !Here) {
    RemoveSelectedText();
    FinishChange();
  }
}

void TEdit::dragEnterEvent(QDragEnterEvent *Event) {
  dragMoveEvent(Event);
}

void TEdit::dragMoveEvent(QDragMoveEvent *Event) {
  if (ReadOnly || !Event->mimeData()->hasFormat(QStringLiteral("text/plain")))
    return;
  Event->acceptProposedAction();
  // The cursor shows where the text will land.
  MoveCursor(cursorPositionAt(Event->position().toPoint()), false);
  CursorVisible = true;
  update();
}

void TEdit::dragLeaveEvent(QDragLeaveEvent *) {
  if (CursorVisible && !hasFocus()) {
    CursorVisible = false;
    update();
  }
}

void TEdit::dropEvent(QDropEvent *Event) {
  const QString Dropped = Event->mimeData()->text();
  if (Dropped.isNull() || ReadOnly) {
    Event->ignore();
    update();
    return;
  }
  qsizetype At = cursorPositionAt(Event->position().toPoint());
  if (Event->source() == this && DraggedFrom < DraggedTo) {
    // Text dragged within this field moves, whatever action the platform proposes: a
    // slip of the mouse never doubles it. Dropped onto itself, it stays, selected.
    const qsizetype From = DraggedFrom, Length = DraggedTo - DraggedFrom;
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
    CursorVisible = hasFocus();
    if (At >= From && At <= From + Length) {
      setSelection(From, Length);
      return;
    }
    Separate(); // one step of undo: out of one place, into the other
    SelStart = From;
    SelEnd = From + Length;
    RemoveSelectedText();
    if (At > From)
      At -= Length;
    Cursor = At;
    InternalInsert(Dropped);
    Separate();
    FinishChange();
    setSelection(At, Dropped.size());
    return;
  }
  // As Qt's line edit drops: at the mouse; but only the dropped text's first line.
  const QString Line = FirstLine(Dropped);
  MoveCursor(At, false);
  CursorVisible = hasFocus();
  Event->acceptProposedAction();
  insert(Line);
}

// --- everything else ---------------------------------------------------------------------------

void TEdit::changeEvent(QEvent *Event) {
  switch (Event->type()) {
  case QEvent::FontChange:
  case QEvent::StyleChange:
  case QEvent::LayoutDirectionChange:
    Invalidate();
    break;
  case QEvent::ActivationChange:
    update();
    break;
  default:
    break;
  }
  QWidget::changeEvent(Event);
}

void TEdit::resizeEvent(QResizeEvent *Event) {
  Invalidate();
  QWidget::resizeEvent(Event);
}

} // namespace platform
