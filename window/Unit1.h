// The main window: one input field, one read-only output field and a button that
// shows the MD5 digest of the input's bytes in the output.
#pragma once

#include "platform/components/button.h"
#include "platform/components/edit.h"
#include "platform/components/form.h"
#include "platform/components/object.h"

class TForm1 : public platform::TForm {
  Q_OBJECT
  Q_PROPERTY(platform::TButton *Button1 MEMBER Button1)
  Q_PROPERTY(platform::TEdit *Edit1 MEMBER Edit1)
  Q_PROPERTY(platform::TEdit *Edit2 MEMBER Edit2)

public:
  platform::TButton *Button1 = nullptr;
  platform::TEdit *Edit1 = nullptr;
  platform::TEdit *Edit2 = nullptr;

public slots:
  void Button1Click(platform::TObject *Sender);
};

extern TForm1 *Form1;
