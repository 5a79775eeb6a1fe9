// The form reader: definitions that do not fit their form are refused with a clear message
// rather than half-loaded.
#include "platform/components/formreader.h"
#include "testform.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

// Apart from the one for TForm1, the cases start from the Button and Edit definitions in
// testform.h, which together fit TTestForm, and get one thing wrong. The first leaves Edit out,
// for instance, so the field Edit1 has no control to point to. A new case should likewise hold a
// single mistake, or another refusal may come first.
TEST(FormReader, DefinitionsThatDoNotFitAreRefusedWithAClearMessage) {
  // Message need only be a part of the error's text, so "Edit1.echoMode" pins down the control and
  // property and leaves the wording open. In the last case TTESTFORM is the name Read passes on,
  // and the line is 2 because Button holds the one line break before the broken tag.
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
    // A new form for each case, so that nothing a refused definition left in the fields reaches
    // the next.
    TTestForm Form;
    try {
      Read(Form, Case.Xml);
      // Reached only when Read returns without throwing. The failure is not fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted: " << Case.Xml;
    } catch (const EFormError &E) {
      EXPECT_NE(std::string(E.what()).find(Case.Message), std::string::npos)
          << "message: " << E.what() << "\nwanted: " << Case.Message;
    }
  }
}

} // namespace
