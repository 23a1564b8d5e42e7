// The item views: the tree view, the report-style list view, the owner-drawn
// list box, and the splitter that sizes the control beside it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class TBitmap;
class TCanvas;
class TImageList;
class TPopupMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TTreeView;

// Gives control a popup menu: a right click shows it (none: no menu).
void SetPopupMenu(TControl& control, TPopupMenu* menu);

// ---------------------------------------------------------------------------
// TTreeNode: one node of a tree view; the view owns its nodes.
// ---------------------------------------------------------------------------
// Where MoveTo puts a node: as the last sibling of the destination, or
// just before it; with no destination, as the last root.
enum TNodeAttachMode { naAdd, naInsert };

class TTreeNode {
public:
  std::string Text() const { return text_; }
  void SetText(const std::string& value);
  // What the node stands for (not owned); none by default.
  TPersistent* Data() const { return data_; }
  void SetData(TPersistent* value) { data_ = value; }
  // The picture in the view's image list; -1 for none.
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  TTreeNode* Parent() const { return parent_; }
  // The position among the node's siblings.
  Integer Index() const;
  Integer Count() const { return static_cast<Integer>(children_.size()); }
  TTreeNode* Item(Integer index) const;
  bool Expanded() const;
  void SetExpanded(bool value);
  // Removes the node with its children from the view and frees them. When
  // the selection was among them it becomes none (OnChange runs).
  void Delete();
  // Moves the node with its children to where mode says beside
  // destination; each keeps its text, picture, data and expansion, and the
  // selection stays where it was. EInvalidOperation for a destination under
  // the node.
  void MoveTo(TTreeNode* destination, TNodeAttachMode mode);

private:
  friend class TTreeView;
  TTreeView* view_ = nullptr;
  TTreeNode* parent_ = nullptr;
  QTreeWidgetItem* item_ = nullptr;
  std::string text_;
  TPersistent* data_ = nullptr;
  Integer imageIndex_ = -1;
  std::vector<TTreeNode*> children_;
};

// A tree of captioned nodes. OnChange runs when the selection changes, by
// the user or by code (SetSelected, Clear); a selected node opens its
// children; a right click selects the node under the pointer.
class TTreeView : public TWinControl {
public:
  explicit TTreeView(TWinControl* parent);
  ~TTreeView() override;

  // A new last child of parent (none: a new last root).
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  // A new node just before sibling, among its siblings (none: a new last
  // root).
  TTreeNode* Insert(TTreeNode* sibling, const std::string& text);
  // Removes every node; the selection becomes none.
  void Clear();
  Integer RootCount() const { return static_cast<Integer>(roots_.size()); }
  TTreeNode* Root(Integer index) const;
  TTreeNode* Selected() const { return selected_; }
  void SetSelected(TTreeNode* node);
  // Between BeginUpdate and EndUpdate the view neither paints nor reports
  // changes of the selection.
  void BeginUpdate();
  void EndUpdate();
  // The list the nodes take their pictures from (not owned).
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* value);
  // The caption shown for node (what a user reads on the screen).
  std::string ShownText(const TTreeNode* node) const;
  // The width at which the view shows a node of this depth (0 for a root)
  // with a picture and caption text whole, beside a vertical scroll bar.
  Integer WidthFor(const std::string& text, Integer depth) const;
  // Acts as the user's right click on node.
  void RightClick(TTreeNode* node);

  TNotifyEvent OnChange;

private:
  friend class TTreeNode;
  void CurrentChanged(QTreeWidgetItem* item);
  void ShowPicture(TTreeNode* node);
  TTreeNode* NodeOf(QTreeWidgetItem* item) const;
  QTreeWidget* Tree() const;
  // A new node captioned text at index among parent's children (none: the
  // roots).
  TTreeNode* NewNode(TTreeNode* parent, Integer index, const std::string& text);
  // Puts node, with its item, at index among parent's children (none: the
  // roots), or takes it out of its place.
  void Attach(TTreeNode* node, TTreeNode* parent, Integer index);
  void Detach(TTreeNode* node);
  void Delete(TTreeNode* node);
  void Move(TTreeNode* node, TTreeNode* destination, TNodeAttachMode mode);
  std::vector<std::unique_ptr<TTreeNode>> nodes_;
  std::vector<TTreeNode*> roots_;
  TTreeNode* selected_ = nullptr;
  TImageList* images_ = nullptr;
  int updating_ = 0;
};

// ---------------------------------------------------------------------------
// TListView in report style: rows of texts under captioned columns, grid
// lines, whole rows selected, nothing edited in place.
// ---------------------------------------------------------------------------
class TListView : public TWinControl {
public:
  explicit TListView(TWinControl* parent);
  void AddColumn(const std::string& caption, Integer width);
  Integer ColumnWidth(Integer column) const;
  void SetColumnWidth(Integer column, Integer width);
  // The width at which a column shows a cell's text whole.
  Integer ColumnWidthFor(const std::string& text) const;
  // A new last row with the texts of its columns; answers its index.
  Integer AddItem(const std::vector<std::string>& texts);
  Integer ItemCount() const;
  std::string ItemText(Integer row, Integer column) const;
  void SetItemText(Integer row, Integer column, const std::string& text);
  void Clear();
  // The selected row; -1 for none.
  Integer ItemIndex() const;
  void SetItemIndex(Integer row);
  void BeginUpdate();
  void EndUpdate();
};

// ---------------------------------------------------------------------------
// TListBox drawn by its owner, with fixed item height, whose entries can be
// dragged onto other entries of the same list.
// ---------------------------------------------------------------------------
enum TOwnerDrawState { odSelected = 1, odFocused = 2 };

class TListBox : public TWinControl {
public:
  explicit TListBox(TWinControl* parent);
  ~TListBox() override;

  Integer Count() const;
  std::string Items(Integer index) const;
  void Add(const std::string& text);
  void Clear();
  // The selected entry; -1 for none. Setting it fires nothing.
  Integer ItemIndex() const;
  void SetItemIndex(Integer index);
  void SetItemHeight(Integer value);
  Integer ItemHeight() const { return itemHeight_; }
  // The entry at a point of the list; -1 on no entry.
  Integer ItemAtPos(Integer x, Integer y) const;
  // The rectangle of an entry in the list (right and bottom exclusive).
  TRect ItemRect(Integer index) const;
  // Paints the parts of the list that wait for a paint, now.
  void Update();

  // Draws entry index on canvas, a canvas over the list whose brush holds the
  // entry's background (the selection colour for the selected entry); rect
  // is the entry's rectangle on it. Drawing may reach below rect.
  std::function<void(TListBox* sender, Integer index, TCanvas* canvas, const TRect& rect,
                     int state)>
      OnDrawItem;
  // A key pressed in the list, as a virtual key code; setting key to 0
  // keeps the list from acting on it.
  std::function<void(TListBox* sender, Word& key)> OnKeyDown;
  // A drag of the selected entry starts.
  TNotifyEvent OnStartDrag;
  // Whether a drop from source at (x, y) is welcome.
  std::function<void(TListBox* sender, TPersistent* source, Integer x, Integer y, bool& accept)>
      OnDragOver;
  // The entry dragged from source is dropped at (x, y).
  std::function<void(TListBox* sender, TPersistent* source, Integer x, Integer y)> OnDragDrop;

  // Acts as the user: a press on entry from, a drag to the middle of entry
  // to (or below the last when to is Count), and the release there.
  void DragEntry(Integer from, Integer to);
  // The entry over which a drag would now land (-1: none); the list shows
  // a line there while a drag passes.
  Integer DropTarget() const { return dropTarget_; }

  // The layer's own use: the paint of the list and the drag steps.
  void PaintList(class QPainter& painter, const class QRect& area);
  bool DragOver(TPersistent* source, Integer x, Integer y);
  void Drop(TPersistent* source, Integer x, Integer y);
  void StartDrag();
  void KeyDown(Word& key);
  void SetDropTarget(Integer index);

private:
  std::vector<std::string> items_;
  Integer itemIndex_ = -1;
  Integer itemHeight_ = 13;
  Integer dropTarget_ = -1;
  std::unique_ptr<TBitmap> surface_;
};

// ---------------------------------------------------------------------------
// TSplitter: a bar between aligned controls; dragging it sizes the control
// that is aligned to the same side just before it. The bar is 3 pixels
// thick and aligned to the side given.
// ---------------------------------------------------------------------------
class TSplitter : public TControl {
public:
  TSplitter(TWinControl* parent, TAlign side);
  // Moves the splitter by delta pixels as a drag of the user does.
  void DragBy(Integer delta);
  // The control that the splitter sizes; none when there is none.
  TControl* SizedControl() const;
};
