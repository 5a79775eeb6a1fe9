/*
 * Builds a form's controls from the XML of a .ui definition and ties them to the form object.
 * Parsing makes one forward pass, creating controls and setting properties as their elements come,
 * then fields, click handlers and the first focus are bound from the finished list of controls.
 * The form's own font and colour must be in force before its first control exists, so they are
 * applied at that moment and again at the end if more arrived later. A mismatch between definition
 * and class throws EFormError, which leaves the form with whatever was already set.
 */
#include "platform/components/formreader.h"

#include "platform/components/button.h"
#include "platform/components/edit.h"
#include "platform/components/form.h"
#include "platform/components/object.h"

#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QXmlStreamReader>

#include <utility>
#include <vector>

namespace platform {
namespace {

// The control classes a definition may name.
QWidget *CreateControl(QStringView ClassName, QWidget *Parent) {
  // The form is the parent and so owns the control from here on; a read that fails later needs no
  // clean-up of its own.
  if (ClassName == u"TButton")
    return new TButton(Parent);
  if (ClassName == u"TEdit")
    return new TEdit(Parent);
  return nullptr;
}

// Elements of a .ui file that Qt Designer writes and that do not shape the form.
bool IsDesignerMetadata(QStringView Name) {
  // Read asks this only for elements directly under the ui element and skips them with all they
  // contain. Connections are among them, so a click handler is bound through the OnClick property
  // instead.
  for (const char16_t *Known :
       {u"class", u"customwidgets", u"resources", u"connections", u"author", u"comment",
        u"exportmacro", u"layoutdefault", u"layoutfunction", u"pixmapfunction"})
    if (Name == Known)
      return true;
  return false;
}

// Reads one definition into one form and is then done. Each method that reads an element must
// leave the parser at that element's end, because its caller's loop takes the next end tag it
// meets for the end of its own element.
class TFormReader {
public:
  TFormReader(TForm &Form, QIODevice &Definition, QString Source)
      : Form(Form), Xml(&Definition), Source(std::move(Source)) {}

  void Read() {
    if (!Xml.readNextStartElement() || Xml.name() != u"ui")
      Fail(QStringLiteral("not a form definition (no <ui> element)"));
    bool SawForm = false;
    while (Xml.readNextStartElement()) {
      // A second top-level widget fails this test and ends in the error for unexpected elements.
      if (Xml.name() == u"widget" && !SawForm) {
        ReadRoot();
        SawForm = true;
      } else if (Xml.name() == u"tabstops") {
        // The names are looked up among the controls made so far, so the tab order has to follow
        // the form's widget.
        ReadTabStops();
      } else if (IsDesignerMetadata(Xml.name())) {
        Xml.skipCurrentElement();
      } else {
        Fail(QStringLiteral("unexpected <%1>").arg(Xml.name()));
      }
    }
    // The loops end in the same way at an end tag and at broken XML, so only this check tells them
    // apart. It comes before the SawForm test so that a broken definition is reported as such.
    if (Xml.hasError())
      Fail(Xml.errorString());
    if (!SawForm)
      Fail(QStringLiteral("no form in the definition"));
    // From here on a failure concerns the definition as a whole, and messages leave out the line
    // number.
    Parsed = true;
    if (!FormPropertiesApplied) // none read yet, or one read after the controls
      ApplyFormProperties();
    BindFields();
    BindEvents();
    FocusFirstControl();
  }

private:
  // Names the definition, and the line while it is being read.
  [[noreturn]] void Fail(const QString &Message) const {
    const QString Where =
        Parsed ? Source : QStringLiteral("%1, line %2").arg(Source).arg(Xml.lineNumber());
    throw EFormError(QStringLiteral("%1: %2").arg(Where, Message).toStdString());
  }

  QStringView Attribute(const char *Name) const {
    // A missing attribute reads as empty, which is how ReadControl notices a control without a
    // name.
    return Xml.attributes().value(QLatin1String(Name));
  }

  // The meta-object is that of the most derived class declaring Q_OBJECT, so this is the concrete
  // form's name even though Form is a TForm reference.
  QString ClassName() const { return QString::fromLatin1(Form.metaObject()->className()); }

  void ReadRoot() {
    const QString Class = Attribute("class").toString();
    if (Class != ClassName())
      Fail(QStringLiteral("the definition is of a %1, not a %2").arg(Class, ClassName()));
    Form.setObjectName(Attribute("name").toString());
    ReadWidgetBody(Form);
  }

  // Reads the properties and child controls of the <widget> just entered.
  void ReadWidgetBody(QWidget &Widget) {
    while (Xml.readNextStartElement()) {
      if (Xml.name() == u"property") {
        ReadProperty(Widget);
      } else if (Xml.name() == u"widget" && &Widget == &Form) {
        // Only the form may hold controls, so the recursion through ReadControl goes one level
        // deep and every control is a direct child of the form.
        ReadControl();
      } else if (Xml.name() == u"widget") {
        Fail(QStringLiteral("%1 cannot hold controls").arg(Widget.objectName()));
      } else {
        Fail(QStringLiteral("unexpected <%1> in %2").arg(Xml.name(), Widget.objectName()));
      }
    }
  }

  void ReadControl() {
    const QString Class = Attribute("class").toString();
    const QString Name = Attribute("name").toString();
    if (Name.isEmpty())
      Fail(QStringLiteral("a %1 without a name").arg(Class));
    // FindControl returns the first match, so with two controls of one name the second could never
    // be bound or placed in the tab order.
    for (const QWidget *Control : Controls)
      if (Control->objectName() == Name)
        Fail(QStringLiteral("two controls named %1").arg(Name));
    // The form's font, colour and scale are in force before its first control is made,
    // which then lays out once, in the font it shows.
    if (Controls.empty() && !FormPropertiesApplied)
      ApplyFormProperties();
    QWidget *Control = CreateControl(Class, &Form);
    if (Control == nullptr)
      Fail(QStringLiteral("%1 is of the unknown control class %2").arg(Name, Class));
    // The name is set before the body is read because error messages about the control's
    // properties quote it.
    Control->setObjectName(Name);
    Controls.push_back(Control);
    ReadWidgetBody(*Control);
  }

  // A property takes one of three ways: stdset="0" stores it under its name, the form's geometry
  // goes to the window frame, and the rest must be a declared property that accepts the value. For
  // example, text on a TEdit ends in its setText.
  void ReadProperty(QWidget &Target) {
    const QString Name = Attribute("name").toString();
    const bool Dynamic = Attribute("stdset") == u"0";
    const QString Where = Target.objectName() + u'.' + Name;
    const QVariant Value = ReadValue(Target, Where);

    if (&Target == &Form)
      FormPropertiesApplied = false; // applied again if it came after the first control
    if (Dynamic) {
      // Values a .ui cannot say directly; the reader interprets the form's that it knows
      // before the first control and once everything is read, and the rest travel unused.
      if (&Target == &Form)
        CheckFormProperty(Name, Value, Where);
      // A name the class does not declare becomes a dynamic property. A control's OnClick is kept
      // this way until BindEvents reads it back.
      Target.setProperty(Name.toLatin1().constData(), Value);
    } else if (&Target == &Form && Name == u"geometry") {
      // A form's geometry is its frame, as the window was designed.
      const QRect Frame = Value.toRect();
      // A window's position in Qt includes its frame, so it can be used as it is. The size cannot:
      // SetOuterSize keeps it until the frame's margins are known and the client area can be
      // shrunk by them.
      Form.move(Frame.topLeft());
      Form.SetOuterSize(Frame.size());
    } else {
      // The lookup comes first because setProperty would accept a misspelt name silently as a new
      // dynamic property.
      const int Index = Target.metaObject()->indexOfProperty(Name.toLatin1().constData());
      if (Index < 0)
        Fail(QStringLiteral("%1: no such property").arg(Where));
      if (!Target.metaObject()->property(Index).write(&Target, Value))
        Fail(QStringLiteral("%1: cannot take the value given").arg(Where));
    }
  }

  // Reads the one value element inside the <property> just entered, and its end.
  QVariant ReadValue(const QWidget &Target, const QString &Where) {
    if (!Xml.readNextStartElement())
      Fail(QStringLiteral("%1: no value").arg(Where));
    QVariant Value;
    // This is a view into the parser's own text, so it is compared before a branch reads any
    // further.
    const QStringView Type = Xml.name();
    if (Type == u"string" || Type == u"cstring" || Type == u"enum" || Type == u"set") {
      // Enum and set values stay text here; writing to a declared enum property turns the key
      // names into its value.
      Value = Xml.readElementText();
    } else if (Type == u"bool") {
      const QString Text = Xml.readElementText();
      if (Text != u"true" && Text != u"false")
        Fail(QStringLiteral("%1: '%2' is not true or false").arg(Where, Text));
      Value = Text == u"true";
    } else if (Type == u"number") {
      Value = ReadNumber(Where);
    } else if (Type == u"rect") {
      // An empty rect starts at 0, 0 with no size. Moving an edge keeps the size, so the fields
      // may come in any order: x 10 and width 75 give left 10 and right 84 either way.
      QRect Rect;
      while (Xml.readNextStartElement()) {
        // Copied, because ReadNumber moves the parser on before the name is compared.
        const QString Field = Xml.name().toString();
        const int N = ReadNumber(Where);
        if (Field == u"x")
          Rect.moveLeft(N);
        else if (Field == u"y")
          Rect.moveTop(N);
        else if (Field == u"width")
          Rect.setWidth(N);
        else if (Field == u"height")
          Rect.setHeight(N);
        else
          Fail(QStringLiteral("%1: unexpected <%2> in a rect").arg(Where, Field));
      }
      Value = Rect;
    } else if (Type == u"font") {
      // Starting from the target's current font keeps what the definition leaves out; a control
      // thus begins with the font it has from the form.
      QFont Font = Target.font();
      while (Xml.readNextStartElement()) {
        const QString Field = Xml.name().toString();
        if (Field == u"family")
          Font.setFamilies({Xml.readElementText()});
        else if (Field == u"pointsize")
          Font.setPointSize(ReadNumber(Where));
        else if (Field == u"bold")
          Font.setBold(Xml.readElementText() == u"true");
        else if (Field == u"italic")
          Font.setItalic(Xml.readElementText() == u"true");
        else if (Field == u"underline")
          Font.setUnderline(Xml.readElementText() == u"true");
        else if (Field == u"strikeout")
          Font.setStrikeOut(Xml.readElementText() == u"true");
        else
          Fail(QStringLiteral("%1: unexpected <%2> in a font").arg(Where, Field));
      }
      Value = Font;
    } else {
      Fail(QStringLiteral("%1: values of type <%2> are not supported").arg(Where, Type));
    }
    // Besides refusing a second value, this call moves the parser past the property's end tag, as
    // the caller's loop needs.
    if (Xml.readNextStartElement())
      Fail(QStringLiteral("%1: more than one value").arg(Where));
    return Value;
  }

  int ReadNumber(const QString &Where) {
    const QString Text = Xml.readElementText();
    bool Ok = false;
    // Surrounding blanks are allowed; empty text, fractions and numbers beyond an int are refused.
    const int N = Text.trimmed().toInt(&Ok);
    if (!Ok)
      Fail(QStringLiteral("%1: '%2' is not a whole number").arg(Where, Text));
    return N;
  }

  void ReadTabStops() {
    QWidget *Previous = nullptr;
    while (Xml.readNextStartElement()) {
      if (Xml.name() != u"tabstop")
        Fail(QStringLiteral("unexpected <%1> in the tab order").arg(Xml.name()));
      const QString Name = Xml.readElementText();
      QWidget *Control = FindControl(Name);
      if (Control == nullptr)
        Fail(QStringLiteral("the tab order names %1, which is no control").arg(Name));
      // Qt orders tab stops in pairs, so stops A, B, C become the calls (A, B) and (B, C).
      if (Previous != nullptr)
        QWidget::setTabOrder(Previous, Control);
      else
        FirstTabStop = Control;
      Previous = Control;
    }
  }

  QWidget *FindControl(const QString &Name) const {
    for (QWidget *Control : Controls)
      if (Control->objectName() == Name)
        return Control;
    return nullptr;
  }

  // The values of the form's own properties that the reader interprets, refused at the
  // line that gives them.
  void CheckFormProperty(QStringView Name, const QVariant &Value, const QString &Where) const {
    // Text that is no number converts to 0, which this test and the one for FontHeight both
    // refuse. Names not listed here pass unchecked.
    if (Name == u"PixelsPerInch" && Value.toInt() != 96)
      Fail(QStringLiteral("%1 was designed at %2 pixels per inch; only 96 is supported")
               .arg(Form.objectName())
               .arg(Value.toInt()));
    if (Name == u"FontHeight" && Value.toInt() >= 0)
      Fail(QStringLiteral("%1: give the characters' height as a negative number").arg(Where));
    if (Name == u"Color" && Value.toString() != u"clBtnFace")
      Fail(QStringLiteral("%1: unknown colour %2").arg(Where, Value.toString()));
  }

  void ApplyFormProperties() {
    FormPropertiesApplied = true;
    // Positions, sizes and fonts are in device-independent pixels, 96 to the inch (the
    // only scale CheckFormProperty lets through).

    // A negative font height is the characters' height in pixels.
    const QVariant FontHeight = Form.property("FontHeight");
    if (FontHeight.isValid()) {
      QFont Font = Form.font();
      // A FontHeight of -11 gives characters 11 pixels high. CheckFormProperty has already refused
      // zero and positive values, so the size is above zero.
      Font.setPixelSize(-FontHeight.toInt());
      Form.setFont(Font);
    }

    if (Form.property("Color").isValid()) { // clBtnFace, the only colour let through
      Form.setBackgroundRole(QPalette::Button);
      Form.setAutoFillBackground(true);
    }
  }

  // Every control has a field of its name and class, and every field a control.
  void BindFields() {
    const QMetaObject *Meta = Form.metaObject();
    // Property counts include the base classes, so starting at TForm's count leaves just what the
    // derived form declares.
    for (int I = TForm::staticMetaObject.propertyCount(); I < Meta->propertyCount(); ++I) {
      const QMetaProperty Field = Meta->property(I);
      const QMetaObject *FieldClass = Field.metaType().metaObject();
      if (!(Field.metaType().flags() & QMetaType::PointerToQObject) || FieldClass == nullptr)
        continue;
      const QString Name = QString::fromLatin1(Field.name());
      QWidget *Control = FindControl(Name);
      if (Control == nullptr)
        Fail(QStringLiteral("%1 has a field %2, but the definition has no such control")
                 .arg(ClassName(), Name));
      // A field may be declared with a base class of its control: a TEdit fits a QWidget pointer,
      // but not a TButton pointer.
      if (!Control->metaObject()->inherits(FieldClass))
        Fail(QStringLiteral("%1 is a %2, but %3 declares it as a %4")
                 .arg(Name, QString::fromLatin1(Control->metaObject()->className()), ClassName(),
                      QString::fromLatin1(FieldClass->className())));
      // The variant carries a plain QObject pointer, which the property system converts to the
      // field's own pointer type.
      if (!Field.write(&Form, QVariant::fromValue(static_cast<QObject *>(Control))))
        Fail(QStringLiteral("%1 could not be bound to its field").arg(Name));
    }
    for (const QWidget *Control : Controls) {
      const int Index = Meta->indexOfProperty(Control->objectName().toLatin1().constData());
      // This catches a name the form lacks, index -1, and also one that matches an inherited
      // property, such as a control named font.
      if (Index < TForm::staticMetaObject.propertyCount())
        Fail(QStringLiteral("the definition names %1, but %2 has no field of that name")
                 .arg(Control->objectName(), ClassName()));
    }
  }

  void BindEvents() {
    for (QWidget *Control : Controls) {
      const QVariant Handler = Control->property("OnClick");
      if (!Handler.isValid())
        continue;
      auto *Button = qobject_cast<TButton *>(Control);
      if (Button == nullptr)
        Fail(QStringLiteral("%1 has no OnClick event").arg(Control->objectName()));
      const int Index = FindHandler(Handler.toString());
      if (Index < 0)
        Fail(QStringLiteral("%1.OnClick: %2 has no handler %3(TObject *Sender)")
                 .arg(Control->objectName(), ClassName(), Handler.toString()));
      // The slot is called directly by its index. The first argument is the place for a result,
      // which is not wanted; the second is the address of the sender pointer. The captured form
      // outlives the button, its child.
      Button->OnClick = [Target = &Form, Index](TObject *Sender) {
        void *Args[] = {nullptr, &Sender};
        QMetaObject::metacall(Target, QMetaObject::InvokeMetaMethod, Index, Args);
      };
    }
  }

  // The form's own slot of that name taking one TObject *.
  int FindHandler(const QString &Name) const {
    const QMetaObject *Meta = Form.metaObject();
    // As in BindFields, inherited methods are left out. An overload with other parameters is
    // passed over, and -1 means none fits.
    for (int I = TForm::staticMetaObject.methodCount(); I < Meta->methodCount(); ++I) {
      const QMetaMethod Method = Meta->method(I);
      if (Method.methodType() == QMetaMethod::Slot && Method.name() == Name.toLatin1() &&
          Method.parameterCount() == 1 &&
          Method.parameterMetaType(0) == QMetaType::fromType<TObject *>())
        return I;
    }
    return -1;
  }

  // The form names no active control: the first in tab order takes the focus when the
  // window becomes active.
  void FocusFirstControl() {
    QWidget *First = FirstTabStop;
    // Without a tab order, the first control in the definition that accepts the Tab key is taken.
    // One focusable by click alone does not count, and if none qualifies the focus is left as it
    // is.
    for (QWidget *Control : Controls)
      if (First == nullptr && Control->focusPolicy() & Qt::TabFocus)
        First = Control;
    if (First != nullptr)
      First->setFocus();
  }

  TForm &Form;
  QXmlStreamReader Xml;
  QString Source;
  // In the order of the definition; the form owns them.
  std::vector<QWidget *> Controls;
  QWidget *FirstTabStop = nullptr;
  bool Parsed = false;
  // Whether the form's properties read so far are in force.
  bool FormPropertiesApplied = false;
};

} // namespace

// Source is used only in error messages.
void ReadForm(TForm &Form, QIODevice &Definition, const QString &Source) {
  TFormReader(Form, Definition, Source).Read();
}

void ReadForm(TForm &Form) {
  // A class TMainForm is looked up as TMAINFORM, and messages name the definition so too. The
  // class attribute inside it must still match the class name in its original case.
  const QString Name = QString::fromLatin1(Form.metaObject()->className()).toUpper();
  QFile Definition(QStringLiteral(":/forms/") + Name);
  if (!Definition.open(QIODevice::ReadOnly))
    throw EFormError(QStringLiteral("no form definition %1 for %2 in the program's resources")
                         .arg(Name, QString::fromLatin1(Form.metaObject()->className()))
                         .toStdString());
  ReadForm(Form, Definition, Name);
}

} // namespace platform
