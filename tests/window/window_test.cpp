// The main window as a person meets it, on Qt's offscreen platform.
#include "oracle.h"
#include "platform/components/application.h"
#include "window/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <QtMath>

#include <algorithm>

using platform::Application;

namespace {

constexpr const char *EmptyDigest = "D41D8CD98F00B204E9800998ECF8427E";

class MainWindow : public testing::Test {
protected:
  void SetUp() override {
    Application.CreateForm(Form1);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  }
  void TearDown() override { Application.DestroyComponents(); }

  static QString Output() { return Form1->Edit2->text(); }
};

TEST_F(MainWindow, LayoutIsTheDesignedOne) {
  EXPECT_EQ(Form1->objectName(), "Form1");
  EXPECT_EQ(Form1->windowTitle(), "Form1");
  EXPECT_EQ(Form1->pos(), QPoint(192, 114));
  // The designed size is the outer one; the client area is what the frame leaves.
  EXPECT_EQ(Form1->frameGeometry().size(), QSize(288, 121));
  EXPECT_EQ(Form1->size(), QSize(288, 121).shrunkBy(Form1->windowHandle()->frameMargins()));
  EXPECT_EQ(Form1->backgroundRole(), QPalette::Button);

  const struct {
    QWidget *Control;
    QRect Geometry;
  } Controls[] = {
      {Form1->Button1, {8, 56, 75, 25}},
      {Form1->Edit1, {8, 8, 265, 21}},
      {Form1->Edit2, {7, 32, 265, 21}},
  };
  QWidgetList Children;
  for (QObject *Child : Form1->children())
    if (Child->isWidgetType())
      Children.append(static_cast<QWidget *>(Child));
  ASSERT_EQ(Children.size(), 3);
  for (int I = 0; I < 3; ++I) {
    const auto &[Control, Geometry] = Controls[I];
    EXPECT_EQ(Children[I], Control) << "child order";
    EXPECT_EQ(Control->geometry(), Geometry) << Control->objectName().toStdString();
    EXPECT_EQ(Control->font().pixelSize(), 11) << Control->objectName().toStdString();
    EXPECT_EQ(Control->nextInFocusChain(), I < 2 ? Controls[I + 1].Control : Form1)
        << "tab order after " << Control->objectName().toStdString();
  }

  EXPECT_EQ(Form1->Button1->text(), "get md5");
  EXPECT_TRUE(Form1->Edit1->text().isEmpty());
  EXPECT_TRUE(Form1->Edit2->text().isEmpty());
  EXPECT_FALSE(Form1->Edit1->isReadOnly());
  EXPECT_TRUE(Form1->Edit2->isReadOnly());
  // No length cap: Qt's line edit would cut a text at 32,767 characters without a word.
  const QString Long(100000, u'x');
  Form1->Edit1->setText(Long);
  EXPECT_EQ(Form1->Edit1->text(), Long);
  Form1->Edit1->clear();
  EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
}

TEST_F(MainWindow, ButtonHasTheFocusAtStart) {
  EXPECT_EQ(QApplication::focusWidget(), Form1->Button1);
}

// Right after start the button has the focus; each key clicks it and digests the
// empty input.
TEST_F(MainWindow, SpaceReturnAndEnterClickTheFocusedButton) {
  for (const Qt::Key Key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    Form1->Edit2->clear();
    QTest::keyClick(QApplication::focusWidget(), Key);
    EXPECT_EQ(Output(), EmptyDigest) << "key " << Key;
  }
}

TEST_F(MainWindow, ClickShowsTheDigestAndLeavesTheInputAlone) {
  QTest::keyClicks(Form1->Edit1, "abc");
  Form1->Edit1->setCursorPosition(1);
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  EXPECT_EQ(Output(), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(Form1->Edit1->text(), "abc");
  EXPECT_EQ(Form1->Edit1->cursorPosition(), 1);
  EXPECT_FALSE(Form1->Edit1->hasSelectedText());
  EXPECT_NE(QApplication::focusWidget(), Form1->Edit1);

  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  EXPECT_EQ(Output(), "900150983CD24FB0D6963F7D28E17F72");

  // Editing the input afterwards leaves the old digest until the next click.
  QTest::keyClicks(Form1->Edit1, "d");
  EXPECT_EQ(Output(), "900150983CD24FB0D6963F7D28E17F72");
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  EXPECT_EQ(Output(), QString::fromStdString(oracle::MD5Hex("adbc")));
}

// Every character counts, as its UTF-8 bytes: spaces at either end, letters beyond
// ASCII, and a text far past QLineEdit's default 32,767-character cap, pasted in.
TEST_F(MainWindow, DigestsTheWholeTextAsItsUtf8Bytes) {
  const std::string Texts[] = {
      "  two leading spaces",
      "trailing space ",
      "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", // "été € 日本"
      std::string(100000, 'x') + "end",
  };
  for (const std::string &Text : Texts) {
    Form1->Edit1->clear();
    QApplication::clipboard()->setText(QString::fromUtf8(Text.data(), qsizetype(Text.size())));
    Form1->Edit1->paste();
    ASSERT_EQ(Form1->Edit1->text().toUtf8().toStdString(), Text);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    EXPECT_EQ(Output().toStdString(), oracle::MD5Hex(Text)) << Text.substr(0, 40);
  }
}

TEST_F(MainWindow, OutputCanBeCopiedNotEditedAndShowsAllDigits) {
  Form1->Button1->click();
  QTest::keyClicks(Form1->Edit2, "typed");
  QTest::keyClick(Form1->Edit2, Qt::Key_Backspace);
  EXPECT_EQ(Output(), EmptyDigest);

  QTest::keyClick(Form1->Edit2, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Form1->Edit2, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), EmptyDigest);

  // The widest digest fits the field's text area at the designed width and font.
  QStyleOptionFrame Frame;
  Frame.initFrom(Form1->Edit2);
  Frame.lineWidth = Form1->Edit2->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const QRect Contents =
      Form1->Edit2->style()->subElementRect(QStyle::SE_LineEditContents, &Frame, Form1->Edit2);
  int Widest = 0;
  for (const QChar Digit : QStringLiteral("0123456789ABCDEF"))
    Widest = std::max(Widest, Form1->Edit2->fontMetrics().horizontalAdvance(QString(32, Digit)));
  EXPECT_LE(Widest, Contents.width() - 4) << "QLineEdit keeps 2 pixels each side";
}

// A screen reader hears a window named by its caption and tells every control apart;
// the output is read-only to it as to everyone else.
TEST_F(MainWindow, ScreenReaderTellsTheWindowAndEachControlApart) {
  QAccessibleInterface *Window = QAccessible::queryAccessibleInterface(Form1);
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(Window->role(), QAccessible::Window);
  EXPECT_EQ(Window->text(QAccessible::Name), "Form1");

  const struct {
    QWidget *Control;
    QAccessible::Role Role;
    QString Name;
    bool Editable;
    bool ReadOnly;
  } Controls[] = {
      {Form1->Button1, QAccessible::Button, "get md5", false, false},
      {Form1->Edit1, QAccessible::EditableText, "Text", true, false},
      {Form1->Edit2, QAccessible::EditableText, "MD5 digest", false, true},
  };
  ASSERT_EQ(Window->childCount(), 3);
  for (int I = 0; I < 3; ++I) {
    const auto &[Control, Role, Name, Editable, ReadOnly] = Controls[I];
    QAccessibleInterface *Child = Window->child(I);
    ASSERT_NE(Child, nullptr);
    EXPECT_EQ(Child->object(), Control);
    EXPECT_EQ(Child->role(), Role) << Name.toStdString();
    EXPECT_EQ(Child->text(QAccessible::Name), Name);
    EXPECT_EQ(bool(Child->state().editable), Editable) << Name.toStdString();
    EXPECT_EQ(bool(Child->state().readOnly), ReadOnly) << Name.toStdString();
    EXPECT_EQ(Child->editableTextInterface() != nullptr, Editable) << Name.toStdString();
  }
  // Naming changes nothing a sighted user sees: no placeholder, each empty field looks as
  // Qt's plain line edit does in its place.
  for (platform::TEdit *Field : {Form1->Edit1, Form1->Edit2}) {
    QLineEdit Plain(Form1);
    Plain.setGeometry(Field->geometry());
    Plain.setReadOnly(Field->isReadOnly());
    EXPECT_TRUE(Field->grab().toImage() == Plain.grab().toImage())
        << Field->objectName().toStdString();
  }

  // Written and read through the same interfaces a screen reader uses.
  QAccessibleInterface *Input = Window->child(1);
  QAccessibleInterface *Digest = Window->child(2);
  Input->editableTextInterface()->insertText(0, "abc");
  Input->editableTextInterface()->replaceText(1, 2, "");
  EXPECT_EQ(Form1->Edit1->text(), "ac");
  Form1->Button1->click();
  const QString Expected = QString::fromStdString(oracle::MD5Hex("ac"));
  EXPECT_EQ(Digest->textInterface()->text(0, Digest->textInterface()->characterCount()), Expected);
  Digest->setText(QAccessible::Value, "typed");
  EXPECT_EQ(Output(), Expected);
}

// At the scale factor in effect: ctest runs these at QT_SCALE_FACTOR 1, 1.5 and 2.
class HighDpi : public MainWindow {
protected:
  static double Factor() { return qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(); }

  // The output field as drawn, in device pixels.
  static QImage Picture() {
    return Form1->Edit2->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // Where the field draws its text, in device pixels: anything outside is cut off.
  static QRect TextArea() {
    QStyleOptionFrame Frame;
    Frame.initFrom(Form1->Edit2);
    Frame.lineWidth = Form1->Edit2->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QRect Area =
        Form1->Edit2->style()->subElementRect(QStyle::SE_LineEditContents, &Frame, Form1->Edit2);
    const QPoint TopLeft(qCeil(Area.left() * Factor()), qCeil(Area.top() * Factor()));
    const QPoint BottomRight(qFloor((Area.right() + 1) * Factor()) - 1,
                             qFloor((Area.bottom() + 1) * Factor()) - 1);
    return {TopLeft, BottomRight};
  }

  // The smallest rectangle holding every dark pixel of Area: the text's ink.
  static QRect Ink(const QImage &Image, const QRect &Area) {
    QRect Found;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
      for (int X = Area.left(); X <= Area.right(); ++X)
        if (qGray(Image.pixel(X, Y)) < 128)
          Found |= QRect(X, Y, 1, 1);
    return Found;
  }
};

TEST_F(HighDpi, TheWindowAndItsTextScaleTogether) {
  ASSERT_DOUBLE_EQ(Form1->devicePixelRatio(), Factor()) << "QT_SCALE_FACTOR not in effect";
  Form1->Edit2->setText(QString(32, u'8'));
  const QImage Image = Picture();
  EXPECT_EQ(Image.size(), QSize(265, 21) * Factor());
  // The designed 11-pixel font, drawn with as many device pixels as the factor gives:
  // its digits stand as tall as its capitals, scaled.
  ASSERT_EQ(Form1->Edit2->font().pixelSize(), 11);
  const QRect Text = Ink(Image, TextArea());
  const double CapHeight = Form1->Edit2->fontMetrics().capHeight() * Factor();
  EXPECT_NEAR(Text.height(), CapHeight, 1.5 * Factor());
}

// No digest is wider than 32 of its widest digit (kerning between hex digits only
// tightens), so the sixteen texts of one repeated digit bound them all. Whether one fits
// shows in the picture: with the cursor at the end a field scrolls a text too wide for
// it to show the end, so the picture differs from the one with the cursor at the start.
TEST_F(HighDpi, EveryDigestLiesWhollyInsideTheOutputField) {
  const QRect Area = TextArea();
  for (const QChar Digit : QStringLiteral("0123456789ABCDEF")) {
    const QString Digest(32, Digit);
    Form1->Edit2->setText(Digest);
    ASSERT_EQ(Form1->Edit2->cursorPosition(), 32);
    const QImage AtEnd = Picture();
    Form1->Edit2->setCursorPosition(0);
    const QImage AtStart = Picture();
    EXPECT_TRUE(AtEnd == AtStart) << Digest.toStdString() << " is scrolled at factor " << Factor();
    // And no digit is cut at the text area's edges.
    const QRect Text = Ink(AtStart, Area);
    EXPECT_GT(Text.left(), Area.left()) << Digest.toStdString();
    EXPECT_LT(Text.right(), Area.right()) << Digest.toStdString();
  }
}

TEST(MainWindowLifetime, ClosingTheMainFormEndsRun) {
  Application.CreateForm(Form1);
  ASSERT_EQ(Application.MainForm(), Form1);
  QTimer::singleShot(0, [] { Form1->close(); });
  Application.Run();
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(Application.MainForm(), nullptr);
}

} // namespace
