// Starting the window system: when Qt cannot, one true line instead of an abort.
#pragma once

#include <QtGlobal>

class QLoggingCategory;

namespace platform {

// Lives while Qt connects to the window system (around QApplication's construction).
// Qt (checked on 6.4.2) ends the program with abort() when no platform plugin starts,
// advising to reinstall it, which is wrong and leaves a core dump. Its messages are held
// back meanwhile: when the start fails, the program says why in one line on standard
// error and exits with code 1; otherwise they are passed on as if nothing had held them.
class TWindowSystemStart {
public:
  TWindowSystemStart();
  TWindowSystemStart(const TWindowSystemStart &) = delete;
  TWindowSystemStart &operator=(const TWindowSystemStart &) = delete;
  ~TWindowSystemStart();

private:
  static void Hold(QtMsgType Type, const QMessageLogContext &Context, const QString &Text);
  static void Filter(QLoggingCategory *Category);
};

} // namespace platform
