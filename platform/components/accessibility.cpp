#include "platform/components/accessibility.h"

#include "platform/components/edit.h"
#include "platform/components/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStyle>
#include <QStyleOptionFrame>

namespace platform {
namespace {

// Qt (6.4.2) takes a plain top-level widget for an unnamed grouping (a "filler" to
// AT-SPI), which a screen reader does not present as a window. A form is the window the
// user works in.
class TFormAccessible : public QAccessibleWidget {
public:
  explicit TFormAccessible(TForm *Form) : QAccessibleWidget(Form, QAccessible::Window) {}
};

// A single-line field as a screen reader reads it: its text, selection and cursor, each
// read from the field at the cost of what is asked, and the places of characters as the
// field shows them. Edits go through the field as a person's would: one line kept of
// what is inserted, and each edit a step of undo. A read-only field is only read-only
// and offers no editing.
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
    return State;
  }

  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Value)
      return Edit()->text();
    return QAccessibleWidget::text(Kind);
  }
  void setText(QAccessible::Text Kind, const QString &Value) override {
    if (Kind != QAccessible::Value)
      QAccessibleWidget::setText(Kind, Value);
    else if (!Edit()->isReadOnly())
      replaceText(0, characterCount(), Value);
  }

  QString text(int Start, int End) const override {
    if (Start < 0 || End > characterCount() || Start > End)
      return {};
    return Edit()->mid(Start, End - Start);
  }
  int characterCount() const override { return int(Edit()->length()); }
  int cursorPosition() const override { return int(Edit()->cursorPosition()); }
  void setCursorPosition(int Position) override { Edit()->setCursorPosition(Position); }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void selection(int Index, int *Start, int *End) const override {
    *Start = *End = 0;
    if (Index == 0 && Edit()->hasSelectedText()) {
      *Start = int(Edit()->selectionStart());
      *End = int(Edit()->selectionEnd());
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
    const QRect Rect = Edit()->CharacterRect(Offset);
    return Rect.isNull() ? Rect : Rect.translated(Edit()->mapToGlobal(QPoint(0, 0)));
  }
  int offsetAtPoint(const QPoint &Point) const override {
    return int(Edit()->CharacterAt(Edit()->mapFromGlobal(Point)));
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
    if (Edit()->isReadOnly() || Start < 0 || End > characterCount() || Start > End)
      return;
    Edit()->setSelection(Start, End - Start);
    Edit()->insert(FirstLine(Text));
  }

private:
  TEdit *Edit() const { return static_cast<TEdit *>(widget()); }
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
