#include "platform/components/edit.h"

#include "platform/components/object.h"
#include "platform/desktop/announcement.h"
#include "platform/desktop/selectionreader.h"
#include "platform/lineedit/selectionoffer.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFocusFrame>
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
#include <QStylePainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <new>

namespace platform {
namespace {

// Milliseconds between steps while the mouse selects past an edge.
constexpr int AutoScrollInterval = 50;
// How long keys typed right after a paste wait for its text, so as to land after it. Any
// owner on the same desktop answers a line within a few milliseconds; a key's echo held
// longer than this starts to feel slow, and past it the keys land at once.
constexpr std::chrono::milliseconds PasteHoldTime{150};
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

// Hears each change of the palettes Qt keeps: Qt tells the application object of every
// one, a class's too, but tells only line edits when the line edits' palette is set; and
// when the theme or the application's palette changes it drops every class's palette,
// tells every widget, and only then sets the line edits' again. So the fields follow
// once the change is through.
class TPaletteListener : public QObject {
public:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (Event->type() == QEvent::ApplicationPaletteChange && Watched == qApp && !Pending) {
      Pending = true;
      QTimer::singleShot(0, this, [this] {
        Pending = false;
        FollowLineEditPalette();
      });
    }
    return false;
  }

private:
  bool Pending = false;
};
int Fields = 0;
TPaletteListener *PaletteListener = nullptr;

// A line edit never shown, made the first time a field is measured under a style that
// singles out line edits, and kept while any field lives: the style's measures of a line
// edit's frame and contents are asked of it, since such a style answers by the widget's
// class (Breeze: a 6-pixel frame for a line edit, 2 for any other widget, and no frame
// drawn in less). Under Qt's own styles none is made: its construction lays out a line
// in the application's font, which no field may show.
QLineEdit *LineEditModel = nullptr;

// Whether Style has line edits told of the mouse's coming and going. Styles that light up
// a line edit's frame under the mouse or on focus (Breeze: its focus ring) ask for it
// in their polish only of what is a QLineEdit; a line edit of their own asks it.
bool StyleHoversLineEdits(QStyle *Style) {
  if (!StyleSinglesOutLineEdits(*Style))
    return false;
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

// A style whose focus frames lie above the widget they ring draws them itself, as widgets
// of their own around the widget focused; Breeze does so for a line edit focused from the
// keyboard, and by its class, so for nothing else. A field focused so has the same frame: a
// focus frame whose target is a line edit never shown, laid where the field is, for the
// style to draw what it draws around a line edit.
class TFocusRing : public QFocusFrame {
public:
  explicit TFocusRing(QWidget *Field) : QFocusFrame(Field), Field(Field) {
    Target->setVisible(false);
    setWidget(Target); // which moves it above the field, into the window as a rule
    Field->installEventFilter(this);
    Follow();
  }

protected:
  bool eventFilter(QObject *Object, QEvent *Event) override {
    const bool Handled = QFocusFrame::eventFilter(Object, Event);
    if (Event->type() == QEvent::Move || Event->type() == QEvent::Resize)
      Follow();
    return Handled;
  }
  // As a focus frame paints, but unclipped by its target, which is never shown.
  void paintEvent(QPaintEvent *) override {
    QStylePainter Painter(this);
    QStyleOption Option;
    initStyleOption(&Option);
    Painter.drawControl(QStyle::CE_FocusFrame, Option);
  }

private:
  void Follow() {
    const int Across = style()->pixelMetric(QStyle::PM_FocusFrameHMargin),
              Down = style()->pixelMetric(QStyle::PM_FocusFrameVMargin);
    Target->setGeometry(Across, Down, Field->width(), Field->height());
    setGeometry(QRect(Field->mapTo(parentWidget(), QPoint()), Field->size())
                    .adjusted(-Across, -Down, Across, Down));
    // And the mask the style gives a focus frame of that size, as a focus frame takes it.
    QStyleOption Option;
    initStyleOption(&Option);
    QStyleHintReturnMask Mask;
    if (style()->styleHint(QStyle::SH_FocusFrame_Mask, &Option, this, &Mask))
      setMask(Mask.region);
  }

  QWidget *const Field; // which deletes the frame before it goes
  QLineEdit *const Target = new QLineEdit(this);
};

// The selection's anchor as an input method is told it, as Qt's line edit tells it: the
// end the cursor is not at, its start with the cursor inside (where undo can leave it).
qsizetype ToldAnchor(const TLineControl &Control) {
  if (!Control.hasSelectedText())
    return Control.cursorPosition();
  return Control.cursorPosition() == Control.SelectionFrom() ? Control.SelectionTo()
                                                             : Control.SelectionFrom();
}

} // namespace

// Qt's Fusion and Windows styles measure, polish and draw a line edit as they do any
// widget (EditLooks.QtsOwnStylesAskOfALineEditWhatOfAnyWidget checks it of the Qt the
// tests run on). Anything else may go by the class: a plug-in's style, a program's own.
bool StyleSinglesOutLineEdits(const QStyle &Style) {
  const char *const Class = Style.metaObject()->className();
  return qstrcmp(Class, "QFusionStyle") != 0 && qstrcmp(Class, "QWindowsStyle") != 0;
}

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
  if (Fields++ == 0) {
    PaletteListener = new TPaletteListener;
    QCoreApplication::instance()->installEventFilter(PaletteListener);
  }
  FollowLineEditPalette();
}

TEdit::~TEdit() {
  delete FocusRing;
  if (--Fields == 0) {
    delete LineEditModel;
    LineEditModel = nullptr;
    delete PaletteListener;
    PaletteListener = nullptr;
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
  if (isReadOnly())
    return;
  // A paste asked for while another still comes follows it.
  if (Pasting) {
    QueuedPastes.push_back(Mode);
    return;
  }
  auto *Read = new QObject(this);
  Pasting = Read;
  PasteHold.start(int(PasteHoldTime.count()), this);
  ReadSelection(Mode, Read,
                [this, Read](TSelectionText Text) { PasteArrived(Read, std::move(Text)); });
}

void TEdit::PasteArrived(const QObject *From, TSelectionText Read) {
  if (From != Pasting)
    return;
  Pasting->deleteLater();
  Pasting = nullptr;
  PasteHold.stop();
  // A text that cannot be read leaves the field as it was, as an empty clipboard does; one
  // that found no memory is reported as every edit without memory is.
  CallEventHandler(this, [&] {
    if (Read.End == TSelectionText::TEnd::OutOfMemory)
      throw std::bad_alloc();
    if (Read.End == TSelectionText::TEnd::Text)
      Control.Paste(std::move(Read.Text));
  });
  if (!QueuedPastes.empty()) {
    const QClipboard::Mode Next = QueuedPastes.front();
    QueuedPastes.pop_front();
    PasteLine(Next); // what was held waits for it in turn
  }
  ReleaseHeld();
}

void TEdit::ReleaseHeld() {
  // A held Ctrl+V starts a paste of its own, which holds what follows it again.
  while (!Held.empty() && !PasteHold.isActive()) {
    const std::unique_ptr<QEvent> Next = std::move(Held.front());
    Held.pop_front();
    QCoreApplication::sendEvent(this, Next.get()); // as it came, ignored keys to the parent
  }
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

// Whom the style measures as this field: a line edit of the same style, where the style
// may answer a line edit otherwise.
const QWidget *TEdit::Measured() const {
  QStyle *const Style = style();
  if (Style != QApplication::style() || !StyleSinglesOutLineEdits(*Style))
    return this;
  if (LineEditModel == nullptr)
    LineEditModel = new QLineEdit;
  if (LineEditModel->style() != Style)
    return this;
  return LineEditModel;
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
  } else if (Event->timerId() == PasteHold.timerId()) {
    PasteHold.stop();
    ReleaseHeld(); // the paste, if it comes, goes in at the cursor then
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
  case QEvent::KeyPress:
  case QEvent::InputMethod:
    // Typed while a paste's text is awaited: it lands after the text.
    if (PasteHold.isActive()) {
      Held.emplace_back(Event->clone());
      Event->accept();
      return true;
    }
    break;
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
    return View.CursorRect(ToldAnchor(Control), ContentsRect(), CursorWidth(), true);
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
      return int(std::clamp(ToldAnchor(Control), From, To) - From);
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

int TEdit::InPreedit(QPoint Point) const {
  const QString &Preedit = Control.Preedit();
  if (Preedit.isEmpty())
    return -1;
  const qsizetype Offset = View.PreeditOffsetAt(Point, ContentsRect());
  return Offset >= 0 && Offset <= Preedit.size() ? int(Offset) : -1;
}

// As in Qt's line edit: a press or release of any button on the text being composed is
// the input method's. A release tells it where in that text (it may move its cursor there,
// or commit); neither does anything else, and the composition stays.
bool TEdit::GiveToInputMethod(const QMouseEvent &Event) {
  const int At = InPreedit(Event.position().toPoint());
  if (At < 0)
    return false;
  if (Event.type() == QEvent::MouseButtonRelease)
    QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, At);
  return true;
}

// Each point's position as laid out with the composition, found before the input method
// commits (what it commits may differ from what it showed, or be nothing), is mapped into
// the text after: a position after the composition moves with the text committed; one on
// it falls within that text, at the composition's start when nothing was committed. (Qt's
// line edit maps a double click so; elsewhere it keeps the laid-out position, which lies
// past the text by the composition's length when nothing is committed.)
std::pair<qsizetype, qsizetype> TEdit::CommitPreeditAt(QPoint First, QPoint Second) {
  if (Control.Preedit().isEmpty())
    return {cursorPositionAt(First), cursorPositionAt(Second)};
  const qsizetype Start = cursorPosition(), Composed = Control.Preedit().size(), Was = length();
  const auto Found = [&](QPoint Point) {
    return std::pair(View.PreeditOffsetAt(Point, ContentsRect()), cursorPositionAt(Point));
  };
  const auto [FirstOffset, FirstAt] = Found(First);
  const auto [SecondOffset, SecondAt] = Found(Second);
  Control.CommitPreedit();
  const qsizetype Committed = length() - Was;
  const auto Mapped = [&](qsizetype Offset, qsizetype At) {
    if (Offset < 0)
      return At;
    return Offset > Composed ? At + Committed
                             : Start + std::min(Offset, std::max<qsizetype>(Committed, 0));
  };
  return {Mapped(FirstOffset, FirstAt), Mapped(SecondOffset, SecondAt)};
}

void TEdit::mousePressEvent(QMouseEvent *Event) {
  const QPoint At = Event->position().toPoint();
  MousePressAt = At;
  if (GiveToInputMethod(*Event) || Event->button() == Qt::RightButton)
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
    Control.MoveCursor(CommitPreeditAt(At, At).first, Mark);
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
    Control.CommitPreedit(); // first: what it commits counts in the length
    Control.MoveCursor(Below != (layoutDirection() == Qt::RightToLeft) ? length() : 0, true);
    return;
  }
  if (!Control.Preedit().isEmpty()) {
    // Pressed on the composition (which kept it): once the mouse is over another position,
    // the composition ends and the text from the press to here is selected, as in Qt's
    // line edit.
    if (View.PreeditOffsetAt(MousePressAt, ContentsRect()) !=
        View.PreeditOffsetAt(At, ContentsRect())) {
      const auto [From, To] = CommitPreeditAt(MousePressAt, At);
      Control.setSelection(From, To - From);
    }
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
  if (GiveToInputMethod(*Event)) {
    DragStart.stop();
    return;
  }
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

// A double click ends the composition, as in Qt's line edit; on it, the word is selected
// in what the input method committed, and none when it committed nothing.
void TEdit::mouseDoubleClickEvent(QMouseEvent *Event) {
  if (Event->button() != Qt::LeftButton)
    return;
  const QPoint At = Event->position().toPoint();
  const bool OnPreedit = InPreedit(At) >= 0;
  const qsizetype Was = length();
  const qsizetype Position = CommitPreeditAt(At, At).first;
  if (!OnPreedit || length() != Was)
    Control.SelectWordAt(Position);
  TripleClick.start(QApplication::doubleClickInterval(), this);
  TripleClickAt = At;
}

// --- focus -----------------------------------------------------------------------------------

void TEdit::focusInEvent(QFocusEvent *Event) {
  const Qt::FocusReason Reason = Event->reason();
  const bool FromKeyboard = Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason ||
                            Reason == Qt::ShortcutFocusReason;
  // Tabbing into a field selects its text, so typing replaces it.
  if (FromKeyboard && !hasSelectedText())
    selectAll();
  if (FromKeyboard && FocusRing == nullptr && parentWidget() != nullptr &&
      style()->styleHint(QStyle::SH_FocusFrame_AboveWidget, nullptr, this))
    FocusRing = new TFocusRing(this);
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
  delete FocusRing; // as the style's own frame goes, whatever took the focus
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
    Add("&Paste", QKeySequence::Paste, "edit-paste", SelectionHasOwner(QClipboard::Clipboard),
        [this] { PasteLine(); });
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
  ExpectDrops();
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
  if (isReadOnly()) {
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
  // From another program, the text was read before the drop came (ExpectDrops), where the
  // platform lets it be, or is read now without stopping the window (ReadDropped): the drop
  // is then taken at once, and its text goes in at its place when it comes. From within the
  // program, Qt has it.
  std::optional<TSelectionText> Read;
  if (Event->source() == nullptr)
    Read = TakeDropped();
  if (!Read && Event->source() == nullptr) {
    struct TWait {
      bool Inside = true;
      std::optional<TSelectionText> AtOnce;
    };
    const auto Wait = std::make_shared<TWait>();
    auto *Context = new QObject(this);
    ReadDropped(*Event->mimeData(), Context, [this, Context, At, Wait](TSelectionText Text) {
      if (Wait->Inside) {
        Wait->AtOnce = std::move(Text);
        return;
      }
      Context->deleteLater();
      // A text that cannot be read leaves the field as it was, as a refused drop does.
      CallEventHandler(this, [&] {
        if (Text.End == TSelectionText::TEnd::OutOfMemory)
          throw std::bad_alloc();
        if (Text.End == TSelectionText::TEnd::Text && !isReadOnly()) {
          Control.MoveCursor(std::min(At, length()), false);
          insert(FirstLine(Text.Text));
        }
      });
    });
    Wait->Inside = false;
    if (!Wait->AtOnce) {
      Control.MoveCursor(At, false);
      CursorVisible = hasFocus();
      Event->acceptProposedAction();
      return;
    }
    delete Context;
    Read = std::move(Wait->AtOnce);
  }
  const QString Dropped = !Read                                     ? Event->mimeData()->text()
                          : Read->End == TSelectionText::TEnd::Text ? std::move(Read->Text)
                                                                    : QString();
  if (Dropped.isNull()) {
    Event->ignore();
    update();
    if (Read && Read->End == TSelectionText::TEnd::OutOfMemory)
      throw std::bad_alloc();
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
