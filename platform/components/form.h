// TForm: a top-level window built from the form definition named after its class.
#pragma once

#include <QSize>
#include <QWidget>

namespace platform {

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

signals:
  // The window was closed (and the close accepted).
  void Closed();

protected:
  void showEvent(QShowEvent *Event) override;
  void moveEvent(QMoveEvent *Event) override;
  void closeEvent(QCloseEvent *Event) override;

private:
  void FitOuterSize();
  QSize OuterSize;
  bool Fitted = false;
};

} // namespace platform
