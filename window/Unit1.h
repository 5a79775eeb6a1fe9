// The main window: one input field, one read-only output field and a button that
// shows the MD5 digest of the input's bytes in the output.
#pragma once

#include "platform/components/edit.h"
#include "platform/components/forms.h"

using platform::TButton;
using platform::TEdit;
using platform::TForm;
using platform::TObject;

class TForm1 : public TForm {
  Q_OBJECT
  Q_PROPERTY(platform::TButton *Button1 MEMBER Button1)
  Q_PROPERTY(platform::TEdit *Edit1 MEMBER Edit1)
  Q_PROPERTY(platform::TEdit *Edit2 MEMBER Edit2)

public:
  TButton *Button1 = nullptr;
  TEdit *Edit1 = nullptr;
  TEdit *Edit2 = nullptr;

public slots:
  void Button1Click(platform::TObject *Sender);
};

extern TForm1 *Form1;
