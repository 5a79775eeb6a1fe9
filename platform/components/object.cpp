/*
 * Runs event handlers and routes what they throw to one process-wide exception handler.
 */
#include "platform/components/object.h"

#include <utility>

namespace platform {
namespace {

// A function-local static is built on first use, so static initialisers elsewhere may already set
// it.
TEventExceptionHandler &EventExceptionHandler() {
  static TEventExceptionHandler Handler;
  return Handler;
}

} // namespace

void SetEventExceptionHandler(TEventExceptionHandler Handler) {
  EventExceptionHandler() = std::move(Handler);
}

void CallEventHandler(TObject *Sender, const std::function<void()> &Handler) {
  if (!EventExceptionHandler()) {
    Handler();
    return;
  }
  try {
    Handler();
  } catch (...) {
    EventExceptionHandler()(Sender, std::current_exception());
  }
}

} // namespace platform
