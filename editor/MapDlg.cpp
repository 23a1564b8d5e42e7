/*
 * Shows the project's frames as a list with thumbnails beside a full-size view of the selected
 * one, and turns clicks, drags and scans into operations on the project. The handlers ask the
 * project to append, delete, move or store a frame; the project's change events come back to
 * ProjectChanged, which brings thumbnails_, the list entries and the view into step. Entry i of
 * the list, thumbnails_[i] and frame i of the image must therefore mean the same frame. The image
 * is fetched anew through listener_ for each use, as it can be replaced or closed while the window
 * is open.
 */
#include "editor/MapDlg.h"

#include <algorithm>
#include <filesystem>

#include "editor/EditorServices.h"
#include "editor/core/Project.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/uiservices/Tewlin.h"

TMapForm* MapForm = nullptr;

namespace {

// Side of the square thumbnails in pixels; the list's captions are indented by it too.
constexpr Integer kThumbnailSize = 20;

}  // namespace

TMapForm::TMapForm() {
  SetFormStyle(fsMDIChild);
  SetCaption("Import Wizard");
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetClientSize(472, 216);

  Panel1 = Add<TPanel>(this);
  Panel1->SetBounds(8, 8, 145, 201);
  Panel1->SetBevelOuter(bvLowered);
  ImagePicker = Add<TListBox>(Panel1);
  ImagePicker->SetAlign(alClient);
  ImagePicker->SetItemHeight(13);
  ImagePicker->SetFont({"", 13, 0, false, false, 0});

  const auto button = [this](const std::string& caption, Integer top, const std::string& picture) {
    TSpeedButton* speed = Add<TSpeedButton>(this);
    speed->SetBounds(160, top, 105, 25);
    speed->SetCaption(caption);
    speed->SetFlat(true);
    speed->SetGlyph(picture);
    return speed;
  };
  InsertButton = button("                Add", 8, "import-frame");
  DelButton = button("             Delete", 40, "delete-frame");
  ScanButton = button("             Scan", 72, "scan");
  // The doubled ampersand shows as a single one instead of marking a shortcut letter.
  CreateScanButton = button("Create&&Scan", 104, "");
  for (TSpeedButton* speed : {InsertButton, DelButton, ScanButton}) speed->SetCursor(crHandPoint);
  CloseBtn = Add<TButton>(this);
  CloseBtn->SetCaption("Close");
  CloseBtn->SetBounds(160, 184, 105, 25);

  Panel2 = Add<TPanel>(this);
  Panel2->SetBounds(272, 8, 193, 201);
  Panel2->SetBevelOuter(bvLowered);
  ScrollBox1 = Add<TScrollBox>(Panel2);
  ScrollBox1->SetAlign(alClient);
  ImageView = Add<TImage>(ScrollBox1);
  // The view takes the size of its picture, so the scroll box can scroll a frame larger than the
  // panel.
  ImageView->SetAutoSize(true);

  OpenDialog.Filter =
      "All (*.gif;*.gif;*.jpg;*.jpeg;*.bmp)|*.gif;*.gif;*.jpg;*.jpeg;*.bmp|CompuServe GIF Image "
      "(*.gif)|*.gif|GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File "
      "(*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp";

  OnShow = [this](TPersistent* s) { FormShow(s); };
  OnClose = [this](TPersistent* s, TCloseAction& a) { FormClose(s, a); };
  CloseBtn->OnClick = [this](TPersistent* s) { CloseBtnClick(s); };
  ImagePicker->OnDrawItem = [this](TListBox* c, Integer i, TCanvas* canvas, const TRect& r, int state) {
    ImagePickerDrawItem(c, i, canvas, r, state);
  };
  ImagePicker->OnClick = [this](TPersistent* s) { ImagePickerClick(s); };
  ImagePicker->OnStartDrag = [this](TPersistent* s) { ImagePickerStartDrag(s); };
  ImagePicker->OnDragOver = [this](TListBox* s, TPersistent* source, Integer x, Integer y, bool& accept) {
    ImagePickerDragOver(s, source, x, y, accept);
  };
  ImagePicker->OnDragDrop = [this](TListBox* s, TPersistent* source, Integer x, Integer y) {
    ImagePickerDragDrop(s, source, x, y);
  };
  ImagePicker->OnKeyDown = [this](TListBox* s, Word& key) { ImagePickerKeyDown(s, key); };
  InsertButton->OnClick = [this](TPersistent* s) { InsertButtonClick(s); };
  DelButton->OnClick = [this](TPersistent* s) { DelButtonClick(s); };
  ScanButton->OnClick = [this](TPersistent* s) { ScanButtonClick(s); };
  CreateScanButton->OnClick = [this](TPersistent* s) { CreateScanButtonClick(s); };

  // The subscription comes before the first fill because ProjectImage reads the project through
  // listener_; without it the list would stay empty.
  if (TProject* project = EditorProject())
    listener_ = project->AddListener([this](const TProjectChange& change) { ProjectChanged(change); });
  // The window showed itself when it became an MDI child.
  FormShow(this);
}

// The global is cleared only if it still names this window: FormClose may already have cleared it
// and a newer window may have taken its place.
TMapForm::~TMapForm() {
  if (MapForm == this) MapForm = nullptr;
}

TGIFImage* TMapForm::ProjectImage() const {
  return listener_.OpenProject() ? listener_.OpenProject()->Image() : nullptr;
}

// The index is checked against the project's frames rather than the list's entries. ListIndexError
// raises, so a caller that gets a value back can use it as a frame index.
Integer TMapForm::SelectedFrame() const {
  const Integer index = ImagePicker->ItemIndex();
  TGIFImage* project = ProjectImage();
  if (!project || index < 0 || index >= project->Images->GetCount()) ListIndexError(index);
  return index;
}

// Needs an open project and a valid frame index, as neither is tested here. Proportions are not
// kept: a 100 by 50 frame is squeezed to 20 by 20. A frame with no rendered picture gives a plain
// square in the window colour.
std::unique_ptr<TBitmap> TMapForm::MakeThumbnail(Integer frame) const {
  auto thumbnail = std::make_unique<TBitmap>();
  thumbnail->SetPixelFormat(pf24bit);
  thumbnail->SetSize(kThumbnailSize, kThumbnailSize);
  TCanvas& canvas = *thumbnail->Canvas();
  canvas.Brush()->SetColor(clWindow);
  canvas.FillRect({0, 0, kThumbnailSize, kThumbnailSize});
  // The frame's picture stretched over the whole thumbnail.
  if (TBitmap* picture = ProjectImage()->Images->FrameAt(frame)->RenderedBitmap())
    canvas.StretchDraw({0, 0, kThumbnailSize, kThumbnailSize}, picture);
  return thumbnail;
}

void TMapForm::FillFrameList() {
  thumbnails_.clear();
  TGIFImage* project = ProjectImage();
  const Integer count = project ? project->Images->GetCount() : 0;
  TCursorOverride busy(crHourGlass);
  // Thumbnails are made before ListFrames runs, because that method takes the number of entries
  // from them.
  for (Integer i = 0; i < count; ++i) thumbnails_.push_back(MakeThumbnail(i));
  ListFrames();
}

// Clearing the list also drops the selection, so callers that want to keep it must set it again.
// Captions count from one: thumbnail 0 is "Frame 1".
void TMapForm::ListFrames() {
  ImagePicker->Clear();
  for (size_t i = 0; i < thumbnails_.size(); ++i) ImagePicker->Add("Frame " + IntToStr(Integer(i) + 1));
}

// Works in three steps: the event is applied to the thumbnails, the rewritten frames are drawn
// again, and the result is checked against the project's frame count. The project has already
// changed by then, so MakeThumbnail sees the new frames.
void TMapForm::ProjectChanged(const TProjectChange& change) {
  // The list follows the change with the thumbnails it touches, keeping the
  // selected place where it still exists; a closed project leaves it empty.
  const Integer selected = ImagePicker->ItemIndex();
  // Tests the current size rather than count, since it also runs after the switch, when a deletion
  // or an append has made count out of date.
  const auto remake = [this](Integer frame) {
    if (frame >= 0 && frame < Integer(thumbnails_.size())) thumbnails_[size_t(frame)] = MakeThumbnail(frame);
  };
  const auto at = [this](Integer frame) { return thumbnails_.begin() + frame; };
  // The number of thumbnails before the event is applied.
  const Integer count = Integer(thumbnails_.size());
  const auto within = [count](Integer frame) { return frame >= 0 && frame < count; };
  switch (change.Event) {
    case TProjectEvent::FramesDeleted:
      // Goes from the last listed index to the first, so with ascending indexes an erase does not
      // shift those still to come. Deleting 1 and 3 of five erases 3, then 1; the other way round,
      // old frame 3 would have slid to 2 and old frame 4 would be erased instead.
      for (auto frame = change.Frames.rbegin(); frame != change.Frames.rend(); ++frame)
        if (within(*frame)) thumbnails_.erase(at(*frame));
      ListFrames();
      break;
    case TProjectEvent::FrameAppended:
      // A new frame's index must equal the old count to fit at the end; otherwise the count check
      // below rebuilds the list.
      if (ProjectImage() && change.Frame == count) thumbnails_.push_back(MakeThumbnail(change.Frame));
      ListFrames();
      break;
    case TProjectEvent::FrameMoved:
      if (!within(change.Frame) || !within(change.To)) break;
      // Rotating only the span between both places moves one thumbnail and shifts the others by
      // one. With A B C D E, moving 1 to 3 gives A C D B E, and moving 3 to 1 gives A D B C E.
      // Equal places change nothing.
      if (change.Frame < change.To)
        std::rotate(at(change.Frame), at(change.Frame) + 1, at(change.To) + 1);
      else
        std::rotate(at(change.To), at(change.Frame), at(change.Frame) + 1);
      break;
    case TProjectEvent::FramesExchanged:
      // Only the pointers change places; no picture is drawn again.
      if (within(change.Frame) && within(change.To)) std::swap(*at(change.Frame), *at(change.To));
      break;
    case TProjectEvent::PixelsChanged:
    case TProjectEvent::ExtensionsChanged:
      // An extension may change what the frame shows (its transparency).
      if (change.Frame != kAllFrames) {
        remake(change.Frame);
        break;
      }
      // Reached only for kAllFrames, which needs the same full redraw as a changed colour table.
      [[fallthrough]];
    case TProjectEvent::ColorTableChanged: {
      TCursorOverride busy(crHourGlass);
      for (Integer frame = 0; frame < count; ++frame) remake(frame);
      break;
    }
    // Returns instead of breaking, so the list, the selection and the shown picture are left
    // untouched.
    case TProjectEvent::SettingsChanged: return;
    case TProjectEvent::Replaced: FillFrameList(); break;
  }
  // Frames rewritten to keep what they show now draw pictures of their own
  // that may differ.
  for (Integer frame : change.Rewritten) remake(frame);
  // A list that no longer matches the frames (an operation that failed half
  // way) is made again.
  const Integer frames = ProjectImage() ? ProjectImage()->Images->GetCount() : 0;
  if (Integer(thumbnails_.size()) != frames) FillFrameList();
  // ListFrames and FillFrameList lose the selection, so the index noted at the start is put back.
  if (ImagePicker->ItemIndex() != selected) ImagePicker->SetItemIndex(selected);
  ImagePicker->Update();
  // Called even if the index is the same, because the frame behind it may have new pixels or be
  // another frame.
  ImagePickerClick(ImagePicker);
}

// An index outside the list gives null, on which the drawing handler leaves out the picture and
// draws only the caption.
TBitmap* TMapForm::Thumbnail(Integer index) const {
  if (index < 0 || index >= static_cast<Integer>(thumbnails_.size())) return nullptr;
  return thumbnails_[static_cast<size_t>(index)].get();
}

void TMapForm::FormShow(TPersistent*) {
  FillFrameList();
  // With three frames "Frame 2" is selected; with one frame or none, nothing is.
  ImagePicker->SetItemIndex(ImagePicker->Count() > 1 ? 1 : -1);
}

// caFree makes closing destroy the window. The global is cleared at once, so that the next launch
// makes a new window instead of showing the one that is going away.
void TMapForm::FormClose(TPersistent*, TCloseAction& Action) {
  Action = caFree;
  if (MapForm == this) MapForm = nullptr;
}

void TMapForm::CloseBtnClick(TPersistent*) { Close(); }

void TMapForm::ImagePickerDrawItem(TListBox*, Integer Index, TCanvas* Canvas, const TRect& Rect, int) {
  Canvas->FillRect(Rect);
  if (TBitmap* thumbnail = Thumbnail(Index)) Canvas->Draw(Rect.Left, Rect.Top, thumbnail);
  TRect text = Rect;
  // The caption starts 28 pixels in: the 20 of the thumbnail and a gap of 8. It is centred in
  // height, so text 14 high in an entry 24 high starts 5 below the top.
  text.Left += kThumbnailSize + 8;
  const std::string caption = ImagePicker->Items(Index);
  Canvas->TextRect(text, text.Left, text.Top + (text.Bottom - text.Top - Canvas->TextHeight(caption)) / 2,
                   caption);
}

// The view is emptied first, so it stays blank when no entry is selected or no project is open.
// Other methods call this directly to refresh the view.
void TMapForm::ImagePickerClick(TPersistent*) {
  ImageView->Picture()->Assign(nullptr);
  ImageView->Repaint();
  const Integer index = ImagePicker->ItemIndex();
  TGIFImage* project = ProjectImage();
  if (index < 0 || !project || index >= project->Images->GetCount()) return;
  ImageView->Picture()->Assign(project->Images->FrameAt(index)->RenderedBitmap());
}

// With nothing selected this becomes -1, which the drop handler refuses.
void TMapForm::ImagePickerStartDrag(TPersistent*) { DraggedIndex = ImagePicker->ItemIndex(); }

void TMapForm::ImagePickerDragOver(TListBox*, TPersistent* Source, Integer, Integer, bool& Accept) {
  // Only drags that began in this list are accepted, since DraggedIndex means nothing for other
  // sources.
  Accept = Source == ImagePicker;
}

void TMapForm::ImagePickerDragDrop(TListBox*, TPersistent*, Integer X, Integer Y) {
  const Integer target = ImagePicker->ItemAtPos(X, Y);
  TGIFImage* project = ProjectImage();
  // A drop below the last entry, or of no entry, leaves the order as it is.
  if (!project || target < 0 || DraggedIndex < 0 || DraggedIndex >= project->Images->GetCount() ||
      target >= project->Images->GetCount())
    return;
  // An open frame editor closes first (its Cancel keeps the order).
  listener_.OpenProject()->MoveFrame(DraggedIndex, target);
}

void TMapForm::ImagePickerKeyDown(TListBox*, Word& Key) {
  // Going through the button's handler gives the keyboard the same single-frame check and the same
  // question.
  if (Key == 46) DelButtonClick(ImagePicker);
}

void TMapForm::InsertButtonClick(TPersistent*) {
  // The project is tested first, so the file dialog does not open when there is nothing to add to.
  if (!ProjectImage() || !OpenDialog.Execute()) return;
  TPicture picture;
  picture.LoadFromFile(OpenDialog.FileName);
  // A GIF picture gives its composed first frame at the image's size.
  TBitmap bitmap;
  bitmap.Assign(picture.Graphic());
  listener_.OpenProject()->AppendFrame(&bitmap);
  ImagePicker->SetItemIndex(-1);
}

void TMapForm::DelButtonClick(TPersistent*) {
  TGIFImage* project = ProjectImage();
  if (!project) return;
  // The last remaining frame is refused before the selection is looked at or the question asked.
  if (project->Images->GetCount() == 1) {
    Application->MessageBox("Can not delete frame. Frame count=1.", "Error!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // No selection is refused before the question is asked.
  const Integer index = SelectedFrame();
  if (Application->MessageBox("Are you sure that you want delete this frame?", "Warning",
                              MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  // If the project does not delete the frame, the selection and the shown picture stay as they
  // are. After a deletion both are cleared.
  if (!listener_.OpenProject()->DeleteFrames({index})) return;
  ImagePicker->SetItemIndex(-1);
  ImagePickerClick(ImagePicker);
}

// Any scanner result other than 1 counts as no page, and the file is then not read. The project is
// not touched here; the two scan commands decide where the page goes.
std::unique_ptr<TBitmap> TMapForm::ScanPage() {
  const std::string directory = EditorStartDir();
  if (EditorScan(this, directory) != 1) return nullptr;
  auto page = std::make_unique<TBitmap>();
  page->LoadFromFile((std::filesystem::path(directory) / kScanFileName).string());
  return page;
}

void TMapForm::ScanButtonClick(TPersistent*) {
  if (!ProjectImage()) return;
  // A scan that has no frame to go into is refused before the scanner runs.
  SelectedFrame();
  std::unique_ptr<TBitmap> page = ScanPage();
  if (!page) return;
  // The project may have changed while the scanner ran.
  const Integer index = SelectedFrame();
  const TPixelMask opaque;  // a scanned page has no transparency
  listener_.OpenProject()->StoreFrame(index, *page, &opaque);
}

void TMapForm::CreateScanButtonClick(TPersistent*) {
  if (!ProjectImage()) return;
  std::unique_ptr<TBitmap> page = ScanPage();
  // The project is tested again after the scan because it may have been closed in the meantime.
  if (!page || !ProjectImage()) return;
  listener_.OpenProject()->AppendFrame(page.get());
  ImagePicker->SetItemIndex(1);
  ImagePickerClick(ImagePicker);
}
