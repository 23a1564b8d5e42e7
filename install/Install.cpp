// The setup program.
#include "install/Main.h"

int main() {
  TApplication application;
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
