// The component layer on small forms of the tests' own: handler exceptions, and
// definitions that must be refused rather than half-loaded.
#include "platform/components/application.h"
#include "platform/components/button.h"
#include "platform/components/edit.h"
#include "platform/components/formreader.h"
#include "platform/components/frame.h"

#include <QApplication>
#include <QBuffer>
#include <QLibrary>
#include <QLibraryInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

class TTestForm : public TForm {
  Q_OBJECT
  Q_PROPERTY(platform::TButton *Button1 MEMBER Button1)
  Q_PROPERTY(platform::TEdit *Edit1 MEMBER Edit1)

public:
  TButton *Button1 = nullptr;
  TEdit *Edit1 = nullptr;
  int Clicks = 0;

public slots:
  // Raises on the first click only, as an allocation failure might.
  void Button1Click(platform::TObject *) {
    if (++Clicks == 1)
      throw std::runtime_error("first click fails");
    Edit1->SetText("clicked " + std::to_string(Clicks));
  }
};

// A form class with no definition among the program's resources.
class TUndefinedForm : public TForm {
  Q_OBJECT
};

namespace {

std::string Definition(const std::string &Controls, const std::string &Extra = "") {
  return R"(<ui version="4.0"><widget class="TTestForm" name="TestForm">)" + Controls +
         "</widget>" + Extra + "</ui>";
}

const std::string Button = R"(<widget class="TButton" name="Button1">
  <property name="OnClick" stdset="0"><string>Button1Click</string></property></widget>)";
const std::string Edit = R"(<widget class="TEdit" name="Edit1"/>)";

void Read(TForm &Form, const std::string &Xml) {
  QByteArray Bytes(Xml.data(), qsizetype(Xml.size()));
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::ReadOnly);
  ReadForm(Form, Buffer, "TTESTFORM");
}

TEST(Components, HandlerExceptionGoesToOnExceptionAndTheNextClickWorks) {
  TTestForm Form;
  Read(Form, Definition(Button + Edit));
  std::vector<std::pair<TObject *, std::string>> Reported;
  Application.OnException = [&](TObject *Sender, const std::exception &E) {
    Reported.emplace_back(Sender, E.what());
  };

  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].first, Form.Button1);
  EXPECT_EQ(Reported[0].second, "first click fails");

  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  EXPECT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Form.Edit1->Text(), "clicked 2");
  Application.OnException = nullptr;
}

TEST(Components, TextIsTheLocaleBytesBothWays) {
  TEdit Edit;
  Edit.SetText("\xC3\xA9t\xC3\xA9"); // "été" in UTF-8, the locale's encoding here
  EXPECT_EQ(Edit.text(), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(Edit.Text(), "\xC3\xA9t\xC3\xA9");
}

// Text is encoded in slices; every text must still come out as Qt's own conversion
// gives it, whatever falls on a slice's edge.
TEST(Components, TextEncodesLikeQtAcrossSliceEdges) {
  const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one surrogate pair
  const QString Texts[] = {
      QString(),
      QString(8191, u'a') + Emoji + u'b',  // the pair straddles the first slice's edge
      QString(8192, u'a') + Emoji,         // the pair starts the second slice
      QString(20000, QChar(0x00E9)),       // two bytes per character
      QString(10, u'a') + QChar(0xD83D),   // a lone high surrogate at the end
      QChar(0xDE00) + QString(8200, u'z'), // a lone low surrogate at the start
  };
  TEdit Edit;
  for (const QString &Text : Texts) {
    Edit.setText(Text);
    EXPECT_EQ(Edit.Text(), Text.toLocal8Bit().toStdString()) << "length " << Text.size();
  }
}

TEST(Components, DefinitionsThatDoNotFitAreRefusedWithAClearMessage) {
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

TEST(Components, CreateFormWithoutADefinitionThrowsAndCreatesNothing) {
  TUndefinedForm *Form = nullptr;
  EXPECT_THROW(Application.CreateForm(Form), EFormError);
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Application.MainForm(), nullptr);
}

// At start-up nothing catches it: the program says why and ends with a failure code.
TEST(ComponentsDeathTest, RefusedDefinitionAtStartUpEndsTheProgramWithItsReason) {
  // noexcept stands in for a main() that catches nothing: gtest would catch it here.
  const auto StartUp = []() noexcept {
    TUndefinedForm *Form = nullptr;
    Application.CreateForm(Form);
  };
  EXPECT_EXIT(StartUp(), testing::ExitedWithCode(1),
              "no form definition TUNDEFINEDFORM for TUndefinedForm");
}

// A native Wayland window's outer size leaves out the shadow Qt's frame draws, which only a
// function inside Qt's Wayland client library tells (frame.cpp): wherever that library is
// installed and has it (Qt 6.5 on), it and the layout the call relies on must still be found.
TEST(Components, QtsWaylandShadowFunctionIsFoundFromQt65On) {
  QLibrary Client("Qt6WaylandClient", 6);
  if (!Client.load())
    GTEST_SKIP() << "Qt's Wayland client library is not installed";
  if (QLibraryInfo::version() >= QVersionNumber(6, 5))
    EXPECT_NE(FindWaylandShadowFunction(), nullptr) << "Qt " << qVersion();
  else
    EXPECT_EQ(FindWaylandShadowFunction(), nullptr) << "Qt " << qVersion();
}

} // namespace

#include "components_test.moc"
