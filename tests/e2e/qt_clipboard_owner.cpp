// qt_clipboard_owner TEXT: a Qt program that puts TEXT on the clipboard and the primary
// selection, as any Qt program's copy does; prints "ready" and serves until killed.
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication App(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: qt_clipboard_owner TEXT\n");
    return 2;
  }
  const QString Text = QString::fromUtf8(argv[1]);
  QGuiApplication::clipboard()->setText(Text, QClipboard::Clipboard);
  QGuiApplication::clipboard()->setText(Text, QClipboard::Selection);
  QTimer::singleShot(0, [] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  return QGuiApplication::exec();
}
