// The editor program.
#include "editor/Startup.h"

int main(int argc, char** argv) {
  TApplication application;
  application.SetCommandLine({argv, argv + argc});
  CreateEditorWindows(application);
  application.Run();
  return 0;
}
