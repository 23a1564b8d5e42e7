// The frame editor: the MDI child in which one frame of the project is
// painted on. It edits a private bitmap copy of the frame; only storing
// puts it into the project. What it edits (the bitmap, undo and redo, the
// selection, the marker) is its model, editor/core/FrameEdit; the window
// shows the model and maps the pointer to the drawing tools.
#pragma once

#include <memory>
#include <string>

#include "editor/core/FrameEdit.h"
#include "editor/core/Project.h"
#include "editor/core/draw/Tool.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Image.h"
#include "platform/ui/StdCtrls.h"

class TGifClientForm : public TForm {
public:
  TGifClientForm();
  ~TGifClientForm() override;

  // Components
  TControlBar* ControlBar1;
  TPanel *Panel1, *Panel2;
  TEditN* PenWidthEdit;
  TShape *ColorShape, *BrushShape;
  TSpeedButton *ChangePenColor, *ChangeBrushColor;
  TComboBox *PenStyleCB, *BrushStyleCB;
  TScrollBox* ScrollBox1;
  TPanel* ImagePanel;
  TImage* FramePaint;   // its bitmap is the frame being edited
  TShape* SelPanel;     // the dotted frame of the floating selection
  TImage* SelectImage;  // the floating picture
  TStatusBar* StatusBar1;
  TColorDialog ColorDialog1;

  // The model: the frame bitmap (the bitmap of FramePaint), its undo and
  // redo pictures, the selection, the marker and the kept transparency;
  // the tools draw on it.
  TFrameEdit Model;

  // State
  bool Drawing = false;
  // The model's selection rectangle and frame index, under the names the
  // other windows and the tests know.
  const TRect& SelRect = Model.SelRect();
  const Integer& FrameIndex = Model.Index();
  Integer BaseWidth = 0, BaseHeight = 0;

  // The frame bitmap (its canvas is Model.Canvas()).
  TBitmap& FrameBitmap();

  // Opens the editor on a picture of frame `index`: the panel takes the
  // picture's size + 8 and the frame image a copy of it. The frame's
  // transparent pixels stay so until they are drawn on.
  void OpenOn(TBitmap& picture, Integer index, const TPixelMask& transparent = {});

  // The frame position of a pointer position over the frame image (halves
  // to even), as the move and release handlers map it.
  TPoint MapPointer(Integer X, Integer Y);
  // The tool that is down on the main window's drawing tool bar.
  TToolKind CurrentTool() const;

  // Mouse handlers of the frame image and of the floating picture.
  void FramePaintMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void FramePaintMouseMove(TShiftState Shift, Integer X, Integer Y);
  void FramePaintMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void SelectImageMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void SelectImageMouseMove(TShiftState Shift, Integer X, Integer Y);
  void SelectImageMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);

  // Pen and brush settings.
  void PenWidthEditChange(TPersistent* Sender);
  void ChangePenColorClick(TPersistent* Sender);
  void ChangeBrushColorClick(TPersistent* Sender);
  void PenStyleCBChange(TPersistent* Sender);
  void BrushStyleCBChange(TPersistent* Sender);
  // The entries of the style lists: a line in the pen style across white,
  // a black fill in the brush style.
  void PenStyleCBDrawItem(TCanvas& Canvas, Integer Index, const TRect& Rect);
  void BrushStyleCBDrawItem(TCanvas& Canvas, Integer Index, const TRect& Rect);
  // Copies pen colour, pen width, brush colour, pen style and brush style
  // into the frame's canvas, in this order.
  void ApplyToolSettings();

  // Selection, clipboard, undo and storing.
  bool HasFloatingSelection() const;
  // The frame pixel where the floating picture lands when it is stamped.
  TPoint SelectionOrigin() const;
  void StampSelection();
  // The cursor over the frame's picture (the cross while a drawing tool is down).
  void SetPictureCursor(TCursor cursor) { FramePaint->SetCursor(cursor); }
  void CopySelection();
  void CutSelection();
  void ClearSelection();
  void PasteFromClipboard();
  void UndoEdit();
  void RedoEdit();
  void ShowRealSize();
  // Scales the editing panel by a factor (halves to even), or halves it by
  // integer division; never below 1 x 1 for the frame image.
  void ScalePanel(double factor);
  void HalvePanel();
  // Writes the frame bitmap into frame FrameIndex of the project image;
  // the marker is emptied.
  void StoreFrame();
  // Asks "Frame was modified Save changes?" when the marker is set: Yes
  // stores, No does nothing, Cancel raises EAbort.
  void ConfirmSaveFrame();
  bool Modified() const;
  // Whether Undo and Redo have a picture to go back to.
  bool CanUndo() const;
  bool CanRedo() const;

  void FormShow(TPersistent* Sender);
  void FormCloseQuery(TPersistent* Sender, bool& CanClose);
  void FormClose(TPersistent* Sender, TCloseAction& Action);

private:
  // Whether the select tool may make a selection: only at the frame's real
  // size, else the window says so.
  bool SelectionAllowed();
  // Shows what changed in the model.
  void ModelChanged(TFrameEditEvent event);
  void ShowReadOut(Integer x, Integer y);
  // Widens the read-out panels to their longest texts and the window to them.
  void FitReadOut();
  void SetPanelSize(Integer width, Integer height);
  // Shows the floating picture of w x h over frame pixel (x, y), where it
  // lands, inside its dotted frame.
  void PlaceSelection(Integer x, Integer y, Integer w, Integer h);
  TLabel* BandLabel(TWinControl* parent, const std::string& text, Integer left, bool heading = false);

  // Closes the window with its question; answers whether it closed.
  bool CloseBeforeChange();
  void StopGuarding();

  std::unique_ptr<TDrawTool> tool_;  // the tool of the press being followed
  TMouseButton pressed_ = mbLeft;    // the button that began it
  bool shown_ = false;
  bool closed_ = false;
  TProjectSubscription guard_;
};

extern TGifClientForm* GifClientForm;

// The class library's name of a colour: one of the sixteen basic colours
// ("clRed"), else "$" and eight upper-case hexadecimal digits.
std::string ColorText(TColor color);
// Red, green and blue as six upper-case hexadecimal digits.
std::string HexText(TColor color);
