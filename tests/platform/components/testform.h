// Small forms of the tests' own, read from definitions the tests write: for the form
// reader's and the application's tests.
#pragma once

#include "platform/components/button.h"
#include "platform/components/edit.h"
#include "platform/components/form.h"
#include "platform/components/formreader.h"

#include <QBuffer>

#include <stdexcept>
#include <string>

class TTestForm : public platform::TForm {
  Q_OBJECT
  Q_PROPERTY(platform::TButton *Button1 MEMBER Button1)
  Q_PROPERTY(platform::TEdit *Edit1 MEMBER Edit1)

public:
  platform::TButton *Button1 = nullptr;
  platform::TEdit *Edit1 = nullptr;
  int Clicks = 0;

public slots:
  // Raises on the first click only, as an allocation failure might.
  void Button1Click(platform::TObject *) {
    if (++Clicks == 1)
      throw std::runtime_error("first click fails");
    Edit1->SetText("clicked " + std::to_string(Clicks));
  }
};

// A form class with no definition among the program's resources.
class TUndefinedForm : public platform::TForm {
  Q_OBJECT
};

// A definition of a TTestForm holding Controls; Extra after the form's widget.
inline std::string Definition(const std::string &Controls, const std::string &Extra = "") {
  return R"(<ui version="4.0"><widget class="TTestForm" name="TestForm">)" + Controls +
         "</widget>" + Extra + "</ui>";
}

inline const std::string Button = R"(<widget class="TButton" name="Button1">
  <property name="OnClick" stdset="0"><string>Button1Click</string></property></widget>)";
inline const std::string Edit = R"(<widget class="TEdit" name="Edit1"/>)";

inline void Read(platform::TForm &Form, const std::string &Xml) {
  QByteArray Bytes(Xml.data(), qsizetype(Xml.size()));
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::ReadOnly);
  platform::ReadForm(Form, Buffer, "TTESTFORM");
}
