// TLineControl: what a single-line text field holds and does, with no window: the text (a
// gap buffer), the cursor, the selection, the undo history, the text's direction and the
// input method's text being composed, edited as Qt's line edit edits (the same keys, undo
// steps, word and character moves). It draws nothing and owns no clipboard: it tells a
// listener what each change did, and the field turns that into repaints, signals and
// accessibility events.
#pragma once

#include "platform/lineedit/edithistory.h"
#include "platform/lineedit/gapbuffer.h"
#include "platform/lineedit/linetext.h"
#include "platform/lineedit/paragraphdirection.h"

#include <QClipboard>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <utility>

class QInputMethodEvent;
class QKeyEvent;

namespace platform {

class TLineControl {
public:
  // Told of every change, in the order made. Edits are told as they happen; the rest when
  // a change is finished, when the text, cursor and selection agree again.
  class TListener {
  public:
    virtual ~TListener() = default;
    // Length characters were inserted at At (they are in the text), or are about to be
    // removed from At (they still are).
    virtual void Inserted(qsizetype At, qsizetype Length) = 0;
    virtual void Removing(qsizetype At, qsizetype Length) = 0;
    // The whole text is about to be replaced by Text, as a program sets it.
    virtual void Replacing(const QString &Text) = 0;
    // A finished change altered the text; the selection; the cursor's position; the input
    // method's text being composed.
    virtual void TextChanged() = 0;
    virtual void SelectionChanged() = 0;
    virtual void CursorMoved() = 0;
    virtual void PreeditChanged() = 0;
    // A change is over and the cursor has not moved (a move is told by CursorMoved):
    // whatever follows the cursor (an input method) may look again. Each change tells one
    // of the two, once.
    virtual void Finished() = 0;
    // Requests: end the input method's composition (committing it, which comes back as
    // an input method event), or drop it; put text on the clipboard; paste the clipboard
    // (or the X11 selection) into the control, its first line.
    virtual void CommitInputMethod() = 0;
    virtual void ResetInputMethod() = 0;
    virtual void PutOnClipboard(const QString &Text) = 0;
    virtual void PasteFromClipboard(QClipboard::Mode Mode) = 0;
  };

  // What a key did: not the field's (the window may use it), typed text, or a command.
  enum class TKeyResult { Ignored, Typed, Handled };

  explicit TLineControl(TListener &Listener) : Listener(Listener) {}

  // The whole text, made contiguous: a copy of every character.
  QString text() const { return Chars.text(); }
  qsizetype length() const { return Chars.size(); }
  // Characters [From, From + Length), clipped to the text.
  QString mid(qsizetype From, qsizetype Length) const { return Chars.mid(From, Length); }
  const TGapBuffer &Buffer() const { return Chars; }
  // Replaces the text, with the cursor at its end and no undo history, as a program does.
  void setText(const QString &Text);
  void clear();

  qsizetype cursorPosition() const { return Cursor; }
  void setCursorPosition(qsizetype Position);
  bool hasSelectedText() const { return SelStart < SelEnd; }
  QString selectedText() const;
  // The selection [SelectionFrom, SelectionTo), empty when there is none.
  qsizetype SelectionFrom() const { return SelStart; }
  qsizetype SelectionTo() const { return SelEnd; }
  // Where a selection is anchored: the end the cursor is not at; the cursor itself without
  // a selection, or where undo left it inside or beside one.
  qsizetype Anchor() const;
  // Selects from Start over Length characters (backwards when negative); the cursor
  // ends at the far end. A Start outside the text changes nothing, not even what is
  // being composed.
  void setSelection(qsizetype Start, qsizetype Length);
  void selectAll();
  void deselect();
  void home(bool Mark);
  void end(bool Mark);
  // Moves the cursor to Position, selecting from where it was (Mark) or not.
  void MoveCursor(qsizetype Position, bool Mark);
  // Steps forward (positive) or back in the text's logical order, as Qt's line edit steps.
  void CursorForward(bool Mark, int Steps);
  void CursorWord(bool Forward, bool Mark);
  // Selects the word at Position, without the spaces after it, as a double click does.
  void SelectWordAt(qsizetype Position);
  // The next cursor position after From (Forward) or before it, by character or by word.
  qsizetype CursorPositionFrom(qsizetype From, bool Forward, bool Words) const;
  // The start of the character (grapheme cluster) holding position At.
  qsizetype GraphemeStart(qsizetype At) const;
  // The stretch [first, second) from Reach characters before Low to Reach after High,
  // its ends on character (grapheme cluster) boundaries and within the text: what is laid
  // out, read or answered around a position.
  std::pair<qsizetype, qsizetype> StretchAround(qsizetype Low, qsizetype High,
                                                qsizetype Reach) const;
  // The stretch to lay out around Low and High: StretchAround's, widened (by up to Widen
  // characters each way) to ends where, laid out alone, it lies on the line in one piece
  // as in the whole line (beside a character at the paragraph's own level, or the text's
  // ends); and, where its start could not be widened so, the invisible characters its
  // layout begins with to order it as the text before it does (open embeddings,
  // overrides and isolates, and marks of the last strong directions), and one that makes
  // its layout bidirectional where Qt's of the whole text is. Where its start lies in a
  // run of the other direction (or a scope) that began further back than Widen, a head
  // [HeadFrom, HeadTo) is laid out before it, with its own context: the text up to the last
  // character at the paragraph's level before the run, which lies beside the run's far
  // end on the line.
  struct TLaidOutStretch {
    qsizetype From, To;
    QString Context;
    // Whether each end lies where the stretch (from the head's start, where it has one),
    // laid out alone, is in one piece of the line.
    bool StartInPlace, EndInPlace;
    qsizetype HeadFrom = 0, HeadTo = 0;
    QString HeadContext;
    // Likewise where its end lies in such a run that goes on further than Widen, in a text
    // without scopes: a tail [TailFrom, TailTo), the run's end and the character at the
    // paragraph's level after it, laid out after it.
    qsizetype TailFrom = 0, TailTo = 0;
    QString TailContext;
  };
  TLaidOutStretch StretchToLayOut(qsizetype Low, qsizetype High, qsizetype Reach,
                                  qsizetype Widen) const;

  // Inserts Text at the cursor, replacing the selection, as typing does.
  void insert(const QString &Text);
  void backspace();
  void del();
  // Inserts Text's first line, replacing the selection; one step of undo. Into an empty
  // text the line is not copied: the text takes Text's array over.
  void Paste(QString Text);
  // Copies the selection to the clipboard and removes it.
  void cut();
  // Removes the selection: as a drag that moved it elsewhere does, and (DeleteSelection)
  // as the context menu's Delete does, a step of undo of its own.
  void RemoveSelection();
  void DeleteSelection();
  // Moves Length characters at From to At (a position in the text as it is), as one step
  // of undo, and selects them there: text dragged within the field.
  void MoveText(qsizetype From, qsizetype Length, qsizetype At);

  bool isUndoAvailable() const { return !ReadOnly && History.CanUndo(); }
  bool isRedoAvailable() const { return !ReadOnly && History.CanRedo(); }
  // As Qt's line edit's undo() and redo(): the input method is reset first.
  void undo() {
    Listener.ResetInputMethod();
    StepHistory(false);
  }
  void redo() {
    Listener.ResetInputMethod();
    StepHistory(true);
  }

  bool isReadOnly() const { return ReadOnly; }
  void setReadOnly(bool Value) { ReadOnly = Value; }
  bool IsRightToLeft() const { return Direction.IsRightToLeft(); }
  // Whether the line is laid out right to left, with the text being composed in it.
  bool IsLaidOutRightToLeft() const {
    return Direction.IsRightToLeftWith(Chars, Cursor, Preedit());
  }

  // Keys, as Qt's line edit takes them; and whether a key is the field's before the
  // window can take it as a shortcut.
  TKeyResult ProcessKey(const QKeyEvent &Event);
  bool WantsKey(const QKeyEvent &Event) const;
  // An input method's event; the field ignores it while read-only.
  void ProcessInputMethod(const QInputMethodEvent &Event);

  // The input method's text being composed at the cursor, where its cursor is in it, and
  // whether it hides the cursor; its formats, from the start of that text.
  const QString &Preedit() const { return PreeditText; }
  int PreeditCursor() const { return PreeditCursorAt; }
  bool PreeditHidesCursor() const { return HideCursor; }
  const QList<QTextLayout::FormatRange> &PreeditFormats() const { return Formats; }
  // Commits the text being composed, as any move of the cursor does.
  void CommitPreedit();

private:
  // Every edit has the memory it needs before it changes anything, so that one refused
  // for memory leaves text, cursor, selection and history as they were. PrepareRemoval
  // has what removing the selection and inserting Room characters after it need; the
  // removal it prepared then cannot fail.
  TTaken PrepareRemoval(qsizetype Room);
  void RemoveSelectedText(TTaken Prepared);
  void RemoveSelectedText() { RemoveSelectedText(PrepareRemoval(0)); }
  // Array, where given, holds Text from its start, and the text takes it over: the text
  // is then empty but for the selection, and the array needs no room of its own.
  void InternalInsert(QStringView Text, QString *Array = nullptr);
  void InternalDelete(bool WasBackspace, qsizetype Count);
  void InternalDeselect();
  // Inserted characters replaced Removed ones at At; a removal is told before it is made.
  void TextEdited(qsizetype At, qsizetype Inserted, qsizetype Removed);
  void FinishChange();
  void SelectionChangedInternally();
  void EmitCursorPositionChanged();
  void Separate() { History.Separate(); }
  void StepHistory(bool Forward);
  TEditHistory::TState State() const { return {Cursor, SelStart, SelEnd}; }

  TListener &Listener;
  TGapBuffer Chars;
  qsizetype Cursor = 0, SelStart = 0, SelEnd = 0;
  bool ReadOnly = false;
  // Changed since the listener was last told.
  bool TextDirty = false, SelectionDirty = false;
  qsizetype LastCursor = 0;
  TEditHistory History;
  TParagraphDirection Direction;

  QString PreeditText;
  int PreeditCursorAt = 0;
  bool HideCursor = false;
  QList<QTextLayout::FormatRange> Formats;
};

} // namespace platform
