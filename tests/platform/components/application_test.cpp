// The application object on small forms of the tests' own: an event handler's exception
// goes to OnException, and a form without a definition is refused, at start-up fatally.
#include "platform/components/application.h"
#include "testform.h"

#include <QTest>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

TEST(Application, HandlerExceptionGoesToOnExceptionAndTheNextClickWorks) {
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

TEST(Application, CreateFormWithoutADefinitionThrowsAndCreatesNothing) {
  TUndefinedForm *Form = nullptr;
  EXPECT_THROW(Application.CreateForm(Form), EFormError);
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Application.MainForm(), nullptr);
}

// A main() that catches nothing, as the runtime ends it: terminate with the exception in
// hand. (gtest would catch it otherwise; a noexcept boundary may terminate without it.)
void StartUp() {
  try {
    TUndefinedForm *Form = nullptr;
    Application.CreateForm(Form);
  } catch (...) {
    std::terminate();
  }
}

// At start-up nothing catches it: the program says why and ends with a failure code.
TEST(ApplicationDeathTest, RefusedDefinitionAtStartUpEndsTheProgramWithItsReason) {
  EXPECT_EXIT(StartUp(), testing::ExitedWithCode(1),
              "no form definition TUNDEFINEDFORM for TUndefinedForm");
}

} // namespace
