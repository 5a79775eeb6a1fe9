// The base of the component layer: the object type events are raised by, the event
// handler's type, the error a form definition raises, and the guard every event handler
// runs in.
#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <stdexcept>

namespace platform {

using TObject = QObject;

// An event handler: called with the object that raised the event.
using TNotifyEvent = std::function<void(TObject *Sender)>;

// A form definition that cannot be loaded or bound as written.
class EFormError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Where an exception raised by an event handler goes; the application object sets it.
using TEventExceptionHandler = std::function<void(TObject *Sender, std::exception_ptr Error)>;
void SetEventExceptionHandler(TEventExceptionHandler Handler);

// Runs an event handler. An exception it raises goes to the handler set above (when none
// is set, on as usual), so the window stays open and the next event is handled.
void CallEventHandler(TObject *Sender, const std::function<void()> &Handler);

} // namespace platform
