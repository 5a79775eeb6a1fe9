// TWindowSystemStart: held while Qt connects to the window system, so a start that
// fails says why in one line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace platform {

// Qt ends the program with abort() when no window system answers, advising to reinstall
// it, which is wrong and leaves a core dump. While Qt connects, its messages are held
// back: when the platform plugin fails, the layer says why in one line and fails with 1;
// otherwise they are passed on as if nothing had held them.
class TWindowSystemStart {
public:
  TWindowSystemStart();
  TWindowSystemStart(const TWindowSystemStart &) = delete;
  TWindowSystemStart &operator=(const TWindowSystemStart &) = delete;
  ~TWindowSystemStart();

private:
  struct THeld {
    QtMsgType Type;
    QByteArray Category;
    QString Text;
  };

  static void Hold(QtMsgType Type, const QMessageLogContext &Context, const QString &Text);
  static void Pass(QtMsgType Type, const QByteArray &Category, const QString &Text);

  static inline QtMessageHandler Previous = nullptr;
  static inline std::mutex Mutex;
  static inline std::vector<THeld> Held;
};

} // namespace platform
