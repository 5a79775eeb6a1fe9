// Forms and the application object: creating forms from their definitions, the message
// loop, and the default handling of exceptions raised in event handlers.
#pragma once

#include "platform/components/controls.h"

#include <QSize>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QApplication;

namespace platform {

// A form definition that cannot be loaded or bound as written.
class EFormError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A top-level window whose controls come from the definition named after its class.
// Derived classes declare their controls as Q_PROPERTY pointer members and their
// handlers as slots taking (TObject *Sender); loading binds both by name.
class TForm : public QWidget {
  Q_OBJECT
public:
  TForm();

  // The window's size including its frame, as the definition gives it: the size the
  // window starts at, which the window manager and the user may change afterwards.
  void SetOuterSize(QSize Size);

protected:
  void showEvent(QShowEvent *Event) override;
  void moveEvent(QMoveEvent *Event) override;
  void closeEvent(QCloseEvent *Event) override;

private:
  void FitOuterSize();
  QSize OuterSize;
  bool Fitted = false;
};

// Called with an exception that an event handler raised.
using TExceptionEvent = std::function<void(TObject *Sender, const std::exception &E)>;

class TApplication {
public:
  TApplication() = default;
  TApplication(const TApplication &) = delete;
  TApplication &operator=(const TApplication &) = delete;
  ~TApplication();

  // Starts the window system's application once, before any form exists.
  void Initialize();

  // Creates a form of the given class from its definition and stores it in Reference;
  // the first form created becomes the main form. Throws EFormError when the definition
  // is missing or does not fit the class.
  template <class TFormClass> void CreateForm(TFormClass *&Reference) {
    auto Form = std::make_unique<TFormClass>();
    LoadForm(*Form);
    Reference = Form.get();
    Adopt(std::move(Form), [&Reference] { Reference = nullptr; });
  }

  // Shows the main form and dispatches input until it is closed, then destroys the forms.
  void Run();
  // Ends Run's message loop.
  void Terminate();

  TForm *MainForm() const { return Main; }

  // Runs an event handler; an exception it raises goes to HandleException, so the
  // window stays open and the next event is handled as usual.
  template <class THandler> void Guard(TObject *Sender, THandler &&Handler) {
    try {
      Handler();
    } catch (...) {
      HandleException(Sender, std::current_exception());
    }
  }
  // Reports the exception through OnException when set, else in a message box.
  void HandleException(TObject *Sender, std::exception_ptr Error);
  TExceptionEvent OnException;

  // Destroys every form, newest first, and clears the variables that held them.
  void DestroyComponents();

private:
  static void LoadForm(TForm &Form);
  void Adopt(std::unique_ptr<TForm> Form, std::function<void()> ClearReference);

  struct TOwnedForm {
    std::unique_ptr<TForm> Form;
    std::function<void()> ClearReference;
  };
  std::vector<TOwnedForm> Forms;
  TForm *Main = nullptr;
  std::unique_ptr<QApplication> OwnedApp;
};

extern TApplication Application;

} // namespace platform
