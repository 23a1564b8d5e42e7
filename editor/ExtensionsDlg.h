// The extension explorer: the frames of the project with their extensions
// and local colour tables as a tree, the properties of the selected item,
// editing, adding and deleting extensions, and a local table's colours.
#pragma once

#include <functional>
#include <string>

#include "editor/core/PaletteGrid.h"
#include "editor/core/Project.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Views.h"

class TExtensionsForm : public TForm {
public:
  TExtensionsForm();
  ~TExtensionsForm() override;

  TPanel* Panel2;
  TSpeedButton *AddButton, *EditButton, *DelButton, *SaveButton;
  TTreeView* ExtenTree;
  TSplitter* Splitter1;
  TListView* ListViewInfo;
  TPopupMenu* PopupMenu1;
  TMenuItem* Editproperty1;
  TSplitter* Splitter2;
  TPanel* Panel3;
  TPaintBox* PaintBoxPalette;
  TMemo* MemoPreview;

  // Rebuilds the tree from the project image, then shows the properties of
  // the selection, which is none.
  void FillExtenTree();
  // Puts the node of the extension at index of frame at that place among
  // parent's children.
  void AddExtensionNode(TTreeNode* parent, TGIFSubImage* frame, Integer index);
  void LayoutPaletteGrid(TGIFColorMap* table);
  // Checks the rows or the memo for the extension at index of frame
  // SelectedFrame and answers what writes them back into it; none when the
  // node no longer stands for that extension. A value that does not fit
  // raises before anything is written.
  std::function<void()> ExtensionEdits(TPersistent* data, Integer index);

  void AddTextRow(const std::string& caption, const std::string& text);
  void AddNumberRow(const std::string& caption, Integer value);
  void AddYesNoRow(const std::string& caption, bool flag);

  void FormShow(TPersistent* Sender);
  void FormClose(TPersistent* Sender, TCloseAction& Action);
  void ExtenTreeChange(TPersistent* Sender);
  void EditpropertyClick(TPersistent* Sender);
  void MemoPreviewChange(TPersistent* Sender);
  void SaveButtonClick(TPersistent* Sender);
  void DelButtonClick(TPersistent* Sender);
  void AddButtonClick(TPersistent* Sender);
  void PaintBoxPalettePaint(TPersistent* Sender);
  void Panel3Resize(TPersistent* Sender);

  Integer SelectedFrame = 0;
  // The colour grid as last laid out (the global palette window's rule).
  TPaletteGrid Grid;
  TPersistent* SelectedData = nullptr;

private:
  // Widens the tree, the property column and the window so that every
  // caption and property name shows whole.
  void FitTexts();
  // The frame of the project that the tree's frame index names; none when
  // there is no such frame.
  TGIFSubImage* Frame(Integer index) const;
  // The selected node's extension when it still is the entry at the node's
  // place in its frame's list; none otherwise.
  TGIFExtension* SelectedExtension() const;
  // Runs edit on frame SelectedFrame's extensions through the project,
  // which tells every window.
  void EditExtensions(const std::function<void()>& edit);
  // Follows a change of the project: the roots follow the frames deleted,
  // moved, exchanged or appended, and the children of the frames whose
  // extensions or local tables it may have changed are matched to them;
  // the other nodes stay as they are, open or closed, and the selection
  // stays unless its node went.
  void ProjectChanged(const TProjectChange& change);
  // A new last root for frame n, with its children.
  void AddFrameNode(Integer n);
  // Puts a node for item (an extension or a local table) at place among
  // root's children.
  void AddItemNode(TTreeNode* root, Integer place, TPersistent* item);
  // Makes root's children stand for frame's extensions and local table,
  // keeping the nodes that still do.
  void MatchFrameNode(TTreeNode* root, TGIFSubImage* frame);
  void EnableChildCommands(bool on);
  void ShowBottom(TControl* control);

  TGIFColorMap* gridTable_ = nullptr;  // the table that the grid shows
  TProjectSubscription listener_;
};

extern TExtensionsForm* ExtensionsForm;
