/*
 * Each button click replaces the output with the current input's digest.
 */
#include "window/Unit1.h"

#include "digest/md5.h"

// Null until Application.CreateForm(Form1) has run.
TForm1 *Form1 = nullptr;

void TForm1::Button1Click(platform::TObject * /*Sender*/) {
  Edit2->SetText(digest::MD5HexDigest(Edit1->Text()));
}
