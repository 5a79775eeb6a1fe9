// The frame: what a native Wayland window's size leaves out is found in Qt.
#include "platform/desktop/frame.h"

#include <QLibrary>
#include <QLibraryInfo>
#include <QVersionNumber>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A native Wayland window's outer size leaves out the shadow Qt's frame draws, which only a
// function inside Qt's Wayland client library tells (frame.cpp): wherever that library is
// installed and has it (Qt 6.5 on), it and the layout the call relies on must still be found.
TEST(Frame, QtsWaylandShadowFunctionIsFoundFromQt65On) {
  QLibrary Client("Qt6WaylandClient", 6);
  if (!Client.load())
    GTEST_SKIP() << "Qt's Wayland client library is not installed";
  if (QLibraryInfo::version() >= QVersionNumber(6, 5))
    EXPECT_NE(FindWaylandShadowFunction(), nullptr) << "Qt " << qVersion();
  else
    EXPECT_EQ(FindWaylandShadowFunction(), nullptr) << "Qt " << qVersion();
}

} // namespace
