#include "window/Unit1.h"

using platform::Application;

int main() {
  Application.Initialize();
  Application.CreateForm(Form1);
  Application.Run();
  return 0;
}
