#include "editor/MapDlg.h"

#include <filesystem>

#include "editor/EditorServices.h"
#include "editor/core/Project.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/uiservices/Tewlin.h"

TMapForm* MapForm = nullptr;

namespace {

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

  // Every change of the project refills the list (keeping the selected
  // place where it still exists), so that no entry names a frame the
  // project no longer has and every thumbnail shows its frame; a closed
  // project leaves the list empty.
  project_ = EditorProject();
  if (project_) listener_ = project_->AddListener([this](const TProjectChange&) {
    const Integer selected = ImagePicker->ItemIndex();
    FillFrameList();
    ImagePicker->SetItemIndex(selected);
    ImagePickerClick(ImagePicker);
  });
  // The window showed itself when it became an MDI child.
  FormShow(this);
}

TMapForm::~TMapForm() {
  if (Owner()) Owner()->RemoveListener(listener_);
  if (MapForm == this) MapForm = nullptr;
}

TProject* TMapForm::Owner() const { return project_ && EditorProject() == project_ ? project_ : nullptr; }

TGIFImage* TMapForm::Project() const { return Owner() ? Owner()->Image() : nullptr; }

Integer TMapForm::SelectedFrame() const {
  const Integer index = ImagePicker->ItemIndex();
  TGIFImage* project = Project();
  if (!project || index < 0 || index >= project->Images->GetCount()) ListIndexError(index);
  return index;
}

std::unique_ptr<TBitmap> TMapForm::MakeThumbnail(Integer frame) const {
  auto thumbnail = std::make_unique<TBitmap>();
  thumbnail->SetPixelFormat(pf24bit);
  thumbnail->SetSize(kThumbnailSize, kThumbnailSize);
  TCanvas& canvas = *thumbnail->Canvas();
  canvas.Brush()->SetColor(clWindow);
  canvas.FillRect({0, 0, kThumbnailSize, kThumbnailSize});
  // The frame's picture stretched over the whole thumbnail.
  if (TBitmap* picture = Project()->Images->FrameAt(frame)->RenderedBitmap())
    canvas.StretchDraw({0, 0, kThumbnailSize, kThumbnailSize}, picture);
  return thumbnail;
}

void TMapForm::FillFrameList() {
  ImagePicker->Clear();
  thumbnails_.clear();
  TGIFImage* project = Project();
  const Integer count = project ? project->Images->GetCount() : 0;
  TCursorOverride busy(crHourGlass);
  for (Integer i = 0; i < count; ++i) {
    thumbnails_.push_back(MakeThumbnail(i));
    ImagePicker->Add("Frame " + IntToStr(i + 1));
  }
}

TBitmap* TMapForm::Thumbnail(Integer index) const {
  if (index < 0 || index >= static_cast<Integer>(thumbnails_.size())) return nullptr;
  return thumbnails_[static_cast<size_t>(index)].get();
}

void TMapForm::FormShow(TPersistent*) {
  FillFrameList();
  ImagePicker->SetItemIndex(ImagePicker->Count() > 1 ? 1 : -1);
}

void TMapForm::FormClose(TPersistent*, TCloseAction& Action) {
  Action = caFree;
  if (MapForm == this) MapForm = nullptr;
}

void TMapForm::CloseBtnClick(TPersistent*) { Close(); }

void TMapForm::ImagePickerDrawItem(TListBox*, Integer Index, TCanvas* Canvas, const TRect& Rect, int) {
  Canvas->FillRect(Rect);
  if (TBitmap* thumbnail = Thumbnail(Index)) Canvas->Draw(Rect.Left, Rect.Top, thumbnail);
  TRect text = Rect;
  text.Left += kThumbnailSize + 8;
  const std::string caption = ImagePicker->Items(Index);
  Canvas->TextRect(text, text.Left, text.Top + (text.Bottom - text.Top - Canvas->TextHeight(caption)) / 2,
                   caption);
}

void TMapForm::ImagePickerClick(TPersistent*) {
  ImageView->Picture()->Assign(nullptr);
  ImageView->Repaint();
  const Integer index = ImagePicker->ItemIndex();
  TGIFImage* project = Project();
  if (index < 0 || !project || index >= project->Images->GetCount()) return;
  ImageView->Picture()->Assign(project->Images->FrameAt(index)->RenderedBitmap());
}

void TMapForm::ImagePickerStartDrag(TPersistent*) { DraggedIndex = ImagePicker->ItemIndex(); }

void TMapForm::ImagePickerDragOver(TListBox*, TPersistent* Source, Integer, Integer, bool& Accept) {
  Accept = Source == ImagePicker;
}

void TMapForm::ImagePickerDragDrop(TListBox*, TPersistent*, Integer X, Integer Y) {
  const Integer target = ImagePicker->ItemAtPos(X, Y);
  TGIFImage* project = Project();
  // A drop below the last entry, or of no entry, leaves the order as it is.
  if (!project || target < 0 || DraggedIndex < 0 || DraggedIndex >= project->Images->GetCount() ||
      target >= project->Images->GetCount())
    return;
  // An open frame editor closes first (its Cancel keeps the order).
  if (!Owner()->MoveFrame(DraggedIndex, target)) return;
  ImagePicker->Update();
  ImagePickerClick(ImagePicker);
}

void TMapForm::ImagePickerKeyDown(TListBox*, Word& Key) {
  if (Key == 46) DelButtonClick(ImagePicker);
}

void TMapForm::InsertButtonClick(TPersistent*) {
  if (!Project() || !OpenDialog.Execute()) return;
  TPicture picture;
  picture.LoadFromFile(OpenDialog.FileName);
  // A GIF picture gives its composed first frame at the image's size.
  TBitmap bitmap;
  bitmap.Assign(picture.Graphic());
  Owner()->AppendFrame(&bitmap);
  FillFrameList();
}

void TMapForm::DelButtonClick(TPersistent*) {
  TGIFImage* project = Project();
  if (!project) return;
  if (project->Images->GetCount() == 1) {
    Application->MessageBox("Can not delete frame. Frame count=1.", "Error!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // No selection is refused before the question is asked.
  const Integer index = SelectedFrame();
  if (Application->MessageBox("Are you sure that you want delete this frame?", "Warning",
                              MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  if (!Owner()->DeleteFrames({index})) return;
  FillFrameList();
  ImagePickerClick(ImagePicker);
}

std::unique_ptr<TBitmap> TMapForm::ScanPage() {
  const std::string directory = EditorStartDir();
  if (EditorScan(this, directory) != 1) return nullptr;
  auto page = std::make_unique<TBitmap>();
  page->LoadFromFile((std::filesystem::path(directory) / kScanFileName).string());
  return page;
}

void TMapForm::ScanButtonClick(TPersistent*) {
  if (!Project()) return;
  // A scan that has no frame to go into is refused before the scanner runs.
  SelectedFrame();
  std::unique_ptr<TBitmap> page = ScanPage();
  if (!page) return;
  // The project may have changed while the scanner ran.
  const Integer index = SelectedFrame();
  const TPixelMask opaque;  // a scanned page has no transparency
  Owner()->StoreFrame(index, *page, &opaque);
  ImagePicker->Update();
  ImagePickerClick(ImagePicker);
}

void TMapForm::CreateScanButtonClick(TPersistent*) {
  if (!Project()) return;
  std::unique_ptr<TBitmap> page = ScanPage();
  if (!page || !Project()) return;
  Owner()->AppendFrame(page.get());
  FillFrameList();
  ImagePicker->SetItemIndex(1);
  ImagePickerClick(ImagePicker);
}
