// TEdit: Qt's line edit, made to hold one line of any length. Pastes keep the first
// line of what is pasted; a long text is painted and hit-tested a stretch at a time.
#include "platform/components/controls.h"

#include <QApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <memory>

namespace platform {
namespace {

// How many characters a long text's view lays out beyond the cursor (and half as many
// before the scroll position): ten times what the field shows of its narrowest glyphs.
constexpr qsizetype Reach = 1024;

// Qt's line edit keeps its text two pixels inside the contents rectangle.
constexpr int HorizontalMargin = 2;

bool IsLineBreak(QChar C) {
  return C == u'\r' || C == u'\n' || C == QChar::LineSeparator || C == QChar::ParagraphSeparator;
}

// The start of the character (grapheme cluster) that holds position At, judged on the
// few characters around it: a layout must not start inside a cluster.
qsizetype GraphemeStart(const QString &Text, qsizetype At) {
  if (At <= 0 || At >= Text.size())
    return std::clamp<qsizetype>(At, 0, Text.size());
  const qsizetype From = std::max<qsizetype>(0, At - 32), To = std::min(Text.size(), At + 32);
  QTextBoundaryFinder Finder(QTextBoundaryFinder::Grapheme, Text.constData() + From, To - From);
  Finder.setPosition(At - From);
  if (!Finder.isAtBoundary())
    Finder.toPreviousBoundary();
  return From + std::max<qsizetype>(Finder.position(), 0);
}

} // namespace

QString FirstLine(const QString &Text) {
  const auto Break = std::find_if(Text.cbegin(), Text.cend(), IsLineBreak);
  return Break == Text.cend() ? Text : Text.left(Break - Text.cbegin());
}

// The laid-out stretch [From, To) of a long text, the input method's text being
// composed included, and where the field's left edge falls in it.
struct TEdit::TView {
  qsizetype From = 0, To = 0;
  qsizetype PreeditAt = 0, PreeditLength = 0; // in the text's positions
  std::unique_ptr<QTextLayout> Layout;
  qreal Scroll = 0;

  QTextLine Line() const { return Layout->lineAt(0); }
  // A text position as a position in the layout, and back.
  int Local(qsizetype At) const {
    return int(At - From + (PreeditLength && At > PreeditAt ? PreeditLength : 0));
  }
  qsizetype Global(int At) const {
    qsizetype Position = From + At;
    if (PreeditLength && Position > PreeditAt)
      Position = std::max(PreeditAt, Position - PreeditLength);
    return std::clamp(Position, From, To);
  }
  qreal X(qsizetype At) const { return Line().cursorToX(Local(At)); }
};

TEdit::TEdit(QWidget *Parent) : QLineEdit(Parent) {
  setMaxLength(std::numeric_limits<int>::max());
  connect(this, &QLineEdit::cursorPositionChanged, this, &TEdit::RestartBlink);
  connect(this, &QLineEdit::textChanged, this, &TEdit::RestartBlink);
  for (QObject *Child : children())
    if (Child->inherits("QWidgetLineControl")) {
      LineControl = Child;
      LineControl->installEventFilter(this);
    }
}

bool TEdit::eventFilter(QObject *Watched, QEvent *Event) {
  // The engine's timers are its cursor blink and, in modes this field never uses,
  // password echo and keypad navigation.
  if (Watched == LineControl && Event->type() == QEvent::Timer && IsLong())
    return true;
  return QLineEdit::eventFilter(Watched, Event);
}

void TEdit::PasteLine(QClipboard::Mode Mode) {
  if (isReadOnly())
    return;
  const QString Line = FirstLine(QGuiApplication::clipboard()->text(Mode));
  if (!Line.isEmpty() || hasSelectedText())
    InsertLine(Line);
}

void TEdit::SetTextBuf(const QString &Value) {
  Undone.clear();
  Redone.clear();
  setText(Value);
}

void TEdit::InsertLine(const QString &Line) {
  if (Line.size() < LongText) {
    insert(Line);
    return;
  }
  const TState Before = State();
  const qsizetype Start = hasSelectedText() ? selectionStart() : cursorPosition();
  const qsizetype End = hasSelectedText() ? selectionEnd() : Start;
  QString Text;
  Text.reserve(Before.Text.size() - (End - Start) + Line.size());
  Text.append(QStringView(Before.Text).left(Start))
      .append(Line)
      .append(QStringView(Before.Text).mid(End));
  setText(Text); // clears Qt's history, which the state before stands in for
  setCursorPosition(int(Start + Line.size()));
  Undone.append(Before);
  constexpr qsizetype Kept = 4; // each holds a whole text
  if (Undone.size() > Kept)
    Undone.removeFirst();
  Redone.clear();
  setModified(true);
  emit textEdited(text());
}

TEdit::TState TEdit::State() const {
  const int Cursor = cursorPosition();
  const int Anchor = !hasSelectedText()           ? Cursor
                     : Cursor == selectionStart() ? selectionEnd()
                                                  : selectionStart();
  return {text(), Cursor, Anchor};
}

void TEdit::Restore(const TState &State) {
  setText(State.Text);
  setSelection(State.Anchor, State.Cursor - State.Anchor);
  setModified(true);
  emit textEdited(text());
}

// Undoes the last long paste once Qt's history, the typing after it, is used up.
bool TEdit::UndoLongPaste() {
  if (isReadOnly() || isUndoAvailable() || Undone.isEmpty())
    return false;
  Redone.append(State());
  Restore(Undone.takeLast());
  return true;
}

bool TEdit::RedoLongPaste() {
  if (isReadOnly() || isRedoAvailable() || Redone.isEmpty())
    return false;
  Undone.append(State());
  Restore(Redone.takeLast());
  return true;
}

void TEdit::keyPressEvent(QKeyEvent *Event) {
  if (Event->matches(QKeySequence::Paste) && !isReadOnly()) {
    PasteLine();
    Event->accept();
    return;
  }
  if ((Event->matches(QKeySequence::Undo) && UndoLongPaste()) ||
      (Event->matches(QKeySequence::Redo) && RedoLongPaste())) {
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

void TEdit::contextMenuEvent(QContextMenuEvent *Event) {
  QMenu *Menu = createStandardContextMenu();
  // The menu's Paste is connected to Qt's paste, which would keep every line; its Undo
  // and Redo know only Qt's history.
  for (QAction *Action : Menu->actions()) {
    if (disconnect(Action, SIGNAL(triggered()), this, SLOT(paste())))
      connect(Action, &QAction::triggered, this, [this] { PasteLine(); });
    if (!isUndoAvailable() && !Undone.isEmpty() &&
        disconnect(Action, SIGNAL(triggered()), this, SLOT(undo()))) {
      Action->setEnabled(true);
      connect(Action, &QAction::triggered, this, &TEdit::UndoLongPaste);
    }
    if (!isRedoAvailable() && !Redone.isEmpty() &&
        disconnect(Action, SIGNAL(triggered()), this, SLOT(redo()))) {
      Action->setEnabled(true);
      connect(Action, &QAction::triggered, this, &TEdit::RedoLongPaste);
    }
  }
  Menu->setAttribute(Qt::WA_DeleteOnClose);
  Menu->popup(Event->globalPos());
}

void TEdit::mousePressEvent(QMouseEvent *Event) {
  if (!IsLong() || Event->button() == Qt::RightButton) {
    QLineEdit::mousePressEvent(Event);
    return;
  }
  if (Event->button() == Qt::LeftButton &&
      QDateTime::currentMSecsSinceEpoch() - DoubleClickAt < QApplication::doubleClickInterval() &&
      (Event->position().toPoint() - DoubleClickPos).manhattanLength() <
          QApplication::startDragDistance()) {
    selectAll();
    DoubleClickAt = 0;
    return;
  }
  const qsizetype Position = PositionAt(Event->position());
  if (Event->modifiers() & Qt::ShiftModifier) {
    const qsizetype Anchor = !hasSelectedText()                     ? cursorPosition()
                             : cursorPosition() == selectionStart() ? selectionEnd()
                                                                    : selectionStart();
    setSelection(int(Anchor), int(Position - Anchor));
    MouseAnchor = Anchor;
  } else {
    setCursorPosition(int(Position));
    MouseAnchor = Position;
  }
  Event->accept();
}

void TEdit::mouseMoveEvent(QMouseEvent *Event) {
  if (!IsLong()) {
    QLineEdit::mouseMoveEvent(Event);
    return;
  }
  if ((Event->buttons() & Qt::LeftButton) && MouseAnchor >= 0) {
    const qsizetype Position = PositionAt(Event->position());
    setSelection(int(MouseAnchor), int(Position - MouseAnchor));
  }
}

void TEdit::mouseReleaseEvent(QMouseEvent *Event) {
  if (Event->button() == Qt::LeftButton)
    MouseAnchor = -1;
  if (Event->button() == Qt::MiddleButton && !isReadOnly() &&
      QGuiApplication::clipboard()->supportsSelection()) {
    deselect();
    PasteLine(QClipboard::Selection);
    Event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(Event);
}

void TEdit::mouseDoubleClickEvent(QMouseEvent *Event) {
  if (!IsLong() || Event->button() != Qt::LeftButton) {
    QLineEdit::mouseDoubleClickEvent(Event);
    return;
  }
  // The word under the mouse, without its trailing spaces, as Qt's line edit selects it.
  const TView View = this->View();
  const QString Text = text();
  const qsizetype Position = std::min(PositionAt(Event->position()) + 1, View.To);
  const qsizetype Start = View.Global(
      View.Layout->previousCursorPosition(View.Local(Position), QTextLayout::SkipWords));
  qsizetype End =
      View.Global(View.Layout->nextCursorPosition(View.Local(Start), QTextLayout::SkipWords));
  while (End > Start && Text[End - 1].isSpace())
    --End;
  setSelection(int(Start), int(End - Start));
  MouseAnchor = -1;
  DoubleClickAt = QDateTime::currentMSecsSinceEpoch();
  DoubleClickPos = Event->position().toPoint();
}

void TEdit::dragMoveEvent(QDragMoveEvent *Event) {
  if (!IsLong() || isReadOnly() || !Event->mimeData()->hasText()) {
    QLineEdit::dragMoveEvent(Event);
    return;
  }
  Event->acceptProposedAction();
  setCursorPosition(int(PositionAt(Event->position())));
}

void TEdit::dropEvent(QDropEvent *Event) {
  if (isReadOnly() || !Event->mimeData()->hasText()) {
    QLineEdit::dropEvent(Event);
    return;
  }
  // As Qt's line edit drops: at the mouse, the dropped text selected when it came from
  // this field; but only the dropped text's first line.
  const QString Line = FirstLine(Event->mimeData()->text());
  if (Event->source() == this)
    deselect();
  const qsizetype Position =
      IsLong() ? PositionAt(Event->position()) : cursorPositionAt(Event->position().toPoint());
  setCursorPosition(int(Position));
  Event->acceptProposedAction();
  InsertLine(Line);
  if (Event->source() == this)
    setSelection(int(Position), int(Line.size()));
}

void TEdit::inputMethodEvent(QInputMethodEvent *Event) {
  Preedit = Event->preeditString();
  QLineEdit::inputMethodEvent(Event);
  if (IsLong())
    update();
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery Query) const {
  if (!IsLong())
    return QLineEdit::inputMethodQuery(Query);
  switch (Query) {
  case Qt::ImCursorRectangle:
  case Qt::ImAnchorRectangle: {
    const TView View = this->View();
    qsizetype At = cursorPosition();
    if (Query == Qt::ImAnchorRectangle)
      At = State().Anchor;
    const QRect Line = LineRect();
    const int X = Line.x() + qRound(View.X(std::clamp(At, View.From, View.To)) - View.Scroll);
    return QRect(X, Line.y(), 1, Line.height());
  }
  case Qt::ImSurroundingText:
  case Qt::ImCursorPosition:
  case Qt::ImAnchorPosition:
  case Qt::ImTextBeforeCursor:
  case Qt::ImTextAfterCursor: {
    // The text around the cursor, as an input method wants it, rather than a copy of
    // the whole text on every query; positions are within that stretch.
    const QString Text = text();
    const qsizetype Cursor = cursorPosition();
    const qsizetype From = GraphemeStart(Text, Cursor - Reach);
    const qsizetype To = GraphemeStart(Text, std::min(Text.size(), Cursor + Reach));
    switch (Query) {
    case Qt::ImSurroundingText:
      return Text.mid(From, To - From);
    case Qt::ImCursorPosition:
      return int(Cursor - From);
    case Qt::ImAnchorPosition:
      return int(std::clamp<qsizetype>(State().Anchor, From, To) - From);
    case Qt::ImTextBeforeCursor:
      return Text.mid(From, Cursor - From);
    default:
      return Text.mid(Cursor, To - Cursor);
    }
  }
  default:
    return QLineEdit::inputMethodQuery(Query);
  }
}

void TEdit::focusInEvent(QFocusEvent *Event) {
  QLineEdit::focusInEvent(Event);
  RestartBlink();
}

void TEdit::focusOutEvent(QFocusEvent *Event) {
  Blink.stop();
  QLineEdit::focusOutEvent(Event);
}

void TEdit::timerEvent(QTimerEvent *Event) {
  if (Event->timerId() != Blink.timerId()) {
    QLineEdit::timerEvent(Event);
    return;
  }
  if (!hasFocus() || !IsLong()) {
    Blink.stop();
    return;
  }
  BlinkOn = !BlinkOn;
  update();
}

void TEdit::RestartBlink() {
  BlinkOn = true;
  const int Period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (hasFocus() && IsLong() && !isReadOnly() && Period > 0)
    Blink.start(Period, this);
  else
    Blink.stop();
}

QRect TEdit::LineRect() const {
  QStyleOptionFrame Panel;
  initStyleOption(&Panel);
  const QRect Contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &Panel, this)
                             .marginsRemoved(textMargins());
  const int Height = fontMetrics().height();
  // One line high, centred, as Qt's line edit places it with its default alignment.
  return QRect(Contents.x() + HorizontalMargin, Contents.y() + (Contents.height() - Height + 1) / 2,
               Contents.width() - 2 * HorizontalMargin, Height);
}

// Lays out the stretch of text around the cursor and scrolls it as Qt's line edit
// scrolls its whole line: the cursor stays in view, and the text's end is not left
// short of the right edge.
TEdit::TView TEdit::View() const {
  const QString Text = text();
  const qsizetype Cursor = cursorPosition();
  const qreal Width = LineRect().width();

  qsizetype Left = std::clamp<qsizetype>(ScrollChar, 0, Text.size());
  qreal LeftPixels = ScrollPixels;
  if (Cursor < Left || Cursor - Left > Reach) {
    Left = Cursor < Left ? Cursor : Cursor - Reach;
    LeftPixels = 0;
  }
  TView View;
  View.From = GraphemeStart(Text, std::max<qsizetype>(0, std::min(Left, Cursor) - Reach / 2));
  View.To = GraphemeStart(Text, std::min(Text.size(), std::max(Left, Cursor) + Reach));
  Left = std::max(Left, View.From);

  QString Shown = Text.mid(View.From, View.To - View.From);
  // As Qt's line edit shows them: control characters and separators as spaces.
  for (QChar &C : Shown)
    if ((C.unicode() < 0x20 && C != u'\t') || C == QChar::LineSeparator ||
        C == QChar::ParagraphSeparator || C == QChar::ObjectReplacementCharacter)
      C = u' ';
  View.Layout = std::make_unique<QTextLayout>(Shown, font());
  QTextOption Option;
  Option.setFlags(QTextOption::IncludeTrailingSpaces);
  Option.setTextDirection(layoutDirection());
  View.Layout->setTextOption(Option);
  if (!Preedit.isEmpty()) {
    View.PreeditAt = Cursor;
    View.PreeditLength = Preedit.size();
    View.Layout->setPreeditArea(int(Cursor - View.From), Preedit);
  }
  View.Layout->beginLayout();
  View.Layout->createLine();
  View.Layout->endLayout();

  // Whole pixels, as Qt's line edit scrolls.
  const QTextLine Line = View.Line();
  const qreal CursorX = qRound(Line.cursorToX(View.Local(Cursor) + int(View.PreeditLength)));
  const bool AtStart = View.From == 0, AtEnd = View.To == Text.size();
  const qreal Used = qRound(Line.naturalTextWidth()) + 1;
  qreal Scroll = qRound(View.X(Left) + LeftPixels);
  if (AtStart && AtEnd && Used <= Width)
    Scroll = 0;
  else if (CursorX - Scroll >= Width)
    Scroll = CursorX - Width + 1;
  else if (CursorX - Scroll < 0)
    Scroll = CursorX;
  else if (AtEnd && Used - Scroll < Width)
    Scroll = Used - Width + 1;
  Scroll = std::max<qreal>(Scroll, 0);
  View.Scroll = Scroll;

  // Kept as a character and the pixels of it scrolled out, so that the view stays put
  // while the text changes elsewhere.
  ScrollChar = View.Global(Line.xToCursor(Scroll, QTextLine::CursorOnCharacter));
  ScrollPixels = Scroll - View.X(ScrollChar);
  return View;
}

qsizetype TEdit::PositionAt(QPointF Point) const {
  const TView View = this->View();
  const qreal X = Point.x() - LineRect().x() + View.Scroll;
  return View.Global(View.Line().xToCursor(X));
}

void TEdit::paintEvent(QPaintEvent *Event) {
  if (!IsLong()) {
    QLineEdit::paintEvent(Event);
    return;
  }
  QPainter Painter(this);
  QStyleOptionFrame Panel;
  initStyleOption(&Panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &Panel, &Painter, this);
  const QRect Contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &Panel, this)
                             .marginsRemoved(textMargins());
  Painter.setClipRect(Contents);

  const TView View = this->View();
  const QTextLine Line = View.Line();
  const QRect Rect = LineRect();
  const QPointF Origin(Rect.x() - View.Scroll,
                       Rect.y() - (qRound(Line.ascent()) - fontMetrics().ascent()));

  const QPalette Palette = palette(); // in the colour group of the widget's state
  Painter.setPen(Palette.text().color());
  QList<QTextLayout::FormatRange> Formats;
  if (hasSelectedText()) {
    const qsizetype Start = std::clamp<qsizetype>(selectionStart(), View.From, View.To);
    const qsizetype End = std::clamp<qsizetype>(selectionEnd(), View.From, View.To);
    if (End > Start) {
      QTextLayout::FormatRange Selection;
      Selection.start = View.Local(Start);
      Selection.length = View.Local(End) - Selection.start;
      Selection.format.setBackground(Palette.brush(QPalette::Highlight));
      Selection.format.setForeground(Palette.brush(QPalette::HighlightedText));
      Formats.append(Selection);
    }
  }
  if (!Preedit.isEmpty()) {
    QTextLayout::FormatRange Composing;
    Composing.start = View.Local(View.PreeditAt);
    Composing.length = int(View.PreeditLength);
    Composing.format.setFontUnderline(true);
    Formats.append(Composing);
  }
  View.Layout->draw(&Painter, Origin, Formats, Contents);
  if (hasFocus() && !isReadOnly() && BlinkOn) {
    const int CursorAt = View.Local(cursorPosition()) + int(View.PreeditLength);
    View.Layout->drawCursor(&Painter, Origin, CursorAt,
                            style()->pixelMetric(QStyle::PM_TextCursorWidth, &Panel, this));
  }
}

} // namespace platform
