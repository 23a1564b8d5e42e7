// What the main window offers every other window without their knowing it:
// the pictures of buttons and tree nodes, the start folder and the scanner
// setting. Each is empty (none) while there is no main window.
#pragma once

#include <string>

class TForm;
class TImageList;

// The main window's image list; its pictures by name in MainImageNames().
TImageList* EditorImages();
// The folder that was current when the editor started; the scanner writes
// its page there.
std::string EditorStartDir();
// The scanner device named in the settings ("Scanner"); empty: the first found.
std::string EditorScannerDevice();
// Asks the scanner for a page into directory for owner, showing that it is
// looking meanwhile (TewlinScan's answer; 0 without a main window).
int EditorScan(TForm* owner, const std::string& directory);
