// Pastes from another X client while the event loop goes on: the keys typed after Ctrl+V,
// a text that comes after the keys were let go, an owner that never answers, two pastes
// in a row. The owners are x11_hostile_peer processes (its path in X11_HOSTILE_PEER); run
// on an X display (ctest's EditPasteX11.under-X).
#include "platform/desktop/selectionreader.h"
#include "testfield.h"

#include <QClipboard>

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A peer owning the clipboard for the test's length.
class TOwner {
public:
  explicit TOwner(const QStringList &Arguments) {
    Peer.start(qEnvironmentVariable("X11_HOSTILE_PEER"), Arguments);
    while (Peer.waitForReadyRead(10000) && !Peer.readAll().contains("ready")) {
    }
  }
  ~TOwner() {
    Peer.kill();
    Peer.waitForFinished();
  }

private:
  QProcess Peer;
};

bool Skip() {
  return QGuiApplication::platformName() != "xcb"_L1 ||
         qEnvironmentVariable("X11_HOSTILE_PEER").isEmpty();
}

void CtrlV(platform::TEdit &Edit) {
  QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
}

// Typed while the text comes, within the wait: the keys and an input method's commit land
// after it, in order.
TEST(EditPasteX11, KeysTypedRightAfterCtrlVLandAfterTheText) {
  if (Skip())
    GTEST_SKIP() << "needs an X display and x11_hostile_peer";
  const TOwner Owner({u"late"_s, u"CLIPBOARD"_s, u"pasted"_s, u"20"_s});
  TField Edit;
  CtrlV(Edit);
  QTest::keyClicks(&Edit, "ab");
  QInputMethodEvent Commit; // an input method's text, as typed keys are
  Commit.setCommitString(u"c"_s);
  QApplication::sendEvent(&Edit, &Commit);
  EXPECT_EQ(Edit.text(), QString()); // held
  QTRY_COMPARE_WITH_TIMEOUT(Edit.text(), u"pastedabc"_s, 5000);
  Edit.undo(); // the typing, one step
  EXPECT_EQ(Edit.text(), u"pasted"_s);
  Edit.undo();
  EXPECT_EQ(Edit.text(), QString());
}

// Past the wait the keys land at once; the text that comes later goes in at the cursor, a
// step of undo of its own.
TEST(EditPasteX11, ALateTextGoesInAtTheCursorAsItsOwnStep) {
  if (Skip())
    GTEST_SKIP() << "needs an X display and x11_hostile_peer";
  const TOwner Owner({u"late"_s, u"CLIPBOARD"_s, u"pasted"_s, u"800"_s});
  TField Edit;
  CtrlV(Edit);
  QTest::keyClicks(&Edit, "ab");
  QTRY_COMPARE_WITH_TIMEOUT(Edit.text(), u"ab"_s, 600);
  EXPECT_TRUE(Edit.IsPasting());
  QTRY_VERIFY_WITH_TIMEOUT(!Edit.IsPasting(), 5000);
  EXPECT_EQ(Edit.text(), u"abpasted"_s);
  Edit.undo();
  EXPECT_EQ(Edit.text(), u"ab"_s);
}

// An owner that never answers: given up at the stall limit, the field as it was and the
// keys typed in it.
TEST(EditPasteX11, ASilentOwnerIsGivenUpWithTheFieldAsItWas) {
  if (Skip())
    GTEST_SKIP() << "needs an X display and x11_hostile_peer";
  const TOwner Owner({u"silent"_s, u"CLIPBOARD"_s});
  TField Edit(u"keep"_s);
  Edit.end(false);
  CtrlV(Edit);
  QTest::keyClicks(&Edit, "x");
  QTRY_COMPARE_WITH_TIMEOUT(Edit.text(), u"keepx"_s, 600);
  QTRY_VERIFY_WITH_TIMEOUT(!Edit.IsPasting(), 10000);
  EXPECT_EQ(Edit.text(), u"keepx"_s);
}

// Ctrl+V twice, the second after the wait: both texts come, in order.
TEST(EditPasteX11, ASecondPasteFollowsTheFirst) {
  if (Skip())
    GTEST_SKIP() << "needs an X display and x11_hostile_peer";
  const TOwner Owner({u"late"_s, u"CLIPBOARD"_s, u"p"_s, u"400"_s});
  TField Edit;
  CtrlV(Edit);
  QTest::qWait(250);
  CtrlV(Edit);
  QTRY_COMPARE_WITH_TIMEOUT(Edit.text(), u"pp"_s, 5000);
  EXPECT_FALSE(Edit.IsPasting());
}

// The menu's Paste follows whether the clipboard has an owner, asked of the X server.
TEST(EditPasteX11, TheMenusPasteFollowsTheOwner) {
  if (Skip())
    GTEST_SKIP() << "needs an X display and x11_hostile_peer";
  const TOwner Owner({u"silent"_s, u"CLIPBOARD"_s});
  EXPECT_TRUE(platform::SelectionHasOwner(QClipboard::Clipboard));
}

} // namespace
