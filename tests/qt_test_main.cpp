// The widget tests share one QApplication on the offscreen platform (unless
// QT_QPA_PLATFORM names another: the X selection's tests run on Xvfb); Application finds
// it and leaves it alone when a test's Run ends.
#include "platform/components/application.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QApplication App(argc, argv);
  platform::Application.Initialize();
  return RUN_ALL_TESTS();
}
