// The import wizard: the frames of the project as a list with thumbnails,
// the selected frame at its real size, adding a picture file as a new last
// frame, deleting a frame, reordering the frames by drag and drop, and a
// scanned page into the selected frame or as a new last frame.
#pragma once

#include <memory>
#include <vector>

#include "editor/core/Project.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Image.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Views.h"

class TGIFImage;

class TMapForm : public TForm {
public:
  TMapForm();
  ~TMapForm() override;

  TPanel* Panel1;
  TListBox* ImagePicker;
  TSpeedButton *InsertButton, *DelButton, *ScanButton, *CreateScanButton;
  TButton* CloseBtn;
  TPanel* Panel2;
  TScrollBox* ScrollBox1;
  TImage* ImageView;
  TOpenPictureDialog OpenDialog;

  // The list index selected when a drag started.
  Integer DraggedIndex = -1;

  // Empties the frame list and adds "Frame 1" to the project's frame count,
  // each with a thumbnail made once from its frame; nothing is selected.
  void FillFrameList();
  // The thumbnail of entry index (none outside the list).
  TBitmap* Thumbnail(Integer index) const;

  void FormShow(TPersistent* Sender);
  void FormClose(TPersistent* Sender, TCloseAction& Action);
  void CloseBtnClick(TPersistent* Sender);
  void ImagePickerDrawItem(TListBox* Control, Integer Index, TCanvas* Canvas, const TRect& Rect, int State);
  void ImagePickerClick(TPersistent* Sender);
  void ImagePickerStartDrag(TPersistent* Sender);
  void ImagePickerDragOver(TListBox* Sender, TPersistent* Source, Integer X, Integer Y, bool& Accept);
  void ImagePickerDragDrop(TListBox* Sender, TPersistent* Source, Integer X, Integer Y);
  void ImagePickerKeyDown(TListBox* Sender, Word& Key);
  void InsertButtonClick(TPersistent* Sender);
  void DelButtonClick(TPersistent* Sender);
  void ScanButtonClick(TPersistent* Sender);
  void CreateScanButtonClick(TPersistent* Sender);

private:
  // Follows a change of the project: the entries and thumbnails it touches.
  void ProjectChanged(const TProjectChange& change);
  // Empties the list and adds "Frame 1" to the count of thumbnails.
  void ListFrames();
  // The open project's image as it is now; none while no project is open.
  TGIFImage* ProjectImage() const;
  // The selected frame's index; EListError(-1) when no entry is selected.
  Integer SelectedFrame() const;
  std::unique_ptr<TBitmap> MakeThumbnail(Integer frame) const;
  // Runs the scanner into the start directory and loads the page it wrote;
  // none when the scanner wrote nothing.
  std::unique_ptr<TBitmap> ScanPage();
  std::vector<std::unique_ptr<TBitmap>> thumbnails_;
  TProjectSubscription listener_;
};

extern TMapForm* MapForm;
