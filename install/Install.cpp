// The setup program.
#include "install/Main.h"

// Creates the application and its one window, then runs the event loop.
int main() {
  TApplication application;
  Application->Initialize();
  Application->SetIcon("pelisko");
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
