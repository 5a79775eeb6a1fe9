// TEdit: a single-line text field of any length that edits at the cost of what it shows.
// It behaves as Qt's line edit does (the same keys, mouse actions, undo steps and
// scrolling). The widget is the top of three layers: TLineControl holds the text and
// edits it, TLineView lays out and draws what is in view, and TEdit turns the window
// system's events into their calls and their changes into repaints, signals and
// accessibility events; it owns the focus, the cursor's blink, the mouse, the clipboard,
// the X11 selection, drag and drop and the context menu. Every paste keeps only the
// first line of what is pasted.
#pragma once

#include "platform/components/control.h"
#include "platform/lineedit/linecontrol.h"
#include "platform/lineedit/lineview.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <utility>

class QMenu;
class QStyle;
class QStyleOptionFrame;

namespace platform {

class TSelectionOffer;
struct TSelectionText;

// Whether Style may measure, polish or draw a line edit otherwise than any other widget:
// the fields then ask it as a line edit, through one that is never shown.
bool StyleSinglesOutLineEdits(const QStyle &Style);

class TEdit : public QWidget, public TControl, private TLineControl::TListener {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

public:
  explicit TEdit(QWidget *Parent = nullptr);
  ~TEdit() override;

  // The editing interface, the control's (see linecontrol.h).
  QString text() const { return Control.text(); }
  qsizetype length() const { return Control.length(); }
  QString mid(qsizetype From, qsizetype Length) const { return Control.mid(From, Length); }
  std::pair<qsizetype, qsizetype> StretchAround(qsizetype Low, qsizetype High,
                                                qsizetype Reach) const {
    return Control.StretchAround(Low, High, Reach);
  }
  void setText(const QString &Text);
  void clear() { Control.clear(); }
  qsizetype cursorPosition() const { return Control.cursorPosition(); }
  void setCursorPosition(qsizetype Position) { Control.setCursorPosition(Position); }
  bool hasSelectedText() const { return Control.hasSelectedText(); }
  QString selectedText() const { return Control.selectedText(); }
  // -1 without a selection (the length 0).
  qsizetype selectionStart() const { return hasSelectedText() ? Control.SelectionFrom() : -1; }
  qsizetype selectionEnd() const { return hasSelectedText() ? Control.SelectionTo() : -1; }
  qsizetype selectionLength() const { return Control.SelectionTo() - Control.SelectionFrom(); }
  void setSelection(qsizetype Start, qsizetype Length) { Control.setSelection(Start, Length); }
  void selectAll() { Control.selectAll(); }
  void deselect() { Control.deselect(); }
  void home(bool Mark) { Control.home(Mark); }
  void end(bool Mark) { Control.end(Mark); }
  void insert(const QString &Text) { Control.insert(Text); }
  void backspace() { Control.backspace(); }
  void del() { Control.del(); }
  bool isUndoAvailable() const { return Control.isUndoAvailable(); }
  bool isRedoAvailable() const { return Control.isRedoAvailable(); }
  void undo() { Control.undo(); }
  void redo() { Control.redo(); }

  void cut() { Control.cut(); }
  void copy() const;
  // Inserts the first line of the clipboard's text, replacing the selection; one step
  // of undo.
  void paste() { PasteLine(QClipboard::Clipboard); }
  // The same from the clipboard (Clipboard) or the X11 selection (Selection). Every
  // paste a person can make comes here. The text is read without stopping the window
  // (ReadSelection): keys typed while it comes are held for up to PasteHold and then
  // follow it; a text that comes later still goes in, at the cursor, as its own step. A
  // paste asked for while one comes follows it.
  void PasteLine(QClipboard::Mode Mode = QClipboard::Clipboard);
  // Whether a paste's text is still awaited.
  bool IsPasting() const { return Pasting != nullptr; }

  bool isReadOnly() const { return Control.isReadOnly(); }
  void setReadOnly(bool ReadOnly);

  // The text position under Point (widget coordinates), between characters.
  qsizetype cursorPositionAt(QPoint Point) const;
  // Where character At is drawn, in widget coordinates; empty when it is not laid out
  // (far out of view).
  QRect CharacterRect(qsizetype At) const;
  // The character drawn under Point, or -1.
  qsizetype CharacterAt(QPoint Point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
  // As Qt's line edit, which input methods call by name with a point in the field.
  Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery Query, const QVariant &Argument) const;

signals:
  void textChanged();
  void cursorPositionChanged();
  void selectionChanged();

protected:
  QString GetTextBuf() const override { return text(); }
  void SetTextBuf(const QString &Value) override { setText(Value); }
  std::string GetTextBytes() const override;

  // The field's boundary: an exception from its handlers, or from Qt's own code on the
  // way (a clipboard's offer too large to read), goes to the application's handler, and
  // the window goes on. No edit has changed anything until it has its memory.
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
  bool HandleEvent(QEvent *Event);
  // What the control's changes mean for the widget.
  void Inserted(qsizetype At, qsizetype Length) override;
  void Removing(qsizetype At, qsizetype Length) override;
  void Replacing(const QString &Text) override;
  void TextChanged() override;
  void SelectionChanged() override;
  void CursorMoved() override;
  void PreeditChanged() override;
  void Finished() override;
  void CommitInputMethod() override;
  void ResetInputMethod() override;
  void PutOnClipboard(const QString &Text) override;
  void PasteFromClipboard(QClipboard::Mode Mode) override;

  const QWidget *Measured() const;
  void initStyleOption(QStyleOptionFrame *Option) const;
  QRect ContentsRect() const;
  int CursorWidth() const;
  QRect CursorRect(qsizetype At) const;
  // The text or the font changed: lay out again and repaint.
  void Relayout();

  // While the input method composes: where Point lies in its text (0 to its length),
  // else -1. A mouse event there is given to the input method (true) and goes no further.
  int InPreedit(QPoint Point) const;
  bool GiveToInputMethod(const QMouseEvent &Event);
  // Ends the composition and returns where the two points lie in the text then.
  std::pair<qsizetype, qsizetype> CommitPreeditAt(QPoint First, QPoint Second);

  void UpdateCursorBlinking();
  void SetCursorVisible(bool Visible);
  void OfferSelection();
  void StartDrag();
  QMenu *CreateContextMenu();
  // The awaited paste's text, read for the paste that From stands for.
  void PasteArrived(const QObject *From, TSelectionText Read);
  // The keys and input-method events held while a paste came, handed on in order.
  void ReleaseHeld();

  TLineControl Control{*this};
  TLineView View{Control};

  // What this field offers as the X11 primary selection, while the offer lasts.
  QPointer<TSelectionOffer> Offered;
  // The style's focus frame around this field, while the keyboard's focus is here (in its
  // window, which owns it).
  QPointer<QWidget> FocusRing;
  // The text being dragged out of this field, [DraggedFrom, DraggedTo), while it is.
  qsizetype DraggedFrom = 0, DraggedTo = 0;

  // The read of the paste awaited, which ends with it (the read is given up when it goes),
  // and what was typed into the field while the paste is held for.
  QPointer<QObject> Pasting;
  QBasicTimer PasteHold;
  std::deque<std::unique_ptr<QEvent>> Held;
  std::deque<QClipboard::Mode> QueuedPastes;

  QBasicTimer Blink, TripleClick, DragStart, AutoScroll;
  // Off until the field first has the focus, as in Qt's line edit.
  bool BlinkOn = false, CursorVisible = false;
  QPoint TripleClickAt, MousePressAt;
  int AutoScrollStep = 0;
};

} // namespace platform
