// What the main window offers every other window without their knowing it:
// the pictures of buttons and tree nodes, the start folder, the scanner
// setting, the drawing tools and edit commands the frame editor works with,
// the status bar's text, the replacement of the project with its question
// and its recent-list bookkeeping, and the commands of the start-up choice.
// Each is empty (none, nothing) while there is no main window. The project
// itself is EditorProject() (editor/core/Project.h).
#pragma once

#include <memory>
#include <string>

#include "editor/core/draw/Tool.h"

class TForm;
class TGIFImage;
class TImageList;
class TPersistent;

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
// Status panel 1 of the main window says text at once: the status bar is
// repainted.
void EditorShowStatus(const std::string& text);
// What status panel 1 says (empty without a main window).
std::string EditorStatus();
// Status panel 1 of the main window says "Frame N of M" for the frame of
// that index, in room for the last frame's counter.
void EditorShowFrameCounter(Integer index, Integer count);
// Status panel 0 of the main window says text at once.
void EditorShowMessage(const std::string& text);
// The main window's progress bar back at 0.
void EditorResetProgress();
// The shown copy of the project reports its progress and the painter's
// frames through the main window's status and progress bars.
void EditorConnectShownCopy(TGIFImage& copy);
// Asked before a window replaces the open project: the project's guards
// (an open frame editor closes with its question), then "Save changes?"
// with Yes, No and Cancel when the project was changed, or, with
// evenUnchanged, whenever one is open; Yes saves as the Save command does.
// Answers whether the project may be replaced (false without a main window).
bool EditorConfirmReplace(bool evenUnchanged);
// Makes image the project with fileName (empty for a new project); the
// opened file, or the name of the project it replaces, joins the recent
// list, and the windows follow. caption, when not empty, is then the main
// window's caption in place of the one it shows for the project.
void EditorReplaceProject(std::unique_ptr<TGIFImage> image, const std::string& fileName,
                          const std::string& caption = {});

// The commands of the start-up choice dialog.
enum class TStartupCommand {
  Create,        // Create
  Open,          // Open
  GIFWizard,     // the GIF wizard
  ImportWizard,  // Create, then the import wizard on the new project
};
// Runs the main window's command for sender.
void EditorRunStartupCommand(TStartupCommand command, TPersistent* sender);
