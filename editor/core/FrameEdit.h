// The frame editor's model: the picture of one project frame being painted
// on, apart from the window that shows it. It holds the frame bitmap and its
// index, the one-level undo and redo pictures, the selection and the
// floating picture, the modification marker and the pixels that stay
// transparent; it tells its window what changed, and the window shows it
// (the marker in its status bar, the floating picture in its dotted frame,
// the main window's Undo and Redo). It is what the drawing tools draw on;
// the window keeps the pointer: it maps pointer positions to frame pixels
// and hands them to the tools.
#pragma once

#include <functional>
#include <memory>

#include "editor/core/PixelMask.h"
#include "editor/core/draw/KeptTransparency.h"
#include "editor/core/draw/Tool.h"
#include "platform/graphics/Graphics.h"

class TProject;

// What changed in the model. Each is told at every setting, also when the
// value stays what it was, as the window's panels and commands were written
// at every setting.
enum class TFrameEditEvent {
  Modified,        // the marker was set or emptied
  History,         // Undo and Redo were switched on or off
  SelectionMade,   // a floating picture came: selected or pasted
  SelectionMoved,  // the floating picture's landing place moved (dragging)
  SelectionGone,   // the floating picture was stamped into the frame
  Pixels,          // the model changed the frame bitmap (a tool's strokes are the window's)
};

class TFrameEdit : public TDrawHost {
public:
  // A model with a bitmap of its own.
  TFrameEdit();
  ~TFrameEdit() override;
  TFrameEdit(const TFrameEdit&) = delete;
  TFrameEdit& operator=(const TFrameEdit&) = delete;

  // The model edits shown from now on, in place of its own bitmap (which
  // goes, with what it held): the bitmap of the window's picture control,
  // which outlives the model.
  void UseBitmap(TBitmap& shown);
  // The frame bitmap being edited and its canvas, on which the tools draw.
  TBitmap& Frame() const { return *frame_; }
  TCanvas& Canvas() const;

  // Starts on a copy of picture, frame `index` of the project, with its
  // transparent pixels (none: every pixel is opaque). The marker, the
  // selection and the undo pictures stay as they are.
  void Open(TBitmap& picture, Integer index, const TPixelMask& transparent = {});
  // The index of the edited frame in the project image.
  const Integer& Index() const { return index_; }

  // The pixels that storing leaves transparent, followed through every
  // change.
  TKeptTransparency& Transparency() { return kept_; }
  // A new tool of the kind for a press, drawing on the frame through the
  // model and followed by the kept transparency.
  std::unique_ptr<TDrawTool> Follow(TToolKind kind);

  // --- What the tools draw on: the frame's canvas, the press and last
  // positions (StartX, StartY, LastX, LastY), the rubber band's pen mode.
  TCanvas& FrameCanvas() override { return Canvas(); }
  void BeginRubberBand() override;
  // After the pen mode is restored: the window copies its pen and brush
  // settings into the canvas again.
  std::function<void()> OnRubberBandEnded;
  void EndRubberBand() override;
  // The select tool's release: when MaySelect allows it (none: always),
  // selects from the press position to the pointer position as it is.
  std::function<bool()> MaySelect;
  bool MakeSelection(Integer pointerX, Integer pointerY) override;

  // --- Undo and redo: one level each.
  // Makes both pictures empty and switches Undo and Redo off (the window is
  // shown). History.
  void ResetHistory();
  // Frees both pictures (the window closes); Undo and Redo stay as they
  // are.
  void FreeHistory();
  // The frame as it was before the last change that took a snapshot, and as
  // it was before the last Undo; none after FreeHistory.
  TBitmap* UndoBitmap() const { return undo_.get(); }
  TBitmap* RedoBitmap() const { return redo_.get(); }
  bool CanUndo() const { return canUndo_; }
  bool CanRedo() const { return canRedo_; }
  // The frame into the undo picture; Undo on. History.
  void Snapshot();
  // With Undo on: the frame into the redo picture and the undo picture into
  // the frame; Redo on, Undo off; a floating picture is then stamped.
  // History, then Pixels. Nothing with Undo off.
  void Undo();
  // With Redo on: the redo picture into the frame (the undo picture stays,
  // so Undo and Redo alternate between two states); Redo off, Undo on.
  // History, then Pixels. Nothing with Redo off.
  void Redo();

  // --- The selection and the floating picture.
  // The frame rectangle the last selection was copied from (left and top
  // inclusive); all zero until the first. A paste leaves it.
  const TRect& SelRect() const { return selRect_; }
  // Whether a floating picture is shown over the frame.
  bool HasFloatingSelection() const { return floating_; }
  // The floating picture; it stays after it has been stamped.
  TBitmap& FloatingPicture() const { return *picture_; }
  // The frame pixel where the floating picture lands when it is stamped.
  TPoint SelectionOrigin() const { return origin_; }
  // Selects from corner a to corner b: the corners are put in order, a is
  // raised to at least (0, 0) and b lowered to at most the frame's size;
  // the floating picture is a copy of the rectangle, with the frame's
  // palette, and lands where it was copied from. Undo goes off although the
  // press took a snapshot. SelectionMade, then History.
  void Select(TPoint a, TPoint b);
  // The picture becomes the floating picture at (0, 0), replacing one that
  // floats without stamping it; the frame grows to hold it. The caller has
  // taken the snapshot. SelectionMade, Pixels, then Modified (set).
  void Paste(TBitmap& picture);
  // The floating picture's landing place moves by (dx, dy). SelectionMoved.
  void MoveSelection(Integer dx, Integer dy);
  // Draws the floating picture on the frame where it lands, with the
  // canvas's copy mode, and lets it go. SelectionGone, then Pixels.
  void Stamp();
  // Whiteness over the selection (the rectangle it was copied from and, by
  // stamping, where it lands) or, without one, over the whole frame; the
  // whitened pixels are opaque. Cut and Delete, after their snapshot.
  // Pixels, then Modified (set).
  void Whiten();

  // --- The marker and storing.
  // Whether the frame was changed since it was opened or stored.
  bool Modified() const { return modified_; }
  void SetModified(bool modified);
  // The marker as the status bar shows it: "Modified" or empty.
  const char* MarkerText() const { return modified_ ? "Modified" : ""; }
  // Puts the frame into frame Index() of project, with the pixels that stay
  // transparent, and empties the marker. Raises EAbort, changing nothing,
  // without a project or while none is open.
  void Store(TProject* project);

  // Hears every change; none: nobody hears.
  std::function<void(TFrameEditEvent)> OnChange;

private:
  void Tell(TFrameEditEvent event);

  std::unique_ptr<TBitmap> own_;  // the model's own bitmap until UseBitmap
  TBitmap* frame_;
  Integer index_ = 0;
  TKeptTransparency kept_;
  std::unique_ptr<TBitmap> undo_, redo_;
  bool canUndo_ = false, canRedo_ = false;
  TPenMode savedPenMode_ = pmBlack;  // the pen mode the rubber band replaced
  TRect selRect_{0, 0, 0, 0};
  std::unique_ptr<TBitmap> picture_;
  bool floating_ = false;
  TPoint origin_{0, 0};
  bool modified_ = false;
};
