// The main window built by hand on bare Qt, with the same controls, layout, font, icon
// and digest: the yardstick for what the component layer adds to start-up and memory.
#include "digest/md5.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <climits>

int main(int argc, char **argv) {
  QApplication App(argc, argv);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON")));
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans")});

  QWidget Form;
  Form.setWindowTitle(QStringLiteral("Form1"));
  QFont Font(QStringLiteral("MS Sans Serif"));
  Font.setPixelSize(11);
  Form.setFont(Font);
  Form.setBackgroundRole(QPalette::Button);
  Form.setAutoFillBackground(true);
  Form.move(192, 114);
  Form.resize(288, 121);

  QPushButton Button(QStringLiteral("get md5"), &Form);
  Button.setGeometry(8, 56, 75, 25);
  QLineEdit Edit1(&Form);
  Edit1.setGeometry(8, 8, 265, 21);
  Edit1.setMaxLength(INT_MAX);
  QLineEdit Edit2(&Form);
  Edit2.setGeometry(7, 32, 265, 21);
  Edit2.setReadOnly(true);
  Button.setFocus();
  QObject::connect(&Button, &QPushButton::clicked, [&] {
    const QByteArray Bytes = Edit1.text().toLocal8Bit();
    Edit2.setText(QString::fromStdString(
        digest::MD5HexDigest(std::string(Bytes.constData(), std::size_t(Bytes.size())))));
  });

  Form.show();
  return App.exec();
}
