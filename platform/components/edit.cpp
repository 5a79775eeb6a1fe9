#include "platform/components/edit.h"

#include "platform/components/object.h"
#include "platform/desktop/announcement.h"
#include "platform/lineedit/selectionoffer.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <new>

namespace platform {
namespace {

// Milliseconds between steps while the mouse selects past an edge.
constexpr int AutoScrollInterval = 50;
// How many characters each side of the cursor an input method is shown: the text around
// the cursor, rather than a copy of the whole text on every query.
constexpr qsizetype SurroundingReach = 1024;

// An offset as a screen reader is told it: AT-SPI's are 32 bits, so one past them is
// told as the largest there is.
int ReaderOffset(qsizetype At) {
  return int(std::min<qsizetype>(At, INT_MAX));
}

// A screen reader's news of an edit being made: a copy of the characters there is no
// memory for must not stop the edit, which has its own memory already; the reader is then
// not told of it.
template <class TTell> void TellReader(TTell Tell) noexcept {
  if (!QAccessible::isActive())
    return;
  try {
    Tell();
  } catch (const std::bad_alloc &) {
  }
}

// A platform theme may give line edits a palette of their own (Qt 6.8's GTK 3 theme does).
// Qt looks such palettes up by the widget's class, so the fields are given the line edit's
// under their own class name: Qt then resolves it against the parent's palette just as it
// does for a line edit.
void FollowLineEditPalette() {
  static bool Setting = false; // setting it tells every field again
  const char *const Ours = TEdit::staticMetaObject.className();
  const QPalette LineEdit = QApplication::palette("QLineEdit");
  if (Setting || QApplication::palette(Ours) == LineEdit)
    return;
  Setting = true;
  QApplication::setPalette(LineEdit, Ours);
  Setting = false;
}

// A line edit never shown, while any field lives. It hears of each change of the line
// edits' palette: Qt tells only line edits when their class's palette is set, and when
// the theme or the application's palette changes it drops every class's palette, tells
// every widget, and only then sets the line edit's again; so the fields follow once the
// change is through. And the style's measures of a line edit's frame and contents are
// asked of it: styles answer by the widget's class (Breeze: a 6-pixel frame for a line
// edit, 2 for any other widget, and no frame drawn in less).
class TLineEditModel : public QLineEdit {
protected:
  bool event(QEvent *Event) override {
    if (Event->type() == QEvent::ApplicationPaletteChange)
      QTimer::singleShot(0, this, [] { FollowLineEditPalette(); });
    return QLineEdit::event(Event);
  }
};
int Fields = 0;
TLineEditModel *LineEditModel = nullptr;

// Whether Style has line edits told of the mouse's coming and going. Styles that light up
// a line edit's frame under the mouse or on focus (Breeze: its focus ring) ask for it
// in their polish only of what is a QLineEdit; a line edit of their own asks it.
bool StyleHoversLineEdits(QStyle *Style) {
  static QPointer<QStyle> Asked;
  static bool Hovers = false;
  if (Asked != Style) {
    QLineEdit Probe; // never shown; polished as any line edit is
    if (Style != QApplication::style())
      Probe.setStyle(Style);
    Probe.ensurePolished();
    Asked = Style;
    Hovers = Probe.testAttribute(Qt::WA_Hover);
  }
  return Hovers;
}

} // namespace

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
  View.Update(font());
  if (Fields++ == 0)
    LineEditModel = new TLineEditModel;
  FollowLineEditPalette();
}

TEdit::~TEdit() {
  if (--Fields == 0) {
    delete LineEditModel;
    LineEditModel = nullptr;
  }
}

std::string TEdit::GetTextBytes() const {
  const QStringView Before = Control.Buffer().piece(0); // what lies before the gap
  return Encode(Before, Control.Buffer().piece(Before.size()));
}

// --- the control's changes ---------------------------------------------------------------

// Characters are copied for accessibility only when something listens: a removed word
// may be megabytes.
void TEdit::Inserted(qsizetype At, qsizetype Length) {
  TellReader([&] {
    QAccessibleTextInsertEvent Event(this, ReaderOffset(At), Control.mid(At, Length));
    QAccessible::updateAccessibility(&Event);
  });
  if (Offered)
    Offered->Edited(At, Length, 0);
  View.Edited(At, Length, true);
}

void TEdit::Removing(qsizetype At, qsizetype Length) {
  TellReader([&] {
    QAccessibleTextRemoveEvent Event(this, ReaderOffset(At), Control.mid(At, Length));
    QAccessible::updateAccessibility(&Event);
  });
  if (Offered)
    Offered->Edited(At, 0, Length);
  View.Edited(At, Length, false);
}

void TEdit::Replacing(const QString &Text) {
  TellReader([&] {
    QAccessibleTextUpdateEvent Event(this, 0, Control.text(), Text);
    Event.setCursorPosition(ReaderOffset(Text.size()));
    QAccessible::updateAccessibility(&Event);
  });
  if (Offered) // the text it names is about to go
    Offered->Keep();
  View.TextReplaced();
}

void TEdit::TextChanged() {
  View.Update(font());
  update();
  emit textChanged();
}

void TEdit::SelectionChanged() {
  View.Update(font());
  if (Control.Preedit().isEmpty()) {
    QStyleOptionFrame Option;
    initStyleOption(&Option);
    SetCursorVisible(hasSelectedText()
                         ? style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &Option, this)
                         : hasFocus());
  }
  update();
  emit selectionChanged();
  if (QAccessible::isActive()) {
    QAccessibleTextSelectionEvent Event(this, ReaderOffset(selectionStart()),
                                        ReaderOffset(selectionEnd()));
    Event.setCursorPosition(ReaderOffset(cursorPosition()));
    QAccessible::updateAccessibility(&Event);
  }
}

void TEdit::CursorMoved() {
  View.Update(font());
  update();
  updateMicroFocus();
  emit cursorPositionChanged();
  if (QAccessible::isActive() && !hasSelectedText()) {
    QAccessibleTextCursorEvent Event(this, ReaderOffset(cursorPosition()));
    QAccessible::updateAccessibility(&Event);
  }
}

void TEdit::PreeditChanged() {
  Relayout();
}

void TEdit::Finished() {
  updateMicroFocus();
}

void TEdit::CommitInputMethod() {
  QGuiApplication::inputMethod()->commit();
}

void TEdit::ResetInputMethod() {
  if (hasFocus() && qApp != nullptr)
    QGuiApplication::inputMethod()->reset();
}

void TEdit::PutOnClipboard(const QString &Text) {
  QGuiApplication::clipboard()->setText(Text);
}

void TEdit::PasteFromClipboard(QClipboard::Mode Mode) {
  PasteLine(Mode);
}

void TEdit::Relayout() {
  View.Invalidate();
  View.Update(font());
  update();
}

// --- editing -----------------------------------------------------------------------------------

void TEdit::setText(const QString &Text) {
  Control.setText(Text);
  if (isReadOnly()) // a result the program shows: heard at once, wherever the focus is
    Announce(this, Text);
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
  auto *Data = new TSelectionOffer(this, Control, Control.SelectionFrom(), Control.SelectionTo());
  Offered = Data; // the clipboard owns it, and deletes it when the offer ends
  Clipboard->setMimeData(Data, QClipboard::Selection);
}

void TEdit::PasteLine(QClipboard::Mode Mode) {
  if (!isReadOnly())
    Control.Paste(QGuiApplication::clipboard()->text(Mode));
}

void TEdit::setReadOnly(bool Value) {
  if (isReadOnly() == Value)
    return;
  Control.setReadOnly(Value);
  setAttribute(Qt::WA_MacShowFocusRect, !Value);
  setAttribute(Qt::WA_InputMethodEnabled, !Value);
  setCursor(Value ? Qt::ArrowCursor : Qt::IBeamCursor);
  UpdateCursorBlinking();
  update();
}

// --- geometry and painting ------------------------------------------------------------------

// Whom the style measures as this field: the line edit of the same style.
const QWidget *TEdit::Measured() const {
  if (LineEditModel != nullptr && LineEditModel->style() == style())
    return LineEditModel;
  return this;
}

void TEdit::initStyleOption(QStyleOptionFrame *Option) const {
  Option->initFrom(this);
  Option->rect = contentsRect();
  Option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, Option, Measured());
  Option->midLineWidth = 0;
  Option->state |= QStyle::State_Sunken;
  if (isReadOnly())
    Option->state |= QStyle::State_ReadOnly;
  Option->features = QStyleOptionFrame::None;
}

QRect TEdit::ContentsRect() const {
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  return style()->subElementRect(QStyle::SE_LineEditContents, &Option, Measured());
}

int TEdit::CursorWidth() const {
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  return style()->pixelMetric(QStyle::PM_TextCursorWidth, &Option);
}

qsizetype TEdit::cursorPositionAt(QPoint Point) const {
  return View.PositionAt(Point, ContentsRect());
}

QRect TEdit::CharacterRect(qsizetype At) const {
  return View.CharacterRect(At, ContentsRect());
}

qsizetype TEdit::CharacterAt(QPoint Point) const {
  if (!rect().contains(Point))
    return -1;
  const qsizetype At = View.CharacterAt(Point, ContentsRect());
  return At < length() ? At : -1;
}

QRect TEdit::CursorRect(qsizetype At) const {
  return View.CursorRect(At, ContentsRect(), CursorWidth());
}

void TEdit::paintEvent(QPaintEvent *) {
  QPainter Painter(this);
  QStyleOptionFrame Panel;
  initStyleOption(&Panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &Panel, &Painter, this);
  const QRect Contents = style()->subElementRect(QStyle::SE_LineEditContents, &Panel, Measured());
  Painter.setClipRect(Contents);
  // Qt's line edit scrolls as it paints, to where the cursor is then.
  View.ScrollToCursor(Contents);
  const bool ShowCursor =
      CursorVisible && !isReadOnly() && !Control.PreeditHidesCursor() && BlinkOn;
  View.Draw(Painter, palette(), Contents, ShowCursor,
            style()->pixelMetric(QStyle::PM_TextCursorWidth, &Panel));
}

// Qt's line edit's sizes: its font's line, at least 16 pixels, and a pixel above and below
// it; 17 "x" wide and the margins.
QSize TEdit::sizeHint() const {
  ensurePolished();
  const QFontMetrics Metrics(font());
  const int Height = std::max(Metrics.height(), 16) + 2;
  const int Width = Metrics.horizontalAdvance(u'x') * 17 + 2 * TLineView::HorizontalMargin;
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &Option, QSize(Width, Height), Measured());
}

// At least a line and its pixel above and below, and the widest glyph.
QSize TEdit::minimumSizeHint() const {
  ensurePolished();
  const QFontMetrics Metrics(font());
  const int Height = Metrics.height() + 2;
  const int Width = Metrics.maxWidth() + 2 * TLineView::HorizontalMargin;
  QStyleOptionFrame Option;
  initStyleOption(&Option);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &Option, QSize(Width, Height), Measured());
}

// --- the cursor's blink ---------------------------------------------------------------------

void TEdit::UpdateCursorBlinking() {
  Blink.stop();
  if (hasFocus() && !isReadOnly()) {
    const int FlashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (FlashTime >= 2)
      Blink.start(FlashTime / 2, this);
  }
  BlinkOn = true;
  update(CursorRect(cursorPosition()));
}

void TEdit::SetCursorVisible(bool Visible) {
  if (CursorVisible == Visible)
    return;
  CursorVisible = Visible;
  update(CursorRect(cursorPosition()));
}

void TEdit::timerEvent(QTimerEvent *Event) {
  if (Event->timerId() == Blink.timerId()) {
    BlinkOn = !BlinkOn;
    update(CursorRect(cursorPosition()));
  } else if (Event->timerId() == TripleClick.timerId()) {
    TripleClick.stop();
  } else if (Event->timerId() == AutoScroll.timerId()) {
    // Selecting with the mouse held past an edge: one character a step that way.
    const bool Forward = (AutoScrollStep > 0) != Control.IsRightToLeft();
    Control.CursorForward(true, Forward ? 1 : -1);
  } else {
    QWidget::timerEvent(Event);
  }
}

// --- keys and input methods ------------------------------------------------------------------

bool TEdit::event(QEvent *Event) {
  bool Handled = true;
  CallEventHandler(this, [&] { Handled = HandleEvent(Event); });
  return Handled;
}

bool TEdit::HandleEvent(QEvent *Event) {
  switch (Event->type()) {
  case QEvent::ShortcutOverride: {
    // The keys the field uses itself are not shortcuts of the window.
    auto *Key = static_cast<QKeyEvent *>(Event);
    if (Control.WantsKey(*Key))
      Key->accept();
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
    if (!Control.Preedit().isEmpty())
      return true;
    break;
  case QEvent::Polish:
    // What the style asks of line edits, it asks of this one.
    setAttribute(Qt::WA_Hover, StyleHoversLineEdits(style()));
    break;
  default:
    break;
  }
  return QWidget::event(Event);
}

void TEdit::keyPressEvent(QKeyEvent *Event) {
  switch (Control.ProcessKey(*Event)) {
  case TLineControl::TKeyResult::Ignored:
    Event->ignore();
    return;
  case TLineControl::TKeyResult::Handled:
    OfferSelection();
    break;
  case TLineControl::TKeyResult::Typed:
    break;
  }
  Event->accept();
  UpdateCursorBlinking();
}

void TEdit::inputMethodEvent(QInputMethodEvent *Event) {
  if (isReadOnly())
    Event->ignore();
  else
    Control.ProcessInputMethod(*Event);
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery Query) const {
  return inputMethodQuery(Query, QVariant());
}

// What Qt's line edit answers, with text and positions within the stretch around the
// cursor (the whole text where it is short), so that no query costs what the text's
// length does. Argument, a point in the field, asks about the position under it.
QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery Query, const QVariant &Argument) const {
  const qsizetype Cursor = cursorPosition();
  const QPointF Point = Argument.toPointF();
  const qsizetype At = Point.isNull() ? Cursor : cursorPositionAt(Point.toPoint());
  switch (Query) {
  case Qt::ImEnabled:
    return isEnabled() && !isReadOnly();
  case Qt::ImReadOnly:
    return isReadOnly();
  // Where the next paint draws them: the input method is told before that paint.
  case Qt::ImCursorRectangle:
    return View.CursorRect(Cursor, ContentsRect(), CursorWidth(), true);
  case Qt::ImAnchorRectangle:
    return View.CursorRect(Control.Anchor(), ContentsRect(), CursorWidth(), true);
  case Qt::ImFont:
    return font();
  case Qt::ImAbsolutePosition:
    return int(std::min<qsizetype>(At, INT_MAX));
  case Qt::ImMaximumTextLength:
    return {}; // no limit
  case Qt::ImSurroundingText:
  case Qt::ImCurrentSelection:
  case Qt::ImCursorPosition:
  case Qt::ImAnchorPosition:
  case Qt::ImTextBeforeCursor:
  case Qt::ImTextAfterCursor: {
    // Positions are within the stretch shown.
    const auto [From, To] = Control.StretchAround(Cursor, Cursor, SurroundingReach);
    const qsizetype Here = std::clamp(At, From, To);
    switch (Query) {
    case Qt::ImSurroundingText:
      return mid(From, To - From);
    case Qt::ImCurrentSelection: {
      if (!hasSelectedText())
        return QString();
      const qsizetype Start = std::clamp(Control.SelectionFrom(), From, To);
      return mid(Start, std::clamp(Control.SelectionTo(), From, To) - Start);
    }
    case Qt::ImCursorPosition:
      return int(Here - From);
    case Qt::ImAnchorPosition:
      return int(std::clamp(Control.Anchor(), From, To) - From);
    case Qt::ImTextBeforeCursor:
      return mid(From, Here - From);
    default:
      return mid(Here, To - Here);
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
  if (!Mark && Event->button() == Qt::LeftButton && View.InSelection(At, ContentsRect()))
    DragStart.start(QApplication::startDragTime(), this); // a drag of the selection, perhaps
  else
    Control.MoveCursor(cursorPositionAt(At), Mark);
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
    Control.MoveCursor(Below != (layoutDirection() == Qt::RightToLeft) ? length() : 0, true);
    return;
  }
  Control.MoveCursor(cursorPositionAt(At), true);
  // Past an edge, the selection goes on growing that way while the button is held.
  const QRect Line = View.LineRect(ContentsRect());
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
    Control.MoveCursor(cursorPositionAt(MousePressAt), false);
    return;
  }
  if (QGuiApplication::clipboard()->supportsSelection()) {
    if (Event->button() == Qt::LeftButton) {
      OfferSelection();
    } else if (!isReadOnly() && Event->button() == Qt::MiddleButton) {
      deselect();
      PasteLine(QClipboard::Selection);
    }
  }
}

void TEdit::mouseDoubleClickEvent(QMouseEvent *Event) {
  if (Event->button() != Qt::LeftButton)
    return;
  Control.CommitPreedit();
  Control.SelectWordAt(cursorPositionAt(Event->position().toPoint()));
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
  if ((!hasSelectedText() && Control.Preedit().isEmpty()) ||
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
  const auto Add = [this, Menu](const char *Label, QKeySequence::StandardKey Key, const char *Icon,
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
    QObject::connect(Action, &QAction::triggered, this,
                     [this, Slot] { CallEventHandler(this, Slot); });
    return Action;
  };
  const bool Selected = hasSelectedText();
  const bool ReadOnly = isReadOnly();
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
    Add("Delete", QKeySequence::UnknownKey, "edit-delete", Selected,
        [this] { Control.DeleteSelection(); });
  }
  Menu->addSeparator();
  Add("Select All", QKeySequence::SelectAll, "edit-select-all",
      length() > 0 && !(Control.SelectionFrom() == 0 && Control.SelectionTo() == length()),
      [this] { selectAll(); });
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
  DraggedFrom = Control.SelectionFrom();
  DraggedTo = Control.SelectionTo();
  const Qt::DropAction Action = Drag->exec(Qt::CopyAction | Qt::MoveAction);
  const bool Here = Drag->target() == this;
  DraggedFrom = DraggedTo = 0;
  // Moved to another place: taken out here. (Dropped within this field, the drop moved it.)
  if (Action == Qt::MoveAction && !isReadOnly() && !Here)
    Control.RemoveSelection();
}

void TEdit::dragEnterEvent(QDragEnterEvent *Event) {
  dragMoveEvent(Event);
}

void TEdit::dragMoveEvent(QDragMoveEvent *Event) {
  if (isReadOnly() || !Event->mimeData()->hasFormat(QStringLiteral("text/plain")))
    return;
  Event->acceptProposedAction();
  // The cursor shows where the text will land.
  Control.MoveCursor(cursorPositionAt(Event->position().toPoint()), false);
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
  if (Dropped.isNull() || isReadOnly()) {
    Event->ignore();
    update();
    return;
  }
  const qsizetype At = cursorPositionAt(Event->position().toPoint());
  if (Event->source() == this && DraggedFrom < DraggedTo) {
    // Text dragged within this field moves, whatever action the platform proposes: a
    // slip of the mouse never doubles it.
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
    CursorVisible = hasFocus();
    Control.MoveText(DraggedFrom, DraggedTo - DraggedFrom, At);
    return;
  }
  // As Qt's line edit drops: at the mouse; but only the dropped text's first line.
  const QString Line = FirstLine(Dropped);
  Control.MoveCursor(At, false);
  CursorVisible = hasFocus();
  Event->acceptProposedAction();
  insert(Line);
}

// --- everything else ---------------------------------------------------------------------------

void TEdit::changeEvent(QEvent *Event) {
  switch (Event->type()) {
  case QEvent::StyleChange:
    setAttribute(Qt::WA_Hover, StyleHoversLineEdits(style()));
    Relayout();
    break;
  case QEvent::FontChange:
  case QEvent::LayoutDirectionChange:
    Relayout();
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
  Relayout();
  QWidget::resizeEvent(Event);
}

} // namespace platform
