// Qt's own texts in the user's language, the window's own as designed. ctest runs these
// with the main window's tests under LANG=de_DE.UTF-8 and under a language Qt has no
// catalogue for (Icelandic), so that those show nothing else changed either.
#include "platform/components/application.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using platform::Application;

using namespace Qt::StringLiterals;

namespace {

// The input's context menu as a person sees it: each entry's label and shortcut.
QStringList InputMenu() {
  QWidget *Input = Form1->Edit1;
  QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(5, 5), Input->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(Input, &Event);
  auto *Menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
  if (Menu == nullptr)
    return {};
  QStringList Labels;
  for (const QAction *Action : Menu->actions())
    if (!Action->isSeparator())
      Labels << Action->text();
  Menu->close();
  return Labels;
}

TEST(QtTexts, TheInputsMenuSpeaksTheUsersLanguage) {
  // Qt's own catalogue (Debian's qt6-translations-l10n) words these for a German desktop.
  // (Redo's shortcut is Qt's default one on this platform; X11's is Ctrl+Shift+Z.)
  const QStringList German = {
      u"&Rückgängig\tStrg+Z"_s,     u"Wieder&herstellen\tStrg+Y"_s, u"&Ausschneiden\tStrg+X"_s,
      u"&Kopieren\tStrg+C"_s,       u"Einf&ügen\tStrg+V"_s,         u"Löschen"_s,
      u"Alles auswählen\tStrg+A"_s,
  };
  const QStringList English = {
      u"&Undo\tCtrl+Z"_s,  u"&Redo\tCtrl+Y"_s, u"Cu&t\tCtrl+X"_s,       u"&Copy\tCtrl+C"_s,
      u"&Paste\tCtrl+V"_s, u"Delete"_s,        u"Select All\tCtrl+A"_s,
  };
  const QLocale User = QLocale::system();
  const QString Language = QLocale::languageToCode(QLocale(User.uiLanguages().value(0)).language());
  const bool Catalogue = QTranslator().load(User, u"qtbase"_s, u"_"_s,
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  QStringList Expected;
  if (Language == u"de") {
    ASSERT_TRUE(Catalogue) << "Qt's German catalogue is missing: install qt6-translations-l10n";
    Expected = German;
  } else if (Language == u"en" || !Catalogue) {
    Expected = English;
  } else {
    GTEST_SKIP() << "no labels known here for " << Language.toStdString();
  }

  Application.CreateForm(Form1);
  Form1->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  EXPECT_EQ(InputMenu().join(u" | "_s).toStdString(), Expected.join(u" | "_s).toStdString())
      << Language.toStdString();
  // The window's own texts are the design's in every language.
  EXPECT_EQ(Form1->windowTitle(), u"Form1"_s);
  EXPECT_EQ(Form1->Button1->text(), u"get md5"_s);
  Application.DestroyComponents();
}

} // namespace
