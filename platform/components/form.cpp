#include "platform/components/form.h"

#include "platform/desktop/frame.h"

#include <QCloseEvent>
#include <QMargins>
#include <QWindow>

namespace platform {

TForm::TForm() : QWidget(nullptr) {}

void TForm::SetOuterSize(QSize Size) {
  OuterSize = Size;
  Fitted = false;
  resize(Size);
}

// The designed outer size is where the window starts, nothing more. The frame's size is
// known only once a window manager has framed the window (where none does, the client
// area is already the whole outer size); the client is shrunk by it once, the first time
// it is known while the window is in its normal state. From then on the window manager
// and the user decide: maximising changes the frame too, and fitting again would undo it.
// (Qt 6.4.2 reports the frame through QWindow::frameMargins once the window manager has
// set _NET_FRAME_EXTENTS; the window-manager e2e tests check the result.) The frame is the
// one the user sees: a shadow drawn around it is no part of the outer size.
void TForm::FitOuterSize() {
  if (Fitted || !OuterSize.isValid() || windowHandle() == nullptr ||
      (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QMargins Frame = VisibleFrameMargins(*windowHandle());
  if (Frame.isNull())
    return;
  Fitted = true;
  resize(OuterSize.shrunkBy(Frame));
}

void TForm::showEvent(QShowEvent *Event) {
  QWidget::showEvent(Event);
  FitOuterSize();
}

// A window manager frames a window as it moves it into place.
void TForm::moveEvent(QMoveEvent *Event) {
  QWidget::moveEvent(Event);
  FitOuterSize();
}

void TForm::closeEvent(QCloseEvent *Event) {
  QWidget::closeEvent(Event);
  if (Event->isAccepted())
    emit Closed();
}

} // namespace platform
