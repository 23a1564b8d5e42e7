// What the main window offers every other window without their knowing it:
// the pictures of buttons and tree nodes, the start folder, the scanner
// setting, and the drawing tools and edit commands the frame editor works
// with. Each is empty (none, nothing) while there is no main window.
#pragma once

#include <string>

#include "editor/core/draw/Tool.h"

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

// The tool that is down on the main window's drawing tool bar (ToolBar4);
// the cursor when none is, or without a main window.
TToolKind EditorDrawingTool();
// A frame editor is shown: every tool button is released, the cursor tool
// pressed and the drawing tool bar enabled.
void EditorPressCursorTool();
// The main window's drawing group (the Edit commands and the drawing tool
// bar) on or off; switched on, Paste is then offered only while the
// clipboard holds a bitmap.
void EditorEnableDrawingTools(bool on);
// The main window's Undo and Redo commands (button and menu item each).
void EditorEnableUndo(bool on);
void EditorEnableRedo(bool on);
