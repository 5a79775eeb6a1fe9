// The form reader: definitions that do not fit their form are refused with a clear message
// rather than half-loaded.
#include "platform/components/formreader.h"
#include "testform.h"

#include <QChildEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

TEST(FormReader, DefinitionsThatDoNotFitAreRefusedWithAClearMessage) {
  const struct {
    std::string Xml;
    const char *Message;
  } Cases[] = {
      {Definition(Button), "TTestForm has a field Edit1, but the definition has no such control"},
      {Definition(Button + Edit + R"(<widget class="TEdit" name="Edit3"/>)"),
       "the definition names Edit3, but TTestForm has no field of that name"},
      {Definition(R"(<widget class="TButton" name="Button1">
          <property name="OnClick" stdset="0"><string>Button1Clik</string></property>
          </widget>)" +
                  Edit),
       "Button1.OnClick: TTestForm has no handler Button1Clik(TObject *Sender)"},
      {Definition(Button + R"(<widget class="TMemo" name="Edit1"/>)"),
       "Edit1 is of the unknown control class TMemo"},
      {Definition(Button + R"(<widget class="TButton" name="Edit1"/>)"),
       "Edit1 is a platform::TButton, but TTestForm declares it as a platform::TEdit"},
      {Definition(Button + R"(<widget class="TEdit" name="Edit1">
          <property name="OnClick" stdset="0"><string>Button1Click</string></property>
          </widget>)"),
       "Edit1 has no OnClick event"},
      {Definition(Button + R"(<widget class="TEdit" name="Edit1">
          <property name="readOnli"><bool>true</bool></property></widget>)"),
       "Edit1.readOnli: no such property"},
      // Shown otherwise than as plain left-aligned text, which the field does not do.
      {Definition(Button + R"(<widget class="TEdit" name="Edit1">
          <property name="echoMode"><enum>QLineEdit::Password</enum></property></widget>)"),
       "Edit1.echoMode"},
      {Definition(Button + R"(<widget class="TEdit" name="Edit1">
          <property name="inputMask"><string>999-999</string></property></widget>)"),
       "Edit1.inputMask"},
      {Definition(Button + R"(<widget class="TEdit" name="Edit1">
          <property name="alignment"><set>Qt::AlignRight|Qt::AlignVCenter</set></property>
          </widget>)"),
       "Edit1.alignment"},
      {Definition(Button + Edit, "<tabstops><tabstop>Edit9</tabstop></tabstops>"),
       "the tab order names Edit9, which is no control"},
      {R"(<ui version="4.0"><widget class="TForm1" name="Form1"/></ui>)",
       "the definition is of a TForm1, not a TTestForm"},
      {Definition(Button + Edit + "<widget", ""), "TTESTFORM, line 2: "}, // not well-formed
      // The form's own properties are refused at the line that gives them, wherever it
      // stands among the controls.
      {Definition(R"(<property name="PixelsPerInch" stdset="0"><number>120</number></property>)" +
                  Button + Edit),
       "TTESTFORM, line 1: TestForm was designed at 120 pixels per inch; only 96 is supported"},
      {Definition(Button + "\n" +
                  R"(<property name="Color" stdset="0"><string>clRed</string></property>)" + Edit),
       "TTESTFORM, line 3: TestForm.Color: unknown colour clRed"},
      {Definition(Button + Edit + "\n" +
                  R"(<property name="FontHeight" stdset="0"><number>11</number></property>)"),
       "TTESTFORM, line 3: TestForm.FontHeight: give the characters' height as a negative number"},
  };
  for (const auto &Case : Cases) {
    TTestForm Form;
    try {
      Read(Form, Case.Xml);
      ADD_FAILURE() << "accepted: " << Case.Xml;
    } catch (const EFormError &E) {
      EXPECT_NE(std::string(E.what()).find(Case.Message), std::string::npos)
          << "message: " << E.what() << "\nwanted: " << Case.Message;
    }
  }
}

// A form that watches its controls being made: what of the form is in force as each is
// made, and how often a control's font changes after that (each change lays its text out
// again).
class TWatchedForm : public TForm {
  Q_OBJECT
  Q_PROPERTY(platform::TEdit *Edit1 MEMBER Edit1)

public:
  TEdit *Edit1 = nullptr;
  struct TMade {
    int PixelSize;
    QPalette::ColorRole Role;
  };
  std::vector<TMade> Made;
  int FontChanges = 0;

protected:
  void childEvent(QChildEvent *Event) override {
    if (Event->added() && Event->child()->isWidgetType()) {
      Made.push_back({font().pixelSize(), backgroundRole()});
      Event->child()->installEventFilter(this);
    }
    TForm::childEvent(Event);
  }
  bool eventFilter(QObject *, QEvent *Event) override {
    FontChanges += Event->type() == QEvent::FontChange;
    return false;
  }
};

std::string WatchedDefinition(const std::string &Body) {
  return R"(<ui version="4.0"><widget class="TWatchedForm" name="Watched">)" + Body +
         "</widget></ui>";
}

const std::string FormFont = R"(<property name="font"><font><family>MS Sans Serif</family></font>
  </property>)";
const std::string FontHeight = R"(<property name="FontHeight" stdset="0"><number>-11</number>
  </property>)";
const std::string Color = R"(<property name="Color" stdset="0"><string>clBtnFace</string>
  </property>)";

// The form's font, its pixel height and its colour are in force before its first control
// is made, as the designed form gives them, so no control lays its text out in a font it
// never shows; given after the controls, they still apply.
TEST(FormReader, TheFormsPropertiesAreInForceBeforeItsControls) {
  const struct {
    const char *Name;
    std::string Body;
    int FontChanges; // of the control, once made
  } Cases[] = {
      {"before the controls", FormFont + Color + FontHeight + Edit, 0},
      {"the pixel height after them", FormFont + Color + Edit + FontHeight, 1},
      {"the font and colour after them", FontHeight + Edit + FormFont + Color, 1},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TWatchedForm Form;
    QByteArray Bytes = QByteArray::fromStdString(WatchedDefinition(Case.Body));
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::ReadOnly);
    ReadForm(Form, Buffer, "TWATCHEDFORM");
    ASSERT_NE(Form.Edit1, nullptr);
    EXPECT_EQ(Form.Edit1->font().pixelSize(), 11);
    EXPECT_EQ(Form.Edit1->font().family(), u"MS Sans Serif");
    EXPECT_EQ(Form.backgroundRole(), QPalette::Button);
    EXPECT_TRUE(Form.autoFillBackground());
    EXPECT_EQ(Form.FontChanges, Case.FontChanges);
    if (Case.FontChanges == 0) {
      ASSERT_EQ(Form.Made.size(), 1u);
      EXPECT_EQ(Form.Made[0].PixelSize, 11);
      EXPECT_EQ(Form.Made[0].Role, QPalette::Button);
    }
  }
}

} // namespace

#include "formreader_test.moc"
