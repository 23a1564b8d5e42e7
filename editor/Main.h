// The editor's main window: the MDI frame with the menus, the three tool
// bars, the progress panel with the links, and the status bar. It owns the
// project state, switches the command groups, shows progress and the GIF
// library's warnings, and keeps the settings and the recent-project list.
// Its menu items and tool buttons are made from the table of its commands
// (MainCommands.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/AviOperations.h"
#include "editor/EditorServices.h"
#include "editor/MainCommands.h"
#include "editor/Settings.h"
#include "editor/core/Project.h"
#include "editor/core/draw/Tool.h"
#include "editor/core/effects/Transitions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

class TRozora : public TForm {
public:
  TRozora();
  ~TRozora() override;

  // Components
  TMainMenu* MainMenu1;
  TMenuItem *File1, *Create1, *Open1, *Save1, *Saveas1, *GIFWizard1, *MapofGIF1, *Optimizepalette1,
      *Optimize1, *Lastprojects1, *Close1;
  TMenuItem *Edit2, *Undo1, *Redo1, *Cut1, *Copy1, *Paste1, *Delete2;
  TMenuItem *Frame1, *Save2, *Exchange1, *Addframe1, *Edit1, *Delete1, *Moveframe1, *Frameoption1;
  TMenuItem *Draw1, *Insertfromfile1, *Export1, *Scan1;
  TMenuItem *GIF1, *Extensions1, *Globalpalette1;
  TMenuItem *Effect1, *Fallwall1, *Rain1, *Moveapart1, *Lines1, *Mosaic1;
  TMenuItem *View1, *Scale50B, *Scale100B, *Scale50S, *Scale100S, *Realsize1;
  TMenuItem *Window1, *Cascade1, *Tile1, *ArrangeIcons1, *Next1, *Previous1;
  TMenuItem *Help1, *Help2, *Homepage1, *About1;

  // The pictures of the tool bars, the menus, the preview and the tool
  // windows; each asks for its pictures by name (MainPictures.cpp).
  TImageList* ImageList1;
  TControlBar* ControlBar1;
  TToolBar* ToolBar1;
  TToolButton *CreateButton, *OpenButton, *SaveButton, *WizardButton, *ImportButton, *UndoButton,
      *RedoButton, *CutButton, *CopyButton, *PasteButton, *DeleteButton, *ToolButton2, *CloseButton;
  TToolBar* ToolBar4;
  TToolButton *CursorlButton, *SelectButton, *GetColorButton, *PenButton, *LongPenButton, *LineButton,
      *QuadButton, *EllipseButton, *FillButton, *TextButton;
  TToolBar* ToolBar3;
  TToolButton *GlobalOption, *ExtensButton, *OptimizeButton, *ImportFrameButton, *ExportFrameButton,
      *ScanButton;

  TPanel* Panel1;
  TLabel *Label1, *Label3;  // "Progress:", white under black
  TProgressBar* ProgressBar;
  TLabel *Label5, *Label6;  // the contact address, white under blue
  TLabel *Label2, *HomePage;
  TStatusBar* StatusBar;

  std::unique_ptr<TOpenDialog> OpenGifDialog;
  std::unique_ptr<TSaveDialog> SaveGif;
  std::unique_ptr<TSaveDialog> ExportDialog1;
  std::unique_ptr<TOpenPictureDialog> ImportDialog1;

  // The project: its image, file name and flags, and every change of it
  // (editor/core). The windows reach it through EditorProject().
  TProject Project;
  // The main window's own following of the project (ProjectChanged).
  TProjectSubscription projectListener_;
  TToolKind drawingTool_ = TToolKind::Cursor;
  std::string StartDir;

  // Handlers and operations
  void FormShow(TPersistent* Sender);
  void FormClose(TPersistent* Sender, TCloseAction& Action);
  void FormResize(TPersistent* Sender);
  // Switches the item and the button of every command in group, the tool
  // bars of the group and, for the project group, the preview's commands.
  void EnableCommandGroup(TCommandGroup group, bool on);
  // The project group and the drawing group.
  void EnableProjectCommands(bool on);
  void EnableDrawingTools(bool on);
  void ReleaseToolButtons();
  void ShowHintInStatus(TPersistent* Sender);
  void ImageWarning(TPersistent* Sender, Byte Severity, const std::string& Message);
  void ImageProgress(TPersistent* Sender, TProgressStage Stage, Byte PercentDone, bool RedrawNow,
                     const TRect& R, const std::string& Msg);
  // The painter's OnBeforeFrame and OnAnimationEnd: the frame counter.
  void PainterFrameChanged(TPersistent* Sender);
  // Status panel 1 says text; panel 0 gives way as far as the text needs,
  // leaving panel 1 at least 100 pixels. Written as the frame counter of
  // count frames, it keeps the room of the last frame's counter, so that
  // the panels stay put while an animation plays.
  void ShowInFramePanel(const std::string& text, Integer count = 0);
  // The frame counter (FrameCounterText) in panel 1.
  void ShowFrameCounter(Integer index, Integer count);
  // A tool button: stamps a floating selection, presses the button and gives
  // the frame image the cross cursor for every tool but the cursor.
  void ToolButtonClick(TToolButton* button);
  // The drawing tool that is down; the tool buttons show it.
  TToolKind DrawingTool() const { return drawingTool_; }
  // Makes tool the drawing tool, which its button alone shows pressed.
  void SelectDrawingTool(TToolKind tool);
  void CloseButtonClick(TPersistent* Sender);

  // The frame editor (MainFrameEditor.cpp).
  // "Save current frame": stores the edited frame when the frame editor is
  // the active child.
  void SaveFrameClick(TPersistent* Sender);
  // The View menu's zoom commands (Scale50B, Scale100B, Scale50S,
  // Scale100S, Realsize1).
  void ZoomClick(TMenuItem* item);

  // Project lifecycle
  // The project's file name joins the recent list, and the project closes.
  void CloseProject();
  // What the main window shows of the project (caption, command groups,
  // frame counter) follows each change of it.
  void ProjectChanged(const TProjectChange& change);
  // Asked before anything replaces the open project (Open, Create, the
  // wizards, AVI conversion): first the project's guards (an open frame
  // editor closes with its question), then, when the project was changed
  // since it was opened, created or saved, "Save changes?" with Yes, No and
  // Cancel; Yes saves as the Save command does. Answers whether the caller
  // may replace it: not after Cancel, nor when the save was cancelled or
  // failed (its error is shown then). With evenUnchanged, an unchanged open
  // project is asked about too.
  bool ConfirmProjectReplace(bool evenUnchanged = false);
  // Makes image the project with fileName (empty: a new project, "New
  // Gif" in the caption); the windows follow.
  void ReplaceProject(std::unique_ptr<TGIFImage> image, const std::string& fileName);
  // The Save command; answers whether the file was written (not when a
  // dialog on the way was cancelled).
  bool SaveProject();
  // Writes the project to name in the format its extension selects; name
  // becomes the project's (and, with caption, the caption's) unless the
  // JPEG options are cancelled. Answers whether the file was written.
  bool SaveProjectAs(const std::string& name, bool caption);
  // A file dialog opens in the folder of the project's file; without one,
  // where the last file was chosen, else in the home folder.
  void PrepareFileDialog(TOpenDialog& dialog) const;
  // Every project image starts with the window's warning and progress
  // handlers and the window colour behind it.
  void SetUpProjectImage(TGIFImage& image);
  // The shown copy reports progress and the painter's frames through the
  // window.
  void ConnectShownCopy(TGIFImage& copy);
  // The copy the windows show and the frame the frame commands act on
  // (the project's view); none and -1 while there is no view.
  TGIFImage* ShownCopy() const { return Project.View() ? Project.View()->ShownCopy() : nullptr; }
  Integer ShownFrame() const { return Project.View() ? Project.View()->ShownFrame() : -1; }
  void OpenProjectFile(const std::string& name);
  void OpenButtonClick(TPersistent* Sender);
  void CreateButtonClick(TPersistent* Sender);
  // The GIF wizard, made anew for every run.
  void GIFWizard1Click(TPersistent* Sender);
  void SaveButtonClick(TPersistent* Sender);
  void Saveas1Click(TPersistent* Sender);
  // "Optimize color map": one global table for the preview's copy.
  void Optimize1Click(TPersistent* Sender);

  // Transition effects over a run of frames
  void Fallwall1Click(TPersistent* Sender);
  void Rain1Click(TPersistent* Sender);
  void Moveapart1Click(TPersistent* Sender);
  void Lines1Click(TPersistent* Sender);
  void Mosaic1Click(TPersistent* Sender);

  // Frame commands
  void Exchange1Click(TPersistent* Sender);
  void Moveframe1Click(TPersistent* Sender);
  void Export1Click(TPersistent* Sender);
  void Insertfromfile1Click(TPersistent* Sender);
  void ScanButtonClick(TPersistent* Sender);
  // Puts the scanned picture "gif.dat" of the start directory into the
  // current frame.
  void LoadScannedFrame();
  void AboutClick(TPersistent* Sender);
  // The scanner device named in the settings ("Scanner"); empty: the first found.
  std::string ScannerDevice() const;
  // A page from that scanner as "gif.dat" in directory (TewlinScan over
  // owner); while the scanner is looked for, the busy cursor and the status
  // bar say so.
  Byte ScanPage(TForm* owner, const std::string& directory);
  // The frame of the project image at the preview's current frame, also an
  // empty one; else EInvalidGraphicOperation with a message for the user.
  TGIFSubImage& CurrentProjectFrame();
  // The same frame when it has a picture; else EInvalidGraphicOperation.
  TGIFSubImage& CurrentPictureFrame();

  // The tool windows: each is made on first use and shown in its normal
  // size when it is open.
  void GlobalOptionClick(TPersistent* Sender);
  void OptimizeButtonClick(TPersistent* Sender);
  // The extension explorer and the import wizard.
  void Extensions1Click(TPersistent* Sender);
  void MapofGIF1Click(TPersistent* Sender);
  // The start-up choice "Import Wizard": Create, then the import wizard on
  // the new project (none when Create made none).
  void ImportWizardAfterCreate(TPersistent* Sender);

  // Whether an AVI conversion or export is running (AviOperations.h).
  bool AviRunning() const { return avi_->Running(); }

  // Settings, recent projects, clipboard and links
  void LoadWindowSettings();
  void SaveWindowSettings();
  // The recent projects, oldest first, which the items of "Last projects"
  // show in the same order.
  std::vector<std::string> RecentProjects;
  void AddRecentProject(const std::string& name);
  void RecentProjectClick(TPersistent* Sender);
  void LoadRecentProjects();
  void SaveRecentProjects();
  void UpdatePasteCommand();
  void HomePageClick(TPersistent* Sender);
  void Help2Click(TPersistent* Sender);
  void Label6Click(TPersistent* Sender);
  void ShellOpen(const std::string& address);

  // The file of the recent-project list, beside the settings, and where an
  // earlier editor kept it: the start folder.
  std::string RecentFileName() const;
  std::string EarlierRecentFileName() const;
  // The addresses behind the links.
  std::string HomePageAddress() const;
  std::string HelpPageAddress() const;
  std::string ContactAddress() const;

private:
  // What this window does for the other windows, installed while it
  // exists (MainServices.cpp).
  class TServices final : public TEditorServices {
  public:
    explicit TServices(TRozora& window) : window_(window) {}
    TImageList* Images() override;
    std::string StartFolder() override;
    std::string Scanner() override;
    int Scan(TForm* owner, const std::string& directory) override;
    TToolKind Tool() override;
    void PressCursorTool() override;
    void EnableDrawing(bool on) override;
    void EnableUndo(bool on) override;
    void EnableRedo(bool on) override;
    void ShowStatus(const std::string& text) override;
    std::string Status() override;
    void ShowCounter(Integer index, Integer count) override;
    void ShowMessage(const std::string& text) override;
    void ResetProgress() override;
    void ConnectCopy(TGIFImage& copy) override;
    bool ShowFrameEditor() override;
    void OpenFrameEditor(TBitmap& picture, Integer index, const TPixelMask& transparent) override;
    bool ConfirmReplace(bool evenUnchanged) override;
    void ReplaceWith(std::unique_ptr<TGIFImage> image, const std::string& fileName,
                     const std::string& caption) override;
    void RunStartupCommand(TStartupCommand command, TPersistent* sender) override;

  private:
    TRozora& window_;
  };
  TServices services_{*this};
  // The conversion of a video into a project and the export as a video.
  std::unique_ptr<TAviOperations> avi_;

  // Runs an effect on the preview's copy, storing each rewritten frame in
  // the project, then gives the preview a fresh copy.
  void RunEffect(TCursor cursor, const std::function<void(TGIFImage& copy, const TStoreFrameCallback& store)>& effect);
  // The menus and the tool bars, from the commands' table.
  void BuildMenus();
  void BuildToolBars();
  void BuildBottomPanel();
  std::string Address(const char* name, const char* fallback) const;

  TClipboardViewer clipboardViewer_;
  // What status panel 1 needs of the window's width.
  Integer framePanelRoom_ = 100;
};

extern TRozora* Rozora;

// The names of ImageList1's pictures, in index order.
const std::vector<std::string>& MainImageNames();

// The frame counter of the status bar: " Frame 3 of 12" for index 2 of 12.
std::string FrameCounterText(Integer index, Integer count);
