// Both fields look as Qt's line edit looks in the theme and style in effect: the palette
// Qt gives line edits, what a style draws only for what it takes for a line edit, through
// the states a window and its fields go through. The states' test runs in every theme and
// style CI has (tests/platform/components/CMakeLists.txt: GTK 3's, Breeze, Plasma's).
#include "platform/components/edit.h"
#include "testfield.h"
#include "words.h"

#include <QApplication>
#include <QFile>
#include <QFocusFrame>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QStyleHints>
#include <QStyleOption>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

using platform::TEdit;

using namespace Qt::StringLiterals;

namespace {

// Pixels that differ between two pictures of the same size (all of them when the sizes
// differ).
qsizetype Differing(const QImage &A, const QImage &B) {
  if (A.size() != B.size())
    return qsizetype(std::max(A.width() * A.height(), B.width() * B.height()));
  const QImage X = A.convertToFormat(QImage::Format_ARGB32),
               Y = B.convertToFormat(QImage::Format_ARGB32);
  qsizetype Count = 0;
  for (int Row = 0; Row < X.height(); ++Row)
    for (int Column = 0; Column < X.width(); ++Column)
      Count += X.pixel(Column, Row) != Y.pixel(Column, Row);
  return Count;
}

// A field's picture with the few pixels around it, where a style may draw a focus frame of
// its own (Breeze does for a line edit focused from the keyboard: a widget above the field,
// wider than it), once what the style animates (Breeze fades its focus ring in) is still.
QImage Settled(QWidget &Field) {
  constexpr int Around = 4; // less than half the space between the fields
  QWidget &Window = *Field.window();
  const QRect Area = QRect(Field.mapTo(&Window, QPoint()), Field.size())
                         .adjusted(-Around, -Around, Around, Around);
  const auto Grab = [&] { return Window.grab(Area).toImage(); };
  QImage Last = Grab();
  for (int Try = 0; Try < 40; ++Try) {
    QTest::qWait(50);
    QImage Now = Grab();
    if (Now == Last)
      return Now;
    Last = std::move(Now);
  }
  return Last;
}

// A window with an input field and a read-only one below it, as the form has, Height
// pixels high each: ours (TEdit) or Qt's line edits.
struct TWindow {
  TWindow(bool Ours, int Left, int Height = 21) {
    Window.setGeometry(Left, 40, 281, 2 * Height + 24);
    QFont Hinted = Window.font();
    Hinted.setHintingPreference(QFont::PreferFullHinting);
    Window.setFont(Hinted);
    Input = Ours ? static_cast<QWidget *>(new TEdit(&Window)) : new QLineEdit(&Window);
    Output = Ours ? static_cast<QWidget *>(new TEdit(&Window)) : new QLineEdit(&Window);
    Input->setGeometry(8, 8, 265, Height);
    Output->setGeometry(8, 16 + Height, 265, Height);
    Output->setProperty("readOnly", true);
  }
  QWidget Window;
  QWidget *Input, *Output;
};

void Activate(QWidget &Window) {
  Window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
}

// The theme and style this run was started for are the ones in effect: a run whose
// plugin failed to load, or whose dark colours were not read, must not pass as a run
// under them.
void ExpectTheThemeAskedFor() {
  if (qEnvironmentVariableIntValue("MD5TEXT_THEME_DARK") == 1) {
    ASSERT_LT(QLineEdit().palette().color(QPalette::Base).lightness(), 128);
  }
  const QByteArray Style = qgetenv("QT_STYLE_OVERRIDE");
  if (!Style.isEmpty()) {
    ASSERT_EQ(QApplication::style()->name().toLower(), QString::fromUtf8(Style).toLower());
  }
  const QByteArray Plugin = qgetenv("MD5TEXT_THEME_PLUGIN");
  if (!Plugin.isEmpty()) {
    QFile Maps(u"/proc/self/maps"_s);
    ASSERT_TRUE(Maps.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Maps.readAll().contains(Plugin)) << Plugin.constData() << " is not loaded";
  }
}

// Through the states a window goes through, each field looks as Qt's line edit does in
// the same state, in the theme and style in effect: empty, typed with a selection, the
// window inactive, active again, the output focused by Tab (where styles draw a focus
// ring), with the mouse over it, the output focused by a click, with its text selected,
// the input focused by Shift+Tab, the mouse over the input, the input's cursor
// in its text. At the form's size and at the height the style asks for a line edit (Breeze
// draws no frame in less, but still the focus frame around it).
void ThroughTheStates(int Height) {
  TWindow Ours(true, 0, Height), Theirs(false, 300, Height);
  QWidget Other; // to take the activation away
  Other.setGeometry(600, 40, 100, 60);
  for (QWidget *Window : {&Ours.Window, &Theirs.Window, &Other}) {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  }
  const struct {
    const char *Name;
    std::function<void(TWindow &)> Step;
  } Steps[] = {
      {"empty",
       [&](TWindow &W) {
         Activate(W.Window);
         W.Input->setFocus(Qt::OtherFocusReason);
       }},
      {"typed with a selection",
       [&](TWindow &W) {
         Activate(W.Window);
         QTest::keyClicks(W.Input, "hello world");
         for (int I = 0; I < 5; ++I)
           QTest::keyClick(W.Input, Qt::Key_Left, Qt::ShiftModifier);
         W.Output->setProperty("text", u"5EB63BBBE01EEED093CB22BB8F5ACDC3"_s);
       }},
      {"inactive", [&](TWindow &) { Activate(Other); }},
      {"active again", [&](TWindow &W) { Activate(W.Window); }},
      {"the output focused by Tab",
       [&](TWindow &W) {
         Activate(W.Window);
         QTest::keyClick(W.Input, Qt::Key_Tab);
         ASSERT_TRUE(W.Output->hasFocus());
       }},
      // Each window's activation in a step of its own would end a keyboard focus's ring
      // (Breeze rings only what the keyboard focused): the steps that follow focus and
      // look in one.
      {"the output focused by Tab, the mouse over it",
       [&](TWindow &W) {
         Activate(W.Window);
         W.Input->setFocus(Qt::OtherFocusReason);
         QTest::keyClick(W.Input, Qt::Key_Tab);
         QTest::mouseMove(W.Output, W.Output->rect().center());
         ASSERT_TRUE(QTest::qWaitFor([&] { return W.Output->underMouse(); }));
       }},
      {"the output focused by a click, the mouse over it",
       [&](TWindow &W) {
         Activate(W.Window);
         W.Input->setFocus(Qt::OtherFocusReason);
         QTest::mouseClick(W.Output, Qt::LeftButton, {}, W.Output->rect().center());
         ASSERT_TRUE(W.Output->hasFocus());
       }},
      {"the output focused by a click, its text selected",
       [&](TWindow &W) {
         Activate(W.Window);
         W.Input->setFocus(Qt::OtherFocusReason);
         QTest::mouseClick(W.Output, Qt::LeftButton, {}, W.Output->rect().center());
         QTest::keyClick(W.Output, Qt::Key_A, Qt::ControlModifier);
       }},
      {"the input focused by Shift+Tab",
       [&](TWindow &W) {
         Activate(W.Window);
         QTest::mouseMove(&W.Window, QPoint(2, 2));
         W.Output->setFocus(Qt::OtherFocusReason);
         QTest::keyClick(W.Output, Qt::Key_Backtab, Qt::ShiftModifier);
         ASSERT_TRUE(W.Input->hasFocus());
       }},
      {"hover",
       [&](TWindow &W) {
         Activate(W.Window);
         QTest::mouseMove(W.Input, W.Input->rect().center());
         ASSERT_TRUE(QTest::qWaitFor([&] { return W.Input->underMouse(); }));
       }},
      {"cursor",
       [&](TWindow &W) {
         Activate(W.Window);
         QTest::mouseMove(&W.Window, QPoint(2, 2));
         W.Input->setFocus(Qt::OtherFocusReason);
         QTest::keyClick(W.Input, Qt::Key_End);
         for (int I = 0; I < 3; ++I)
           QTest::keyClick(W.Input, Qt::Key_Left);
       }},
  };
  const QString Theme = qEnvironmentVariable("MD5TEXT_THEME", QApplication::style()->name()) +
                        u" at "_s + QString::number(Height) + u" pixels"_s;
  for (const auto &Step : Steps) {
    Step.Step(Ours);
    const QImage OurInput = Settled(*Ours.Input), OurOutput = Settled(*Ours.Output);
    Step.Step(Theirs);
    const QImage TheirInput = Settled(*Theirs.Input), TheirOutput = Settled(*Theirs.Output);
    if (const QString Dir = qEnvironmentVariable("MD5TEXT_PICTURES"); !Dir.isEmpty()) {
      // The pictures compared, to look at: MD5TEXT_PICTURES=DIR.
      const QString Name = Dir + u'/' + Theme + u'-' + QLatin1String(Step.Name) + u'-';
      OurInput.save(Name + u"ours-input.png"_s);
      OurOutput.save(Name + u"ours-output.png"_s);
      TheirInput.save(Name + u"their-input.png"_s);
      TheirOutput.save(Name + u"their-output.png"_s);
    }
    const qsizetype Input = Differing(OurInput, TheirInput),
                    Output = Differing(OurOutput, TheirOutput);
    std::printf("%s (line edits' base %s), %s: %lld (input), %lld (output) of %lld pixels "
                "differ\n",
                qPrintable(Theme), qPrintable(Theirs.Input->palette().color(QPalette::Base).name()),
                Step.Name, static_cast<long long>(Input), static_cast<long long>(Output),
                static_cast<long long>(OurInput.width()) * OurInput.height());
    EXPECT_EQ(Input, 0) << Step.Name << ": the input";
    EXPECT_EQ(Output, 0) << Step.Name << ": the output";
  }
}

TEST(EditThemes, LookAsQtsLineEditThroughTheStates) {
  ExpectTheThemeAskedFor();
  const int FlashTime = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0); // the cursor shown, not blinking
  const auto Restore = qScopeGuard([FlashTime] { QApplication::setCursorFlashTime(FlashTime); });
  for (const int Height : {21, QLineEdit().sizeHint().height()}) {
    SCOPED_TRACE(Height);
    ThroughTheStates(Height);
  }
}

// The theme switched while the fields are shown, from Adwaita to Adwaita dark through the
// X settings a desktop's settings daemon serves: the fields follow the line edits'
// palette. Run by theme_switch.sh, which starts the daemon (EditThemes.gtk3-switched).
TEST(EditThemes, FollowTheThemeSwitchedAtRunTime) {
  const QString Settings = qEnvironmentVariable("MD5TEXT_XSETTINGS");
  const int Daemon = qEnvironmentVariableIntValue("MD5TEXT_XSETTINGSD");
  if (Settings.isEmpty() || Daemon == 0)
    GTEST_SKIP() << "needs theme_switch.sh's X settings daemon";
  ExpectTheThemeAskedFor();
  TWindow Ours(true, 0), Theirs(false, 300);
  for (TWindow *W : {&Ours, &Theirs}) {
    W->Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W->Window));
  }
  const QColor Light = Theirs.Input->palette().color(QPalette::Base);
  QFile File(Settings);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
  File.write("Net/ThemeName \"Adwaita-dark\"\n");
  File.close();
  ASSERT_EQ(::kill(Daemon, SIGHUP), 0);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Theirs.Input->palette().color(QPalette::Base) != Light; }, 10000))
      << "the line edit's palette did not change";
  QTest::qWait(100); // what follows the change is through
  std::printf("the line edits' base from %s to %s\n", qPrintable(Light.name()),
              qPrintable(Theirs.Input->palette().color(QPalette::Base).name()));
  const struct {
    const char *Name;
    QWidget *Ours, *Theirs;
  } Fields[] = {{"input", Ours.Input, Theirs.Input}, {"output", Ours.Output, Theirs.Output}};
  for (const auto &Field : Fields) {
    EXPECT_TRUE(Field.Ours->palette() == Field.Theirs->palette()) << Field.Name;
    EXPECT_EQ(Differing(Field.Ours->grab().toImage(), Field.Theirs->grab().toImage()), 0)
        << Field.Name;
  }
}

// The palette Qt gives line edits, and each change of it, is the fields' too, and a
// parent's palette applies to both alike.
TEST(EditPalette, IsTheLineEditsAsItChanges) {
  const QPalette Saved = QApplication::palette();
  const auto Restore = qScopeGuard([&] { QApplication::setPalette(Saved); });
  const auto With = [](QPalette Palette, QColor Base, QColor Text) {
    Palette.setColor(QPalette::Base, Base);
    Palette.setColor(QPalette::Text, Text);
    return Palette;
  };
  QWidget Parent;
  TEdit Ours(&Parent);
  QLineEdit Theirs(&Parent);
  Ours.resize(265, 21);
  Theirs.resize(265, 21);
  const struct {
    const char *Name;
    std::function<void()> Change;
  } Changes[] = {
      {"as it starts", [] {}},
      // What a platform theme does (Qt 6.8's GTK 3 theme gives line edits #f6f5f4 where
      // the rest has #faf9f8).
      {"a palette for line edits",
       [&] { QApplication::setPalette(With(Saved, 0xf6f5f4, 0x2e3436), "QLineEdit"); }},
      {"the application's palette, which drops the line edits'",
       [&] { QApplication::setPalette(With(Saved, 0x323232, 0xeeeeec)); }},
      {"a line edit palette again, dark",
       [&] { QApplication::setPalette(With(Saved, 0x353535, 0xffffff), "QLineEdit"); }},
      {"a parent's text colour over it",
       [&] {
         QPalette Red;
         Red.setColor(QPalette::Text, Qt::red);
         Parent.setPalette(Red);
       }},
  };
  for (const auto &Change : Changes) {
    Change.Change();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Ours.palette() == Theirs.palette()) << Change.Name;
    EXPECT_EQ(Ours.palette().color(QPalette::Base).name(),
              Theirs.palette().color(QPalette::Base).name())
        << Change.Name;
    EXPECT_EQ(Differing(Ours.grab().toImage(), Theirs.grab().toImage()), 0) << Change.Name;
  }
  EXPECT_EQ(Ours.palette().color(QPalette::Text).name(), u"#ff0000"_s);
  EXPECT_EQ(Ours.palette().color(QPalette::Base).name(), u"#353535"_s);
}

// Breeze's ways: a style that measures a line edit's frame wider than any other widget's,
// and asks for hover events only of what is a QLineEdit, drawing a focus ring only where
// it has them. The fields are measured and told as a line edit is.
class TLineEditsOnlyStyle : public QProxyStyle {
public:
  TLineEditsOnlyStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}
  void polish(QWidget *Widget) override {
    if (qobject_cast<QLineEdit *>(Widget) != nullptr)
      Widget->setAttribute(Qt::WA_Hover);
    QProxyStyle::polish(Widget);
  }
  using QProxyStyle::polish;
  int pixelMetric(PixelMetric Metric, const QStyleOption *Option,
                  const QWidget *Widget) const override {
    if (Metric == PM_DefaultFrameWidth)
      return qobject_cast<const QLineEdit *>(Widget) != nullptr ? 4 : 1;
    return QProxyStyle::pixelMetric(Metric, Option, Widget);
  }
  void drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                     const QWidget *Widget) const override {
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    if (Element == PE_PanelLineEdit && Widget != nullptr && Widget->testAttribute(Qt::WA_Hover) &&
        (Option->state & State_HasFocus)) {
      Painter->setPen(QPen(Qt::blue, 2));
      Painter->drawRect(Option->rect.adjusted(1, 1, -1, -1));
    }
  }
};

TEST(EditLooks, AsQtsLineEditUnderAStyleThatSinglesOutLineEdits) {
  const QString Saved = QApplication::style()->name();
  QApplication::setStyle(new TLineEditsOnlyStyle); // the application's from now
  const auto Restore = qScopeGuard([&] { QApplication::setStyle(Saved); });
  TWindow Ours(true, 0), Theirs(false, 300);
  for (TWindow *W : {&Ours, &Theirs}) {
    W->Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W->Window));
  }
  for (TWindow *W : {&Ours, &Theirs}) {
    Activate(W->Window);
    W->Output->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(W->Output->hasFocus());
    W->Output->grab(); // settled while its window is active
  }
  EXPECT_TRUE(Ours.Output->testAttribute(Qt::WA_Hover));
  Activate(Ours.Window);
  const QImage OurInput = Ours.Input->grab().toImage(), OurOutput = Ours.Output->grab().toImage();
  Activate(Theirs.Window);
  EXPECT_EQ(Differing(OurInput, Theirs.Input->grab().toImage()), 0) << "the frame";
  EXPECT_EQ(Differing(OurOutput, Theirs.Output->grab().toImage()), 0) << "the focus ring";
}

// Under Qt's own styles the fields ask nothing through a line edit (one would lay out a
// line in a font no field shows), so what those styles answer a line edit must be what
// they answer any widget: its frame, its contents, its size, its polish and its panel.
TEST(EditLooks, QtsOwnStylesAskOfALineEditWhatOfAnyWidget) {
  QStringList Checked;
  for (const QString &Key : QStyleFactory::keys()) {
    const std::unique_ptr<QStyle> Style(QStyleFactory::create(Key));
    ASSERT_NE(Style, nullptr) << qPrintable(Key);
    if (platform::StyleSinglesOutLineEdits(*Style))
      continue;
    Checked.push_back(Style->name().toLower());
    SCOPED_TRACE(qPrintable(Key));
    QLineEdit LineEdit;
    TEdit Field;
    for (QWidget *W : {static_cast<QWidget *>(&LineEdit), static_cast<QWidget *>(&Field)}) {
      W->setStyle(Style.get());
      W->resize(265, 21);
      W->ensurePolished();
    }
    EXPECT_FALSE(LineEdit.testAttribute(Qt::WA_Hover));
    EXPECT_FALSE(Field.testAttribute(Qt::WA_Hover));
    QStyleOptionFrame Option;
    Option.initFrom(&Field);
    Option.state |= QStyle::State_Sunken;
    for (const QStyle::PixelMetric Metric :
         {QStyle::PM_DefaultFrameWidth, QStyle::PM_TextCursorWidth})
      EXPECT_EQ(Style->pixelMetric(Metric, &Option, &LineEdit),
                Style->pixelMetric(Metric, &Option, &Field))
          << Metric;
    Option.lineWidth = Style->pixelMetric(QStyle::PM_DefaultFrameWidth, &Option, &Field);
    EXPECT_EQ(Style->subElementRect(QStyle::SE_LineEditContents, &Option, &LineEdit),
              Style->subElementRect(QStyle::SE_LineEditContents, &Option, &Field));
    EXPECT_EQ(Style->sizeFromContents(QStyle::CT_LineEdit, &Option, QSize(100, 18), &LineEdit),
              Style->sizeFromContents(QStyle::CT_LineEdit, &Option, QSize(100, 18), &Field));
    QImage Panels[2];
    for (int I = 0; I < 2; ++I) {
      Panels[I] = QImage(265, 21, QImage::Format_ARGB32);
      Panels[I].fill(Qt::transparent);
      QPainter Painter(&Panels[I]);
      Style->drawPrimitive(QStyle::PE_PanelLineEdit, &Option, &Painter,
                           I == 0 ? static_cast<QWidget *>(&LineEdit) : &Field);
    }
    EXPECT_EQ(Panels[0], Panels[1]);
    for (QWidget *W : {static_cast<QWidget *>(&LineEdit), static_cast<QWidget *>(&Field)})
      W->setStyle(nullptr);
  }
  EXPECT_TRUE(Checked.contains(u"fusion"_s)) << qPrintable(Checked.join(u", "_s));
  EXPECT_TRUE(Checked.contains(u"windows"_s)) << qPrintable(Checked.join(u", "_s));
}

// Under such a style, with no palette of the line edits' own, a field is made, laid out,
// measured, focused, typed into and painted without a line edit being made.
TEST(EditLooks, NoLineEditIsMadeWhereNothingSinglesOutLineEdits) {
  const QString Saved = QApplication::style()->name();
  QApplication::setStyle(u"Fusion"_s);
  const auto Restore = qScopeGuard([&] { QApplication::setStyle(Saved); });
  ASSERT_TRUE(QApplication::palette("QLineEdit").isCopyOf(QApplication::palette()));
  const auto LineEdits = [] {
    qsizetype Count = 0;
    for (const QWidget *W : QApplication::allWidgets())
      Count += qobject_cast<const QLineEdit *>(W) != nullptr;
    return Count;
  };
  const qsizetype Before = LineEdits();
  {
    QWidget Window;
    Window.resize(281, 66);
    TEdit Input(&Window), Output(&Window);
    Input.setGeometry(8, 8, 265, 21);
    Output.setGeometry(8, 37, 265, 21);
    Output.setReadOnly(true);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    static_cast<void>(Input.sizeHint());
    Input.setFocus(Qt::TabFocusReason);
    QTest::keyClicks(&Input, "hello");
    Output.setText(u"5D41402ABC4B2A76B9719D911017C592"_s);
    static_cast<void>(Window.grab());
    EXPECT_EQ(LineEdits(), Before);
  }
}

// Breeze's focus frames: a style that, told of the focus, puts a focus frame of its own
// (a widget above and around the focused one) around what inherits QLineEdit when the
// focus came from the keyboard, and draws it by its target's class. A field focused so has
// the frame a line edit has, drawn as for a line edit, and loses it as a line edit does.
class TFocusFramesStyle : public QProxyStyle {
public:
  TFocusFramesStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}
  ~TFocusFramesStyle() override { delete Frame; }
  bool event(QEvent *Event) override {
    if (Event->type() == QEvent::FocusIn) {
      const Qt::FocusReason Reason = static_cast<QFocusEvent *>(Event)->reason();
      QWidget *Focused = QApplication::focusWidget();
      const bool Rings = Focused != nullptr && Focused->inherits("QLineEdit") &&
                         (Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason);
      if (Rings && Frame == nullptr)
        Frame = new QFocusFrame(Focused);
      if (Frame != nullptr)
        Frame->setWidget(Rings ? Focused : nullptr);
    } else if (Event->type() == QEvent::FocusOut && Frame != nullptr) {
      Frame->setWidget(nullptr);
    }
    return QProxyStyle::event(Event);
  }
  int styleHint(StyleHint Hint, const QStyleOption *Option, const QWidget *Widget,
                QStyleHintReturn *Return) const override {
    if (Hint == SH_FocusFrame_AboveWidget)
      return 1;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
  void drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                   const QWidget *Widget) const override {
    if (Element != CE_FocusFrame)
      return QProxyStyle::drawControl(Element, Option, Painter, Widget);
    const auto *Drawn = qobject_cast<const QFocusFrame *>(Widget);
    const bool LineEdit =
        Drawn != nullptr && Drawn->widget() != nullptr && Drawn->widget()->inherits("QLineEdit");
    Painter->setPen(QPen(LineEdit ? Qt::blue : Qt::red, 2));
    Painter->drawRect(Option->rect.adjusted(1, 1, -1, -1));
  }

private:
  QPointer<QFocusFrame> Frame;
};

TEST(EditLooks, AsQtsLineEditUnderAStyleWithFocusFramesOfItsOwn) {
  const QString Saved = QApplication::style()->name();
  QApplication::setStyle(new TFocusFramesStyle); // the application's from now
  const auto Restore = qScopeGuard([&] { QApplication::setStyle(Saved); });
  TWindow Ours(true, 0), Theirs(false, 300);
  for (TWindow *W : {&Ours, &Theirs}) {
    W->Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W->Window));
  }
  const struct {
    const char *Name;
    std::function<void(TWindow &)> Step;
  } Steps[] = {
      {"the output focused by Tab",
       [](TWindow &W) {
         W.Input->setFocus(Qt::OtherFocusReason);
         QTest::keyClick(W.Input, Qt::Key_Tab);
       }},
      {"the input focused by Shift+Tab",
       [](TWindow &W) { QTest::keyClick(W.Output, Qt::Key_Backtab, Qt::ShiftModifier); }},
      {"the output focused by Tab, then the input by a click",
       [](TWindow &W) {
         QTest::keyClick(W.Input, Qt::Key_Tab);
         QTest::mouseClick(W.Input, Qt::LeftButton, {}, QPoint(20, 10));
       }},
      {"the input moved and resized while focused by Tab",
       [](TWindow &W) {
         QTest::keyClick(W.Output, Qt::Key_Backtab, Qt::ShiftModifier);
         W.Input->setGeometry(12, 6, 200, 24);
       }},
  };
  for (const auto &Step : Steps) {
    QImage Input[2], Output[2];
    for (TWindow *W : {&Ours, &Theirs}) {
      Activate(W->Window);
      Step.Step(*W);
      const int Which = W == &Ours ? 0 : 1;
      Input[Which] = Settled(*W->Input);
      Output[Which] = Settled(*W->Output);
    }
    EXPECT_EQ(Differing(Input[0], Input[1]), 0) << Step.Name << ": the input";
    EXPECT_EQ(Differing(Output[0], Output[1]), 0) << Step.Name << ": the output";
  }
}

} // namespace

// A short text looks as it does in Qt's line edit, pixel for pixel: empty, with text,
// scrolled to its end, with a selection, focused with the cursor, and read-only.
TEST(EditLooks, AsQtsLineEditDrawsTheSameText) {
  const QString Long = Words(300);
  const struct {
    const char *Name;
    QString Text;
    std::function<void(QWidget &, bool Ours)> Set;
  } Cases[] = {
      {"empty", {}, {}},
      {"short text", u"The quick brown fox"_s, {}},
      {"scrolled to the end", Long, {}},
      {"scrolled to the start", Long,
       [](QWidget &W, bool Ours) {
         Ours ? static_cast<TEdit &>(W).home(false) : static_cast<QLineEdit &>(W).home(false);
       }},
      {"selection", u"select some of this"_s,
       [](QWidget &W, bool Ours) {
         Ours ? static_cast<TEdit &>(W).setSelection(7, 4)
              : static_cast<QLineEdit &>(W).setSelection(7, 4);
       }},
      {"right to left",
       u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"_s,
       {}},
      // In the window's font, whose glyphs reach below its descent at some scale factors;
      // "ℵ" and "₀" come from a taller fallback font. The line is placed by how high the
      // glyphs reach.
      {"short text in the window's font", u"The quick brown fox"_s,
       [](QWidget &W, bool) { WindowFont(W); }},
      {"glyphs of a taller fallback font", u"\u2135\u2080 abc"_s,
       [](QWidget &W, bool Ours) {
         WindowFont(W);
         Ours ? static_cast<TEdit &>(W).home(false) : static_cast<QLineEdit &>(W).home(false);
       }},
      {"read-only", u"8A7E2C0F"_s,
       [](QWidget &W, bool Ours) {
         Ours ? static_cast<TEdit &>(W).setReadOnly(true)
              : static_cast<QLineEdit &>(W).setReadOnly(true);
       }},
  };
  for (const auto &Case : Cases) {
    TField Ours(Case.Text);
    QLineEdit Theirs;
    Theirs.resize(Ours.size());
    Theirs.setFont(Ours.font());
    Theirs.setText(Case.Text);
    if (Case.Set) {
      Case.Set(Ours, true);
      Case.Set(Theirs, false);
    }
    Theirs.grab(); // Qt's line edit scrolls while it paints; the second picture is settled
    Ours.grab();
    EXPECT_EQ(Ours.grab().toImage(), Theirs.grab().toImage()) << Case.Name;
  }
}
