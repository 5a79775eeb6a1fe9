#include "platform/lineedit/linecontrol.h"

#include "platform/desktop/keyscheme.h"
#include "platform/lineedit/linetext.h"
#include "platform/lineedit/wordboundary.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <tuple>

namespace platform {
namespace {

// Text accepted from a key press as typed text, as Qt's own text controls accept it.
bool IsTypedText(const QKeyEvent &Event) {
  const QString Text = Event.text();
  if (Text.isEmpty())
    return false;
  const QChar C = Text.front();
  // Formatting characters (ZWJ, ZWNJ, direction marks) come with Ctrl+Shift on some systems.
  if (C.category() == QChar::Other_Format)
    return true;
  const auto Modifiers = Event.modifiers();
  if (Modifiers == Qt::ControlModifier || Modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
    return false;
  return C.isPrint() || C.category() == QChar::Other_PrivateUse ||
         (C.isHighSurrogate() && Text.size() > 1 && Text[1].isLowSurrogate());
}

} // namespace

// --- telling the listener ----------------------------------------------------------------

void TLineControl::TextEdited(qsizetype At, qsizetype Inserted, qsizetype Removed) {
  Direction.Edited(Chars, At, Inserted, Removed);
  TextDirty = true;
  if (Inserted > 0)
    Listener.Inserted(At, Inserted);
  else
    Listener.Removing(At, Removed);
}

void TLineControl::FinishChange() {
  Direction.Resolve(Chars);
  if (TextDirty) {
    TextDirty = false;
    Listener.TextChanged();
  }
  if (SelectionDirty) {
    SelectionDirty = false;
    SelectionChangedInternally();
  }
  // The input method is told once: by the cursor's move, or else here.
  if (Cursor == LastCursor)
    Listener.Finished();
  else
    EmitCursorPositionChanged();
}

void TLineControl::SelectionChangedInternally() {
  Direction.Resolve(Chars);
  Listener.SelectionChanged();
}

void TLineControl::EmitCursorPositionChanged() {
  if (Cursor == LastCursor)
    return;
  LastCursor = Cursor;
  Direction.Resolve(Chars);
  Listener.CursorMoved();
}

// --- editing -------------------------------------------------------------------------------

void TLineControl::InternalDeselect() {
  SelectionDirty |= SelEnd > SelStart;
  SelStart = SelEnd = 0;
}

void TLineControl::InternalInsert(QStringView Text, QString *Array) {
  if (Text.isEmpty())
    return;
  History.Reserve();
  if (Array == nullptr)
    Chars.reserve(Text.size());
  if (hasSelectedText())
    History.Selection(State());
  if (Array != nullptr)
    Chars.insert(Cursor, std::move(*Array), Text.size());
  else
    Chars.insert(Cursor, Text);
  // A step that ends here records the cursor after the first character, as Qt's line
  // edit does (it moves the cursor before it records), and redo returns there.
  History.Inserted(Cursor, Text.size(), {Cursor + 1, SelStart, SelEnd});
  Cursor += Text.size();
  TextEdited(Cursor - Text.size(), Text.size(), 0);
}

void TLineControl::InternalDelete(bool WasBackspace, qsizetype Count) {
  Count = std::min(Count, Chars.size() - Cursor);
  if (Count <= 0)
    return;
  History.Reserve();
  if (hasSelectedText())
    History.Selection(State());
  const QString Removed = Chars.mid(Cursor, Count);
  if (WasBackspace) // a step that ends here records the first code unit taken back
    History.Backspaced(Cursor, Removed, {Cursor + Count - 1, SelStart, SelEnd});
  else
    History.Deleted(Cursor, Removed, State());
  TextEdited(Cursor, 0, Count);
  Chars.remove(Cursor, Count);
}

TTaken TLineControl::PrepareRemoval(qsizetype Room) {
  History.Reserve();
  if (SelStart >= SelEnd || SelEnd > Chars.size()) {
    Chars.reserve(Room);
    return {};
  }
  return Chars.prepareTake(SelStart, SelEnd - SelStart, Room);
}

void TLineControl::RemoveSelectedText(TTaken Prepared) {
  if (SelStart >= SelEnd || SelEnd > Chars.size())
    return;
  Separate();
  History.Selection(State());
  const qsizetype Removed = SelEnd - SelStart;
  TextEdited(SelStart, 0, Removed);
  History.SelectionRemoved(Chars, SelStart, std::move(Prepared),
                           SelStart <= Cursor && Cursor < SelEnd, State());
  if (Cursor > SelStart)
    Cursor -= std::min(Cursor, SelEnd) - SelStart;
  InternalDeselect();
}

void TLineControl::CommitPreedit() {
  if (PreeditText.isEmpty())
    return;
  Listener.CommitInputMethod();
  if (PreeditText.isEmpty())
    return;
  PreeditText.clear();
  PreeditCursorAt = 0;
  Formats.clear();
  Listener.PreeditChanged();
}

void TLineControl::MoveCursor(qsizetype Position, bool Mark) {
  CommitPreedit();
  if (Position != Cursor)
    Separate();
  if (Mark) {
    const qsizetype Fixed = Anchor();
    SelStart = std::min(Fixed, Position);
    SelEnd = std::max(Fixed, Position);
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

// A cursor inside the selection, or beside it (as undo leaves it when it brings back a
// selection the cursor was in), is its own anchor, as in Qt's line edit.
qsizetype TLineControl::Anchor() const {
  if (hasSelectedText() && Cursor == SelStart)
    return SelEnd;
  if (hasSelectedText() && Cursor == SelEnd)
    return SelStart;
  return Cursor;
}

void TLineControl::setText(const QString &Text) {
  TGapBuffer New; // the old text stays until the new one has its memory
  New.assign(Text);
  Listener.Replacing(Text);
  InternalDeselect();
  Listener.ResetInputMethod();
  Chars = std::move(New);
  History.Clear();
  Cursor = Chars.size();
  Direction.Reset();
  TextDirty = true;
  FinishChange();
}

void TLineControl::clear() {
  History.Reserve(); // taking the whole text out needs nothing more
  SelStart = 0;
  SelEnd = Chars.size();
  RemoveSelectedText();
  Separate();
  FinishChange();
}

void TLineControl::setCursorPosition(qsizetype Position) {
  if (Position <= Chars.size())
    MoveCursor(std::max<qsizetype>(0, Position), false);
}

QString TLineControl::selectedText() const {
  return hasSelectedText() ? Chars.mid(SelStart, SelEnd - SelStart) : QString();
}

void TLineControl::setSelection(qsizetype Start, qsizetype Length) {
  if (Start < 0 || Start > Chars.size()) // refused, as Qt's line edit refuses it: the
    return;                              // composition stays
  CommitPreedit();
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

void TLineControl::selectAll() {
  SelStart = SelEnd = Cursor = 0;
  MoveCursor(Chars.size(), true);
}

void TLineControl::deselect() {
  InternalDeselect();
  FinishChange();
}

void TLineControl::home(bool Mark) {
  MoveCursor(0, Mark);
}

void TLineControl::end(bool Mark) {
  MoveCursor(Chars.size(), Mark);
}

void TLineControl::insert(const QString &Text) {
  RemoveSelectedText(PrepareRemoval(Text.size()));
  InternalInsert(Text);
  FinishChange();
}

void TLineControl::backspace() {
  if (hasSelectedText()) {
    RemoveSelectedText();
  } else if (Cursor > 0) {
    // One code point, as Qt's line edit takes it back: the second half of a surrogate
    // pair goes with the first.
    const qsizetype Was = Cursor;
    --Cursor;
    qsizetype Count = 1;
    if (Cursor > 0 && Chars.at(Cursor).isLowSurrogate() && Chars.at(Cursor - 1).isHighSurrogate()) {
      --Cursor;
      Count = 2;
    }
    try {
      InternalDelete(true, Count);
    } catch (...) { // refused: the cursor where it was
      Cursor = Was;
      throw;
    }
  }
  FinishChange();
}

void TLineControl::del() {
  if (hasSelectedText())
    RemoveSelectedText();
  else
    InternalDelete(false, CursorPositionFrom(Cursor, true, false) - Cursor);
  FinishChange();
}

void TLineControl::Paste(QString Text) {
  if (ReadOnly)
    return;
  const QStringView Line = QStringView(Text).first(FirstLineLength(Text));
  if (Line.isEmpty() && !hasSelectedText())
    return;
  // A paste that replaces the whole text takes the pasted array over: it needs no room
  // beside it, and the text it replaces goes to the history whole, not copied.
  const bool TakeOver = Chars.size() == SelEnd - SelStart && TGapBuffer::adopts(Text, Line.size());
  TTaken Prepared = PrepareRemoval(TakeOver ? 0 : Line.size());
  Separate(); // a paste is a step of undo of its own
  RemoveSelectedText(std::move(Prepared));
  InternalInsert(Line, TakeOver ? &Text : nullptr);
  FinishChange();
  Separate();
}

void TLineControl::cut() {
  if (ReadOnly || !hasSelectedText())
    return;
  Listener.PutOnClipboard(selectedText());
  del();
}

void TLineControl::RemoveSelection() {
  RemoveSelectedText();
  FinishChange();
}

void TLineControl::DeleteSelection() {
  RemoveSelectedText();
  Separate();
  FinishChange();
}

void TLineControl::MoveText(qsizetype From, qsizetype Length, qsizetype At) {
  if (At >= From && At <= From + Length) { // onto itself: it stays, selected
    setSelection(From, Length);
    return;
  }
  const QString Moved = Chars.mid(From, Length);
  History.Reserve();
  TTaken Prepared = Chars.prepareTake(From, Length, Length);
  Separate(); // one step of undo: out of one place, into the other
  SelStart = From;
  SelEnd = From + Length;
  RemoveSelectedText(std::move(Prepared));
  if (At > From)
    At -= Length;
  Cursor = At;
  InternalInsert(Moved);
  Separate();
  FinishChange();
  setSelection(At, Moved.size());
}

// Undoes (Forward false) or redoes one step of the history.
void TLineControl::StepHistory(bool Forward) {
  if (!(Forward ? isRedoAvailable() : isUndoAvailable()))
    return;
  TEditHistory::TState Now = {Cursor, 0, 0};
  // A change undo or redo makes: told as any edit is, a removal before it is made.
  const auto Changed = [this](qsizetype At, qsizetype Length, bool Inserted) {
    if (Inserted)
      TextEdited(At, Length, 0);
    else
      TextEdited(At, 0, Length);
  };
  if (Forward)
    History.Redo(Chars, Now, Changed);
  else
    History.Undo(Chars, Now, Changed);
  InternalDeselect();
  std::tie(Cursor, SelStart, SelEnd) = std::tuple(Now.Cursor, Now.SelStart, Now.SelEnd);
  SelectionDirty = true; // a step may bring back a selection
  TextDirty = true;
  FinishChange();
}

// --- moves by character and word -------------------------------------------------------------

qsizetype TLineControl::GraphemeStart(qsizetype At) const {
  if (At <= 0 || At >= Chars.size())
    return std::clamp<qsizetype>(At, 0, Chars.size());
  // Judged on the few characters around it.
  const qsizetype From = std::max<qsizetype>(0, At - 32), To = std::min(Chars.size(), At + 32);
  const QString Around = Chars.mid(From, To - From);
  QTextBoundaryFinder Finder(QTextBoundaryFinder::Grapheme, Around);
  Finder.setPosition(int(At - From));
  if (!Finder.isAtBoundary())
    Finder.toPreviousBoundary();
  return From + std::max<qsizetype>(Finder.position(), 0);
}

std::pair<qsizetype, qsizetype> TLineControl::StretchAround(qsizetype Low, qsizetype High,
                                                            qsizetype Reach) const {
  return {GraphemeStart(Low - Reach), GraphemeStart(High + Reach)}; // each clamped to the text
}

TLineControl::TLaidOutStretch TLineControl::StretchToLayOut(qsizetype Low, qsizetype High,
                                                            qsizetype Reach,
                                                            qsizetype Widen) const {
  auto [From, To] = StretchAround(Low, High, Reach);
  bool InContext = From == 0, EndInPlace = To == Chars.size(), RunBeganFarBack = false;
  if (From > 0) {
    if (const qsizetype Start = Direction.BaseLevelBefore(Chars, From, Widen); Start >= 0) {
      From = GraphemeStart(Start);
      InContext = From == Start;
    } else {
      RunBeganFarBack = true;
    }
  }
  bool RunGoesOnFar = false;
  if (To < Chars.size()) {
    if (const qsizetype End = Direction.BaseLevelAfter(Chars, To, Widen); End >= 0) {
      To = End < Chars.size() ? CursorPositionFrom(GraphemeStart(End - 1), true, false) : End;
      EndInPlace = true;
    } else {
      RunGoesOnFar = true;
    }
  }
  // Near the text's ends, the stretch reaches them: it then lies on the line where the
  // whole line's end does, which holds the scroll in the line's pixels.
  if (From <= Reach / 4) {
    From = 0;
    InContext = true;
    RunBeganFarBack = false;
  }
  if (Chars.size() - To <= Reach / 4) {
    To = Chars.size();
    EndInPlace = true;
    RunGoesOnFar = false;
  }
  QString Context = InContext ? QString() : Direction.ContextBefore(Chars, From);
  // Qt draws the cursor with a flag of its direction in a line it lays out as
  // bidirectional: a lone PDF first, which closes and orders nothing (all that follows
  // lies at the paragraph's level), makes the stretch's layout so where the whole line's is.
  if ((Context.isEmpty() || Context == QStringView(u"\u200E")) &&
      Direction.BidirectionalBeyond(Chars, From, To))
    Context.prepend(QChar(0x202C));
  TLaidOutStretch Laid{From, To, Context, InContext, EndInPlace, 0, 0, {}, 0, 0, {}};
  // The end in a run that goes on too far, in a text without scopes: the run's end, which
  // lies beside what precedes the run on the line, and the character at the paragraph's
  // level after it, laid out after the stretch.
  if (RunGoesOnFar && !Direction.HasScopes()) {
    const qsizetype Base = Direction.NextBaseLevel(Chars, To);
    Laid.TailTo = Base < 0 ? Chars.size() : CursorPositionFrom(GraphemeStart(Base), true, false);
    Laid.TailFrom = std::max(To, GraphemeStart((Base < 0 ? Chars.size() : Base) - Reach / 2));
    Laid.TailContext = Direction.ContextBefore(Chars, Laid.TailFrom);
    Laid.EndInPlace = true;
  }
  // The start in a run or scope begun too far back: the text before the run, up to its last
  // character at the paragraph's level, lies beside the run's far end, which the stretch
  // may show; laid out first, it stands there, what lies between left out.
  if (RunBeganFarBack)
    if (const qsizetype Base = Direction.LastBaseLevel(Chars, From - 1); Base >= 0) {
      Laid.HeadTo = CursorPositionFrom(GraphemeStart(Base), true, false);
      // The neutral characters after it lie at its level too, between it and the run.
      for (const qsizetype Last = std::min(From, Laid.HeadTo + Reach / 4); Laid.HeadTo < Last;) {
        const QChar C = Chars.at(Laid.HeadTo);
        const auto D = C.direction();
        if (C.isSurrogate() ||
            !(D == QChar::DirWS || D == QChar::DirON || D == QChar::DirCS || D == QChar::DirES ||
              D == QChar::DirET || D == QChar::DirBN || D == QChar::DirS || D == QChar::DirNSM))
          break;
        ++Laid.HeadTo;
      }
      // And the run's own start, which lies at the line's far side of it, next to what
      // follows the run there; in a text without scopes, which would stay open into the
      // stretch's own context.
      if (!Direction.HasScopes())
        Laid.HeadTo = std::max(Laid.HeadTo, std::min(From, GraphemeStart(Laid.HeadTo + Reach / 2)));
      qsizetype Start = GraphemeStart(std::max<qsizetype>(0, Base - Reach / 2));
      bool InPlace = Start == 0;
      if (!InPlace)
        if (const qsizetype Found = Direction.BaseLevelBefore(Chars, Start, Widen); Found >= 0) {
          Start = GraphemeStart(Found);
          InPlace = Start == Found;
        }
      Laid.HeadFrom = Start;
      Laid.HeadContext = InPlace ? QString() : Direction.ContextBefore(Chars, Start);
      Laid.StartInPlace = InPlace;
    }
  return Laid;
}

// A character's end is found in a layout of the characters around From, wide enough to
// hold it; a word's, which may lie megabytes away, by WordBoundary.
qsizetype TLineControl::CursorPositionFrom(qsizetype From, bool Forward, bool Words) const {
  if (Words)
    return WordBoundary(Chars, From, Forward);
  const auto Mode = QTextLayout::SkipCharacters;
  for (qsizetype Around = 32;; Around *= 4) {
    const auto [Start, End] = StretchAround(From, From, Around);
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

void TLineControl::CursorForward(bool Mark, int Steps) {
  qsizetype At = Cursor;
  for (; Steps > 0; --Steps)
    At = CursorPositionFrom(At, true, false);
  for (; Steps < 0; ++Steps)
    At = CursorPositionFrom(At, false, false);
  MoveCursor(At, Mark);
}

void TLineControl::CursorWord(bool Forward, bool Mark) {
  MoveCursor(CursorPositionFrom(Cursor, Forward, true), Mark);
}

void TLineControl::SelectWordAt(qsizetype Position) {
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

// --- keys ----------------------------------------------------------------------------------------

bool TLineControl::WantsKey(const QKeyEvent &Key) const {
  using K = QKeySequence;
  for (const K::StandardKey Always :
       {K::Copy, K::MoveToNextWord, K::MoveToPreviousWord, K::MoveToStartOfLine, K::MoveToEndOfLine,
        K::MoveToStartOfDocument, K::MoveToEndOfDocument, K::SelectNextWord, K::SelectPreviousWord,
        K::SelectStartOfLine, K::SelectEndOfLine, K::SelectStartOfBlock, K::SelectEndOfBlock,
        K::SelectStartOfDocument, K::SelectAll, K::SelectEndOfDocument})
    if (Key.matches(Always))
      return true;
  for (const K::StandardKey Editing : {K::Paste, K::Cut, K::Redo, K::Undo, K::DeleteCompleteLine})
    if (Key.matches(Editing))
      return !ReadOnly;
  const auto Modifiers = Key.modifiers();
  if (Modifiers != Qt::NoModifier && Modifiers != Qt::ShiftModifier &&
      Modifiers != Qt::KeypadModifier)
    return false;
  if (Key.key() < Qt::Key_Escape || Key.key() == Qt::Key_Delete || Key.key() == Qt::Key_Backspace)
    return !ReadOnly;
  return Key.key() == Qt::Key_Home || Key.key() == Qt::Key_End || Key.key() == Qt::Key_Left ||
         Key.key() == Qt::Key_Right;
}

TLineControl::TKeyResult TLineControl::ProcessKey(const QKeyEvent &Event) {
  if (Event.key() == Qt::Key_Enter || Event.key() == Qt::Key_Return)
    return TKeyResult::Ignored; // the form's, not the field's
  using K = QKeySequence;
  // Left and Right move in the text's reading order: backwards in a right-to-left text.
  const int Forward = IsRightToLeft() ? -1 : 1;
  const auto Copy = [this] {
    if (hasSelectedText())
      Listener.PutOnClipboard(selectedText());
  };
  bool Unknown = false;
  // The keys keep what is being composed, as in Qt's line edit: only undo() and redo()
  // reset the input method.
  if (Event.matches(K::Undo)) {
    if (!ReadOnly)
      StepHistory(false);
  } else if (Event.matches(K::Redo)) {
    if (!ReadOnly)
      StepHistory(true);
  } else if (Event.matches(K::SelectAll)) {
    selectAll();
  } else if (Event.matches(K::Copy)) {
    Copy();
  } else if (Event.matches(K::Paste)) {
    if (!ReadOnly)
      Listener.PasteFromClipboard(Event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                          Event.key() == Qt::Key_Insert
                                      ? QClipboard::Selection
                                      : QClipboard::Clipboard);
  } else if (Event.matches(K::Cut)) {
    cut();
  } else if (Event.matches(K::DeleteEndOfLine)) {
    if (!ReadOnly) {
      setSelection(Cursor, Chars.size());
      Copy();
      del();
    }
  } else if (Event.matches(K::MoveToStartOfLine) || Event.matches(K::MoveToStartOfBlock)) {
    home(false);
  } else if (Event.matches(K::MoveToEndOfLine) || Event.matches(K::MoveToEndOfBlock)) {
    end(false);
  } else if (Event.matches(K::SelectStartOfLine) || Event.matches(K::SelectStartOfBlock)) {
    home(true);
  } else if (Event.matches(K::SelectEndOfLine) || Event.matches(K::SelectEndOfBlock)) {
    end(true);
  } else if (Event.matches(K::MoveToNextChar)) {
    if (hasSelectedText() && ArrowsLeaveSelectionAtItsEdge())
      MoveCursor(SelEnd, false);
    else
      CursorForward(false, Forward);
  } else if (Event.matches(K::SelectNextChar)) {
    CursorForward(true, Forward);
  } else if (Event.matches(K::MoveToPreviousChar)) {
    if (hasSelectedText() && ArrowsLeaveSelectionAtItsEdge())
      MoveCursor(SelStart, false);
    else
      CursorForward(false, -Forward);
  } else if (Event.matches(K::SelectPreviousChar)) {
    CursorForward(true, -Forward);
  } else if (Event.matches(K::MoveToNextWord)) {
    CursorWord(Forward > 0, false);
  } else if (Event.matches(K::MoveToPreviousWord)) {
    CursorWord(Forward < 0, false);
  } else if (Event.matches(K::SelectNextWord)) {
    CursorWord(Forward > 0, true);
  } else if (Event.matches(K::SelectPreviousWord)) {
    CursorWord(Forward < 0, true);
  } else if (Event.matches(K::Delete)) {
    if (!ReadOnly)
      del();
  } else if (Event.matches(K::DeleteEndOfWord) || Event.matches(K::DeleteStartOfWord)) {
    if (!ReadOnly) {
      const bool Forward = Event.matches(K::DeleteEndOfWord);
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
  } else if (Event.matches(K::DeleteCompleteLine)) {
    if (!ReadOnly) {
      setSelection(0, Chars.size());
      Copy();
      del();
    }
  } else if (Event.modifiers() & Qt::ControlModifier) {
    if (Event.key() == Qt::Key_Backspace) {
      if (!ReadOnly) {
        CursorWord(false, true);
        del();
      }
    } else {
      Unknown = true;
    }
  } else if (Event.key() == Qt::Key_Backspace) {
    if (!ReadOnly)
      backspace();
  } else {
    Unknown = true;
  }

  if (Unknown && !ReadOnly && IsTypedText(Event)) {
    insert(Event.text());
    return TKeyResult::Typed;
  }
  return Unknown ? TKeyResult::Ignored : TKeyResult::Handled;
}

// --- input methods ---------------------------------------------------------------------------

void TLineControl::ProcessInputMethod(const QInputMethodEvent &Event) {
  const bool Input = !Event.commitString().isEmpty() || Event.preeditString() != PreeditText ||
                     Event.replacementLength() > 0;
  bool SelectionChange = false;
  if (Input)
    RemoveSelectedText();

  qsizetype After = Cursor; // the cursor after the commit string is inserted
  if (Event.replacementStart() <= 0)
    After += Event.commitString().size() -
             std::min<qsizetype>(-Event.replacementStart(), Event.replacementLength());
  // Within the text: Qt's line edit lets a replacement reaching past the end put its
  // cursor and selection past the text (and pads the text with spaces up to a commit
  // placed there).
  Cursor = std::clamp<qsizetype>(Cursor + Event.replacementStart(), 0, Chars.size());
  if (Event.replacementLength() > 0) {
    SelStart = Cursor;
    SelEnd = std::min(Chars.size(), SelStart + Event.replacementLength());
    RemoveSelectedText();
  }
  if (!Event.commitString().isEmpty())
    InternalInsert(Event.commitString());
  else
    Cursor = std::clamp<qsizetype>(After, 0, Chars.size());

  for (const QInputMethodEvent::Attribute &Attribute : Event.attributes()) {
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
  PreeditText = Event.preeditString();
  const int PreeditCursorWas = PreeditCursorAt;
  PreeditCursorAt = int(PreeditText.size());
  HideCursor = false;
  Formats.clear();
  for (const QInputMethodEvent::Attribute &Attribute : Event.attributes()) {
    if (Attribute.type == QInputMethodEvent::Cursor) {
      PreeditCursorAt = Attribute.start;
      HideCursor = !Attribute.length;
    } else if (Attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat Format = qvariant_cast<QTextFormat>(Attribute.value).toCharFormat();
      if (Format.isValid())
        Formats.append({Attribute.start, Attribute.length, Format});
    }
  }
  Direction.Resolve(Chars);
  Listener.PreeditChanged();
  // The input method is told once of each change: by FinishChange, the cursor's move or
  // Finished; an event that moved neither cursor tells it nothing.
  if (Input)
    FinishChange();
  else if (Cursor != LastCursor)
    EmitCursorPositionChanged();
  else if (PreeditCursorAt != PreeditCursorWas)
    Listener.Finished();
  if (SelectionChange)
    SelectionChangedInternally();
}

} // namespace platform
