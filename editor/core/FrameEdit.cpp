// The frame editor's model: the frame bitmap, undo and redo, the selection,
// the marker and storing.
#include "editor/core/FrameEdit.h"

#include <algorithm>
#include <utility>

#include "editor/core/Project.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/SysUtils.h"

// Keeps one frame bitmap as the state that painting, selecting, undoing and storing share, and
// reports changes through Tell to a single callback. frame_ points at the bitmap in use: the one
// in own_ at first, later the one given to UseBitmap. kept_ records the transparent pixels beside
// it and gets a matching call when the model replaces, stamps or whitens the bitmap, so the two
// must change in step. Select and Paste fill picture_ and origin_, and Stamp draws that picture
// into the frame.
TFrameEdit::TFrameEdit()
    : own_(std::make_unique<TBitmap>()),
      frame_(own_.get()),
      undo_(std::make_unique<TBitmap>()),
      redo_(std::make_unique<TBitmap>()),
      picture_(std::make_unique<TBitmap>()) {}

TFrameEdit::~TFrameEdit() = default;

void TFrameEdit::UseBitmap(TBitmap& shown) {
  // Given the model's own bitmap, going on would free the very bitmap that frame_ points to.
  if (&shown == frame_) return;
  frame_ = &shown;
  own_.reset();
}

TCanvas& TFrameEdit::Canvas() const { return *frame_->Canvas(); }

void TFrameEdit::Tell(TFrameEditEvent event) {
  if (OnChange) OnChange(event);
}

void TFrameEdit::Open(TBitmap& picture, Integer index, const TPixelMask& transparent) {
  frame_->Assign(&picture);
  kept_.Open(*frame_, transparent);
  index_ = index;
  Tell(TFrameEditEvent::Pixels);
}

std::unique_ptr<TDrawTool> TFrameEdit::Follow(TToolKind kind) { return kept_.Follow(kind, *frame_, *this); }

void TFrameEdit::BeginRubberBand() {
  TPen* pen = Canvas().Pen();
  // Calls must pair with EndRubberBand: a second begin would save pmNotXor as the mode to restore.
  // In that mode, drawing the same line twice brings the old pixels back.
  savedPenMode_ = pen->Mode();
  pen->SetMode(pmNotXor);
}

void TFrameEdit::EndRubberBand() {
  Canvas().Pen()->SetMode(savedPenMode_);
  if (OnRubberBandEnded) OnRubberBandEnded();
}

bool TFrameEdit::MakeSelection(Integer pointerX, Integer pointerY) {
  if (MaySelect && !MaySelect()) return false;
  Select({StartX, StartY}, {pointerX, pointerY});
  return true;
}

// ---------------------------------------------------------------------------
// Undo and redo

void TFrameEdit::ResetHistory() {
  undo_ = std::make_unique<TBitmap>();
  redo_ = std::make_unique<TBitmap>();
  canUndo_ = canRedo_ = false;
  Tell(TFrameEditEvent::History);
}

void TFrameEdit::FreeHistory() {
  undo_.reset();
  redo_.reset();
}

void TFrameEdit::Snapshot() {
  if (!undo_) undo_ = std::make_unique<TBitmap>();
  undo_->Assign(frame_);
  kept_.Snapshot();
  canUndo_ = true;
  Tell(TFrameEditEvent::History);
}

void TFrameEdit::Undo() {
  // FreeHistory drops the pictures but leaves the flags, so the flag alone does not prove that a
  // picture exists.
  if (!canUndo_ || !undo_) return;
  if (!redo_) redo_ = std::make_unique<TBitmap>();
  // The current frame must be saved before the next line overwrites it, or Redo would bring back
  // the undone state.
  redo_->Assign(frame_);
  frame_->Assign(undo_.get());
  kept_.Undo();
  canRedo_ = true;
  canUndo_ = false;
  Tell(TFrameEditEvent::History);
  if (floating_) Stamp();
  Tell(TFrameEditEvent::Pixels);
}

void TFrameEdit::Redo() {
  if (!canRedo_ || !redo_) return;
  frame_->Assign(redo_.get());
  kept_.Redo();
  canRedo_ = false;
  canUndo_ = true;
  Tell(TFrameEditEvent::History);
  Tell(TFrameEditEvent::Pixels);
}

// ---------------------------------------------------------------------------
// The selection and the floating picture

void TFrameEdit::Select(TPoint a, TPoint b) {
  Integer ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
  // Each axis is sorted by itself: (30, 5) to (10, 20) becomes (10, 5) to (30, 20). In a frame 25
  // wide and 25 high the right edge then drops to 25, giving a 15 by 15 picture.
  if (bx < ax) std::swap(ax, bx);
  if (by < ay) std::swap(ay, by);
  ax = std::max<Integer>(ax, 0);
  ay = std::max<Integer>(ay, 0);
  bx = std::min(bx, frame_->Width());
  by = std::min(by, frame_->Height());
  selRect_ = TRect{ax, ay, bx, by};
  // A press and release outside the frame select nothing.
  const Integer w = std::max<Integer>(bx - ax, 0), h = std::max<Integer>(by - ay, 0);
  picture_->SetSize(w, h);
  picture_->Canvas()->CopyRect(TRect{0, 0, w, h}, &Canvas(), selRect_);
  picture_->SetPalette(CopyPalette(frame_->GetPalette()));
  kept_.Select(selRect_);
  origin_ = {selRect_.Left, selRect_.Top};
  floating_ = true;
  Tell(TFrameEditEvent::SelectionMade);
  canUndo_ = false;
  Tell(TFrameEditEvent::History);
}

void TFrameEdit::Paste(TBitmap& picture) {
  const Integer w = picture.Width(), h = picture.Height();
  // Each side only grows: a 40 by 10 picture pasted into a 32 by 32 frame makes it 40 by 32.
  if (w > frame_->Width()) frame_->SetWidth(w);
  if (h > frame_->Height()) frame_->SetHeight(h);
  kept_.Resize(frame_->Width(), frame_->Height());
  kept_.Paste(w, h);
  picture_->Assign(&picture);
  origin_ = {0, 0};
  floating_ = true;
  Tell(TFrameEditEvent::SelectionMade);
  Tell(TFrameEditEvent::Pixels);
  SetModified(true);
}

void TFrameEdit::MoveSelection(Integer dx, Integer dy) {
  // The place is not clamped, so it may become negative or lie beyond the frame.
  origin_.X += dx;
  origin_.Y += dy;
  Tell(TFrameEditEvent::SelectionMoved);
}

void TFrameEdit::Stamp() {
  Canvas().Draw(origin_.X, origin_.Y, picture_.get());
  kept_.Stamp(origin_.X, origin_.Y);
  floating_ = false;
  Tell(TFrameEditEvent::SelectionGone);
  Tell(TFrameEditEvent::Pixels);
}

void TFrameEdit::Whiten() {
  TCanvas& canvas = Canvas();
  // Stamp draws in this mode too, so the landing place turns white as well; the mode must go back
  // to cmSrcCopy afterwards, or later stamps would also draw white.
  canvas.SetCopyMode(cmWhiteness);
  if (floating_) {
    canvas.CopyRect(selRect_, &canvas, selRect_);
    const TPoint origin = origin_;
    Stamp();
    // Whitened pixels are painted on: they are opaque.
    kept_.Paint(selRect_);
    kept_.Paint(TRect{origin.X, origin.Y, origin.X + picture_->GetWidth(), origin.Y + picture_->GetHeight()});
  } else {
    const TRect all{0, 0, frame_->Width(), frame_->Height()};
    canvas.CopyRect(all, &canvas, all);
    kept_.Paint(all);
  }
  canvas.SetCopyMode(cmSrcCopy);
  Tell(TFrameEditEvent::Pixels);
  // Unlike the drawing tools, the change would otherwise be lost on close.
  SetModified(true);
}

// ---------------------------------------------------------------------------
// The marker and storing

void TFrameEdit::SetModified(bool modified) {
  modified_ = modified;
  Tell(TFrameEditEvent::Modified);
}

void TFrameEdit::Store(TProject* project) {
  if (!project || !project->IsOpen()) throw EAbort("");
  project->StoreFrame(index_, *frame_, &kept_.Pixels());
  // Reached only when StoreFrame returns, so a store that throws leaves the marker as it was.
  SetModified(false);
}
