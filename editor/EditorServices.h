// What the main window offers every other window without their knowing it:
// the pictures of buttons and tree nodes, the start folder, the scanner
// setting, the drawing tools and edit commands the frame editor works with,
// the status bar's text, the frame editor's window, the replacement of the
// project with its question and its recent-list bookkeeping, and the
// commands of the start-up choice. The main window gives them by installing
// its TEditorServices; while none is installed each is empty (none,
// nothing). The project itself is EditorProject() (editor/core/Project.h).
#pragma once

#include <memory>
#include <string>

#include "editor/core/draw/Tool.h"

class TBitmap;
class TForm;
class TGIFImage;
class TImageList;
class TPersistent;
class TPixelMask;

// The commands of the start-up choice dialog.
enum class TStartupCommand {
  Create,        // Create
  Open,          // Open
  GIFWizard,     // the GIF wizard
  ImportWizard,  // Create, then the import wizard on the new project
};

// The services as a window that gives them implements them; the functions
// below say what each does. Every default is the answer without a main
// window: nothing is done, and none, empty, 0 or false is answered.
class TEditorServices {
public:
  virtual ~TEditorServices() = default;
  virtual TImageList* Images() { return nullptr; }
  virtual std::string StartFolder() { return {}; }
  virtual std::string Scanner() { return {}; }
  virtual int Scan(TForm*, const std::string&) { return 0; }
  virtual TToolKind Tool() { return TToolKind::Cursor; }
  virtual void PressCursorTool() {}
  virtual void EnableDrawing(bool) {}
  virtual void EnableUndo(bool) {}
  virtual void EnableRedo(bool) {}
  virtual void ShowStatus(const std::string&) {}
  virtual std::string Status() { return {}; }
  virtual void ShowCounter(Integer, Integer) {}
  virtual void ShowMessage(const std::string&) {}
  virtual void ResetProgress() {}
  virtual void ConnectCopy(TGIFImage&) {}
  virtual bool ShowFrameEditor() { return false; }
  virtual void OpenFrameEditor(TBitmap&, Integer, const TPixelMask&) {}
  virtual bool ConfirmReplace(bool) { return false; }
  virtual void ReplaceWith(std::unique_ptr<TGIFImage> image, const std::string& fileName,
                              const std::string& caption);
  virtual void RunStartupCommand(TStartupCommand, TPersistent*) {}
};

// The main window installs its services when it is made and removes them
// when it goes; removing services that are not the installed ones does
// nothing.
void InstallEditorServices(TEditorServices& services);
void RemoveEditorServices(const TEditorServices& services);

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
// A frame editor that is open comes to the front in its normal size;
// answers whether one was open.
bool EditorShowFrameEditor();
// Opens the frame editor on picture, frame index of the project, whose
// transparent pixels stay so until they are drawn on.
void EditorOpenFrameEditor(TBitmap& picture, Integer index, const TPixelMask& transparent);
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

// Runs the main window's command for sender.
void EditorRunStartupCommand(TStartupCommand command, TPersistent* sender);
