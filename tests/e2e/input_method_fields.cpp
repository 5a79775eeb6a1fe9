// Our input field above Qt's line edit, the same size, font and text, for the input
// method tests: each field's text is printed on every change ("ours: ...", "theirs: ..."),
// and the cursor does not blink, so that the two can be compared as pictures at any time.
// Usage: input_method_fields [TEXT]
#include "platform/components/edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv) {
  QApplication App(argc, argv);
  QApplication::setCursorFlashTime(0);
  const QString Text = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  QWidget Window;
  Window.setWindowTitle(QStringLiteral("Fields"));
  Window.resize(281, 69);
  auto *Ours = new platform::TEdit(&Window);
  auto *Theirs = new QLineEdit(&Window);
  Ours->setGeometry(8, 8, 265, 21);
  Theirs->setGeometry(8, 40, 265, 21);
  Ours->setText(Text);
  Theirs->setText(Text);
  const auto Print = [](const char *Name, const QString &Value) {
    std::printf("%s: %s\n", Name, Value.toUtf8().constData());
    std::fflush(stdout);
  };
  QObject::connect(Ours, &platform::TEdit::textChanged, [&] { Print("ours", Ours->text()); });
  QObject::connect(Theirs, &QLineEdit::textChanged,
                   [&](const QString &Now) { Print("theirs", Now); });
  Window.show();
  return QApplication::exec();
}
