// The editor program.
#include "editor/Startup.h"
#include "platform/rtl/Memory.h"

int main(int argc, char** argv) {
  KeepFreedMemoryForReuse();
  TApplication application;
  application.SetCommandLine({argv, argv + argc});
  // The windows are created before Run, which handles messages until the program ends.
  CreateEditorWindows(application);
  application.Run();
  return 0;
}
