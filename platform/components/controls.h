// The controls of our component layer: thin Qt widgets with the interface the
// window's code is written against (Text as bytes, OnClick).
#pragma once

#include <QBasicTimer>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>

namespace platform {

using TObject = QObject;

// An event handler: called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject *Sender)>;

// A control's text as bytes in the locale's 8-bit encoding (UTF-8 on Linux and macOS,
// the ANSI code page on Windows): what the digest of a text is taken over.
class TControl {
public:
  virtual ~TControl() = default;
  std::string Text() const;
  void SetText(const std::string &Value);

protected:
  virtual QString GetTextBuf() const = 0;
  virtual void SetTextBuf(const QString &Value) = 0;
};

class TButton : public QPushButton, public TControl {
  Q_OBJECT
public:
  explicit TButton(QWidget *Parent = nullptr);

  // Called once per click, by mouse or keyboard, inside the application's guard.
  TNotifyEvent OnClick;
  // Raises OnClick as a user's click would.
  void Click();

protected:
  void keyPressEvent(QKeyEvent *Event) override;
  QString GetTextBuf() const override { return text(); }
  void SetTextBuf(const QString &Value) override { setText(Value); }
};

// The text a single-line field keeps of a pasted or dropped text: everything before the
// first line break (CR, LF, CRLF, U+2028 or U+2029), so what the field shows is what
// it holds.
QString FirstLine(const QString &Text);

class TEdit : public QLineEdit, public TControl {
  Q_OBJECT
public:
  // No length limit: Qt's default of 32767 characters would cut longer text silently.
  explicit TEdit(QWidget *Parent = nullptr);

  // From this many characters on, the field paints only the stretch of text in view
  // itself, and maps the mouse to it: Qt's line edit shapes its whole line on every
  // paint, cursor blinks included, and draws nothing past some 68 million characters.
  static constexpr qsizetype LongText = 10000;

  // Inserts the first line of the clipboard's text (Clipboard) or of the X11 selection
  // (Selection) at the cursor, replacing the selected text. Every paste a person can
  // make comes here.
  void PasteLine(QClipboard::Mode Mode = QClipboard::Clipboard);

protected:
  QString GetTextBuf() const override { return text(); }
  void SetTextBuf(const QString &Value) override;

  void keyPressEvent(QKeyEvent *Event) override;
  void contextMenuEvent(QContextMenuEvent *Event) override;
  void mousePressEvent(QMouseEvent *Event) override;
  void mouseMoveEvent(QMouseEvent *Event) override;
  void mouseReleaseEvent(QMouseEvent *Event) override;
  void mouseDoubleClickEvent(QMouseEvent *Event) override;
  void dragMoveEvent(QDragMoveEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;
  void paintEvent(QPaintEvent *Event) override;
  void inputMethodEvent(QInputMethodEvent *Event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
  void focusInEvent(QFocusEvent *Event) override;
  void focusOutEvent(QFocusEvent *Event) override;
  void timerEvent(QTimerEvent *Event) override;
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  struct TView; // the laid-out stretch of a long text around the cursor
  // The field before or after a long paste, for its undo and redo.
  struct TState {
    QString Text;
    int Cursor, Anchor;
  };

  bool IsLong() const { return text().size() >= LongText; }
  void InsertLine(const QString &Line);
  TState State() const;
  void Restore(const TState &State);
  bool UndoLongPaste();
  bool RedoLongPaste();
  TView View() const;
  qsizetype PositionAt(QPointF Point) const;
  QRect LineRect() const;
  void RestartBlink();

  // Where a long text's view starts: the first visible character and the pixels of it
  // scrolled out on the left. Kept from paint to paint, as Qt keeps its scroll.
  mutable qsizetype ScrollChar = 0;
  mutable qreal ScrollPixels = 0;
  // The mouse's anchor while selecting with a long text; the last double click, for
  // a triple click's select-all.
  qsizetype MouseAnchor = -1;
  qint64 DoubleClickAt = 0;
  QPoint DoubleClickPos;
  // A long paste is one step of undo, kept here: Qt's line edit keeps one record per
  // character (20 bytes each). Qt's own history covers the typing after it.
  QList<TState> Undone, Redone;
  // The input method's text being composed, drawn at the cursor with a long text.
  QString Preedit;
  // Qt's editing engine inside the line edit, whose cursor blink is stopped with a long
  // text: each blink asks where the cursor is on the whole line, a walk over every glyph.
  QObject *LineControl = nullptr;
  // The cursor's blink with a long text (Qt's own state is not reachable).
  QBasicTimer Blink;
  bool BlinkOn = true;
};

} // namespace platform
