#include "platform/components/accessibility.h"

#include "platform/components/forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStyle>
#include <QStyleOptionFrame>

namespace platform {
namespace {

// Qt takes a plain top-level widget for an unnamed grouping (a "filler" to AT-SPI), which
// a screen reader does not present as a window. A form is the window the user works in.
class TFormAccessible : public QAccessibleWidget {
public:
  explicit TFormAccessible(TForm *Form) : QAccessibleWidget(Form, QAccessible::Window) {}
};

// A single-line field as a screen reader reads it: what it shows, its selection and
// cursor. Qt's own interface calls a read-only field editable as well as read-only and
// lets any client of the accessibility bus rewrite its text; here a read-only field is
// only read-only and offers no editing.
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
    State.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
    return State;
  }

  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Value)
      return Shown();
    return QAccessibleWidget::text(Kind);
  }
  void setText(QAccessible::Text Kind, const QString &Value) override {
    if (Kind != QAccessible::Value)
      QAccessibleWidget::setText(Kind, Value);
    else if (!Edit()->isReadOnly())
      Edit()->setText(Value);
  }

  // Text: what the field shows (a password field's mask characters, not its text).
  QString text(int Start, int End) const override {
    const QString Text = Shown();
    if (Start < 0 || End > Text.size() || Start > End)
      return {};
    return Text.mid(Start, End - Start);
  }
  int characterCount() const override { return int(Shown().size()); }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int Position) override { Edit()->setCursorPosition(Position); }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void selection(int Index, int *Start, int *End) const override {
    *Start = *End = 0;
    if (Index == 0 && Edit()->hasSelectedText()) {
      *Start = Edit()->selectionStart();
      *End = Edit()->selectionEnd();
    }
  }
  void addSelection(int Start, int End) override { setSelection(0, Start, End); }
  void removeSelection(int Index) override {
    if (Index == 0)
      Edit()->deselect();
  }
  void setSelection(int Index, int Start, int End) override {
    if (Index == 0)
      Edit()->setSelection(Start, End - Start);
  }
  QRect characterRect(int Offset) const override {
    const QString Text = Shown();
    if (Offset < 0 || Offset >= Text.size())
      return {};
    QStyleOptionFrame Frame;
    Frame.initFrom(Edit());
    Frame.lineWidth = Edit()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QRect Area = Edit()
                           ->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &Frame, Edit())
                           .marginsRemoved(Edit()->textMargins());
    // QLineEdit keeps 2 pixels between the text area's edge and the text, and centres
    // the line vertically. Like Qt's own, this ignores a long text's scrolling.
    const QFontMetrics Metrics = Edit()->fontMetrics();
    const QRect Character(Area.left() + 2 + Metrics.horizontalAdvance(Text.left(Offset)),
                          Area.top() + (Area.height() - Metrics.height() + 1) / 2,
                          Metrics.horizontalAdvance(Text.at(Offset)), Metrics.height());
    return Character.translated(Edit()->mapToGlobal(QPoint(0, 0)));
  }
  int offsetAtPoint(const QPoint &Point) const override {
    const QPoint Local = Edit()->mapFromGlobal(Point);
    return Edit()->rect().contains(Local) ? Edit()->cursorPositionAt(Local) : -1;
  }
  void scrollToSubstring(int, int End) override { Edit()->setCursorPosition(End); }
  QString attributes(int Offset, int *Start, int *End) const override {
    *Start = *End = Offset;
    return {};
  }

  // EditableText, offered only while the field is not read-only.
  void deleteText(int Start, int End) override { replaceText(Start, End, {}); }
  void insertText(int Offset, const QString &Text) override { replaceText(Offset, Offset, Text); }
  void replaceText(int Start, int End, const QString &Text) override {
    QString Value = Edit()->text();
    if (Edit()->isReadOnly() || Start < 0 || End > Value.size() || Start > End)
      return;
    Value.replace(Start, End - Start, Text);
    Edit()->setText(Value);
    Edit()->setCursorPosition(int(Start + Text.size()));
  }

private:
  TEdit *Edit() const { return static_cast<TEdit *>(widget()); }
  QString Shown() const { return Edit()->displayText(); }
};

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
}

} // namespace platform
