// TApplication and the one application object: creating forms from their definitions,
// the message loop, and the default handling of exceptions raised in event handlers.
#pragma once

#include "platform/components/form.h"
#include "platform/components/formreader.h"
#include "platform/components/object.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QApplication;

namespace platform {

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
    ReadForm(*Form);
    Reference = Form.get();
    Adopt(std::move(Form), [&Reference] { Reference = nullptr; });
  }

  // Shows the main form and dispatches input until it is closed, then destroys the forms.
  void Run();
  // Ends Run's message loop.
  void Terminate();

  TForm *MainForm() const { return Main; }

  // Reports the exception through OnException when set, else in a message box.
  void HandleException(TObject *Sender, std::exception_ptr Error);
  TExceptionEvent OnException;

  // Destroys every form, newest first, and clears the variables that held them.
  void DestroyComponents();

private:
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
