#include "platform/components/application.h"

#include "platform/components/accessibility.h"
#include "platform/desktop/screenreaderwatch.h"
#include "platform/desktop/waylandteardown.h"
#include "platform/desktop/windowsystemstart.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QTranslator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace platform {

TApplication Application;

namespace {

QString Describe(const std::exception_ptr &Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::bad_alloc &) {
    return QStringLiteral("Out of memory.");
  } catch (const std::exception &E) {
    return QString::fromLocal8Bit(E.what());
  } catch (...) {
    return QStringLiteral("An unknown exception was raised.");
  }
}

// A message box needs a screen someone can see and a hand to dismiss it.
bool CanShowMessageBox() {
  const QString Platform = QGuiApplication::platformName();
  return qApp != nullptr && Platform != u"offscreen" && Platform != u"minimal";
}

void ShowError(const QString &Message) {
  if (CanShowMessageBox())
    QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(),
                          Message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(Message));
}

// An exception that nothing caught, such as a form definition refused at start-up:
// report it and end the program with a failure code.
[[noreturn]] void ReportUncaught() {
  const std::exception_ptr Error = std::current_exception();
  const QString Message = Error ? Describe(Error) : QStringLiteral("The program was aborted.");
  std::fprintf(stderr, "%s\n", qPrintable(Message));
  if (CanShowMessageBox())
    ShowError(Message);
  std::_Exit(EXIT_FAILURE);
}

// Events reach no control's boundary when Qt's own code handles them: the accessibility
// bridge works on what a screen reader sends before the field sees it. What that code
// throws is reported as an event handler's exception is, and the window goes on.
class TGuardedApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject *Receiver, QEvent *Event) override {
    bool Handled = true;
    CallEventHandler(Receiver, [&] { Handled = QApplication::notify(Receiver, Event); });
    return Handled;
  }
};

// What Qt itself words (a field's context menu, shortcut names, its dialogs' buttons) in
// the first of the user's languages Qt has a catalogue for; English where it has none.
// The forms' own texts are not translated: they are the design's.
void LoadQtTranslations() {
  // Qt's own texts are English: where that is the user's first language (or the C
  // locale's), there is nothing to look up (Qt's English catalogue holds no text).
  const QStringList Languages = QLocale::system().uiLanguages();
  if (Languages.isEmpty() || Languages.first() == u"C" || Languages.first() == u"en" ||
      Languages.first().startsWith(u"en-"))
    return;
  auto *Translator = new QTranslator(qApp);
  if (Translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(Translator);
  else
    delete Translator;
}

} // namespace

TApplication::~TApplication() {
  // Run tears everything down. What is left here was never run, and Qt (6.4.2) cannot be
  // shut down safely this late, after its own globals are gone: it goes with the process.
  for (TOwnedForm &Owned : Forms)
    static_cast<void>(Owned.Form.release());
  static_cast<void>(OwnedApp.release());
}

void TApplication::Initialize() {
  std::set_terminate(ReportUncaught);
  SetEventExceptionHandler(
      [this](TObject *Sender, std::exception_ptr Error) { HandleException(Sender, Error); });
  if (qApp == nullptr) {
    // The program's name stands as the only argument: the program takes none.
    static int ArgCount = 1;
#ifdef __GLIBC__
    static char *Args[] = {program_invocation_name, nullptr};
#else
    static char Name[] = "application";
    static char *Args[] = {Name, nullptr};
#endif
    const TWindowSystemStart Start;
    OwnedApp = std::make_unique<TGuardedApplication>(ArgCount, Args);
    WatchForScreenReader();
  }
  LoadQtTranslations();
  // Forms are designed in the classic 11-pixel sans serif; where it is missing, a
  // face with the same metrics keeps the text within the designed fields.
  QFont::insertSubstitutions(
      QStringLiteral("MS Sans Serif"),
      {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
  // Run ends when the main form closes, whatever other windows are open.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallAccessibleFactory();
  // The icon is a PNG, read as one: for a name without a suffix Qt would look its type up
  // in the MIME database and its icon-engine plug-ins first, at every start.
  if (QFile::exists(QStringLiteral(":/icons/MAINICON")))
    QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/icons/MAINICON"), "PNG")));
}

void TApplication::Adopt(std::unique_ptr<TForm> Form, std::function<void()> ClearReference) {
  if (Main == nullptr) {
    Main = Form.get();
    QObject::connect(Main, &TForm::Closed, [this] { Terminate(); });
  }
  Forms.push_back({std::move(Form), std::move(ClearReference)});
}

void TApplication::Run() {
  if (Main != nullptr) {
    Main->show();
    QApplication::exec();
  }
  DestroyComponents();
  // The forms are gone and the program keeps nothing that Qt's teardown would save.
  if (OwnedApp != nullptr)
    EndWhereQtsWaylandTeardownMayHang();
  OwnedApp.reset();
}

void TApplication::Terminate() {
  QCoreApplication::exit(0);
}

void TApplication::HandleException(TObject *Sender, std::exception_ptr Error) {
  if (OnException) {
    try {
      std::rethrow_exception(Error);
    } catch (const std::exception &E) {
      OnException(Sender, E);
    } catch (...) {
      OnException(Sender, std::runtime_error("An unknown exception was raised."));
    }
    return;
  }
  ShowError(Describe(Error));
}

void TApplication::DestroyComponents() {
  Main = nullptr;
  while (!Forms.empty()) {
    TOwnedForm Owned = std::move(Forms.back());
    Forms.pop_back();
    Owned.ClearReference();
    Owned.Form.reset();
  }
}

} // namespace platform
