// The main window's services for the other windows.
#include "editor/EditorServices.h"

#include "editor/Main.h"

TImageList* EditorImages() { return Rozora ? Rozora->ImageList1 : nullptr; }
std::string EditorStartDir() { return Rozora ? Rozora->StartDir : std::string(); }
std::string EditorScannerDevice() { return Rozora ? Rozora->ScannerDevice() : std::string(); }
int EditorScan(TForm* owner, const std::string& directory) { return Rozora ? Rozora->ScanPage(owner, directory) : 0; }
