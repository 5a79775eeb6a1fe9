// TEdit: a single-line text field of any length that edits at the cost of what it
// shows. It behaves as Qt's line edit does (the same keys, mouse actions, undo steps and
// scrolling), but keeps its text in a gap buffer and lays out only the stretch of text
// around what is in view, so a keystroke costs the same at 16 MiB as at ten characters.
// Every paste keeps only the first line of what is pasted.
#pragma once

#include "platform/components/control.h"
#include "platform/components/edithistory.h"
#include "platform/components/gapbuffer.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QPoint>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>

#include <memory>

class QMenu;
class QMimeData;
class QStyleOptionFrame;

namespace platform {

// The text a single-line field keeps of a pasted or dropped text: everything before the
// first line break (CR, LF, CRLF, U+2028 or U+2029), so what the field shows is what
// it holds.
QString FirstLine(const QString &Text);

class TEdit : public QWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

public:
  explicit TEdit(QWidget *Parent = nullptr);
  ~TEdit() override;

  // The whole text, made contiguous: a copy of every character.
  QString text() const { return Chars.text(); }
  qsizetype length() const { return Chars.size(); }
  // Characters [From, From + Length), clipped to the text.
  QString mid(qsizetype From, qsizetype Length) const { return Chars.mid(From, Length); }
  // Replaces the text, with the cursor at its end and no undo history, as a program does.
  void setText(const QString &Text);
  void clear();

  qsizetype cursorPosition() const { return Cursor; }
  void setCursorPosition(qsizetype Position);
  // The text position under Point (widget coordinates), between characters.
  qsizetype cursorPositionAt(QPoint Point) const;

  bool hasSelectedText() const { return SelStart < SelEnd; }
  QString selectedText() const;
  // -1 without a selection (the length 0).
  qsizetype selectionStart() const { return hasSelectedText() ? SelStart : -1; }
  qsizetype selectionEnd() const { return hasSelectedText() ? SelEnd : -1; }
  qsizetype selectionLength() const { return hasSelectedText() ? SelEnd - SelStart : 0; }
  // Selects from Start over Length characters (backwards when negative); the cursor
  // ends at the far end.
  void setSelection(qsizetype Start, qsizetype Length);
  void selectAll();
  void deselect();
  void home(bool Mark);
  void end(bool Mark);

  // Inserts Text at the cursor, replacing the selection, as typing does.
  void insert(const QString &Text);
  void backspace();
  void del();

  bool isUndoAvailable() const;
  bool isRedoAvailable() const;
  void undo();
  void redo();

  void cut();
  void copy() const;
  // Inserts the first line of the clipboard's text, replacing the selection; one step
  // of undo.
  void paste() { PasteLine(QClipboard::Clipboard); }
  // The same from the clipboard (Clipboard) or the X11 selection (Selection). Every
  // paste a person can make comes here.
  void PasteLine(QClipboard::Mode Mode = QClipboard::Clipboard);

  bool isReadOnly() const { return ReadOnly; }
  void setReadOnly(bool ReadOnly);

  // Where character At is drawn, in widget coordinates; empty when it is not laid out
  // (far out of view).
  QRect CharacterRect(qsizetype At) const;
  // The character drawn under Point, or -1.
  qsizetype CharacterAt(QPoint Point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

signals:
  void textChanged();
  void cursorPositionChanged();
  void selectionChanged();

protected:
  QString GetTextBuf() const override { return text(); }
  void SetTextBuf(const QString &Value) override { setText(Value); }
  std::string GetTextBytes() const override;

  bool event(QEvent *Event) override;
  void paintEvent(QPaintEvent *Event) override;
  void keyPressEvent(QKeyEvent *Event) override;
  void inputMethodEvent(QInputMethodEvent *Event) override;
  void mousePressEvent(QMouseEvent *Event) override;
  void mouseMoveEvent(QMouseEvent *Event) override;
  void mouseReleaseEvent(QMouseEvent *Event) override;
  void mouseDoubleClickEvent(QMouseEvent *Event) override;
  void focusInEvent(QFocusEvent *Event) override;
  void focusOutEvent(QFocusEvent *Event) override;
  void contextMenuEvent(QContextMenuEvent *Event) override;
  void dragEnterEvent(QDragEnterEvent *Event) override;
  void dragMoveEvent(QDragMoveEvent *Event) override;
  void dragLeaveEvent(QDragLeaveEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;
  void timerEvent(QTimerEvent *Event) override;
  void changeEvent(QEvent *Event) override;
  void resizeEvent(QResizeEvent *Event) override;

private:
  struct TView;

  // Editing, as Qt's line edit edits: each change is recorded for undo, and a finished
  // change tells whoever listens.
  void MoveCursor(qsizetype Position, bool Mark);
  void RemoveSelectedText();
  void InternalInsert(const QString &Text);
  void InternalDelete(bool WasBackspace, qsizetype Count);
  // Inserted characters replaced Removed ones at At; a removal is told before it is made.
  void TextEdited(qsizetype At, qsizetype Inserted, qsizetype Removed);
  void FinishChange();
  void Separate();
  void InternalDeselect();
  void CommitPreedit();
  void SelectionChangedInternally();
  void EmitCursorPositionChanged();
  void StepHistory(bool Forward);
  void HistoryChanged(qsizetype At, qsizetype Length, bool Inserted);
  TEditHistory::TState State() const;

  // Moves and selections by character and word, in the text's reading order.
  qsizetype CursorPositionFrom(qsizetype From, bool Forward, bool Words) const;
  void CursorForward(bool Mark, int Steps);
  void CursorWord(bool Forward, bool Mark);
  void SelectWordAt(qsizetype Position);
  bool IsRightToLeft() const;
  // Whether a character decides a paragraph's direction (a strong character), and which.
  enum class TStrength { None, LeftToRight, RightToLeft, Isolate };
  static TStrength Strength(char32_t C);
  TStrength StrengthAt(qsizetype At) const;
  void DirectionEdited(qsizetype At, qsizetype Inserted, qsizetype Removed);

  // The view: the stretch of text laid out, and where it is scrolled to.
  void initStyleOption(QStyleOptionFrame *Option) const;
  QRect ContentsRect() const;
  QRect LineRect() const;
  const TView &View() const;
  int ScrollIn(const TView &View) const;
  int UpdateScroll(const TView &View) const;
  void Invalidate();
  bool InSelection(QPoint Point) const;
  QRect CursorRect(qsizetype At) const;

  void UpdateCursorBlinking();
  void SetCursorVisible(bool Visible);
  void OfferSelection();
  void StartDrag();
  QMenu *CreateContextMenu();
  void NotifyAccessibleInsert(qsizetype At, const QString &Text) const;
  void NotifyAccessibleRemove(qsizetype At, const QString &Text) const;
  // Length characters at At inserted or removed, told only when something listens.
  void NotifyAccessibleEdit(qsizetype At, qsizetype Length, bool Inserted) const;

  TGapBuffer Chars;
  qsizetype Cursor = 0, SelStart = 0, SelEnd = 0;
  bool ReadOnly = false;
  bool TextDirty = false, SelectionDirty = false;
  qsizetype LastCursor = 0;
  TEditHistory History;

  // The text's reading direction comes from its first strong character. Where that is
  // is kept, and how far the text is known to hold none, so that an edit does not read
  // the whole text again.
  mutable qsizetype StrongAt = -1, NoStrongBefore = 0;
  mutable bool StrongRightToLeft = false, SawIsolate = false;

  // The laid-out stretch, rebuilt when the text changes or the cursor leaves it; and the
  // horizontal scroll, updated as the field paints, as Qt's line edit updates it.
  mutable std::unique_ptr<TView> Cached;
  mutable int Scroll = 0;          // pixels, when the whole text is laid out
  mutable qsizetype ScrollAt = 0;  // else the character at the left edge,
  mutable qreal ScrollPixels = 0;  // and how much of it is scrolled out
  mutable bool ScrollWhole = true; // which of the two holds

  // The input method's text being composed, shown at the cursor.
  QString Preedit;
  int PreeditCursor = 0;
  bool HideCursor = false;
  QList<QTextLayout::FormatRange> PreeditFormats;

  // What this field offers as the X11 primary selection, while the offer lasts.
  QPointer<QMimeData> Offered;
  // The text being dragged out of this field, [DraggedFrom, DraggedTo), while it is.
  qsizetype DraggedFrom = 0, DraggedTo = 0;

  QBasicTimer Blink, TripleClick, DragStart, AutoScroll;
  // Off until the field first has the focus, as in Qt's line edit.
  bool BlinkOn = false, CursorVisible = false;
  QPoint TripleClickAt, MousePressAt;
  int AutoScrollStep = 0;
};

} // namespace platform
