/*
 * Builds a tree view, a table-like list view, an owner-drawn list box, a splitter and popup menus
 * on Qt widgets. The tree keeps its own node objects beside Qt's items, and changes of structure
 * pass through Attach and Detach so that both stay in the same order. The list view leaves its
 * data in the table widget. The list box owns its texts and selection, and a private scroll-area
 * widget turns paint, mouse, drag and key events into calls on it. Changes made while the tree is
 * being updated do not run OnChange.
 */
#include "platform/ui/Views.h"

#include <algorithm>
#include <cstring>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTreeWidget>

#include "platform/graphics/Graphics.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// Shows a popup menu where the pointer asks for it.
class PopupFilter : public QObject {
public:
  // The filter is a child of the widget and goes with it. The menu is only pointed to, so it has
  // to live as long as the filter.
  PopupFilter(QWidget* widget, TPopupMenu* menu) : QObject(widget), widget_(widget), menu_(menu) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu) return false;
    // The event's position is relative to the widget, while the menu is placed on the screen.
    const QPoint at = widget_->mapToGlobal(static_cast<QContextMenuEvent*>(event)->pos());
    menu_->Popup(at.x(), at.y());
    return true;
  }

private:
  QWidget* widget_;
  TPopupMenu* menu_;
};

}  // namespace

void SetPopupMenu(TControl& control, TPopupMenu* menu) {
  QWidget* widget = control.Widget();
  // In a scroll area the pointer is over the viewport, so context menu events arrive there and not
  // at the outer widget.
  if (auto* view = qobject_cast<QAbstractScrollArea*>(widget)) widget = view->viewport();
  for (auto* old : widget->findChildren<PopupFilter*>(Qt::FindDirectChildrenOnly)) delete old;
  if (menu) widget->installEventFilter(new PopupFilter(widget, menu));
}

// ---------------------------------------------------------------------------

void TTreeNode::SetText(const std::string& value) {
  text_ = value;
  item_->setText(0, ToQString(value));
}

// The index is kept even when there is no image list yet; SetImages goes through the nodes again
// and shows it.
void TTreeNode::SetImageIndex(Integer value) {
  imageIndex_ = value;
  view_->ShowPicture(this);
}

// Searches the siblings, so the cost grows with their number. It is meaningful only while the node
// is attached, which is why Detach asks for it before erasing.
Integer TTreeNode::Index() const {
  const auto& siblings = parent_ ? parent_->children_ : view_->roots_;
  return static_cast<Integer>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

TTreeNode* TTreeNode::Item(Integer index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return children_[static_cast<size_t>(index)];
}

bool TTreeNode::Expanded() const { return item_->isExpanded(); }
void TTreeNode::SetExpanded(bool value) { item_->setExpanded(value); }

// Destroys this node and everything under it; the pointer must not be used after the call.
void TTreeNode::Delete() { view_->Delete(this); }
void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) { view_->Move(this, destination, mode); }

TTreeView::TTreeView(TWinControl* parent) : TWinControl(parent, new QTreeWidget(ParentWidget(parent))) {
  auto* tree = Tree();
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // With this policy Qt emits a signal with the position instead of handling the request itself,
  // and the handler below selects the node found there.
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(tree, &QTreeWidget::currentItemChanged,
                   [this](QTreeWidgetItem* item) { CurrentChanged(item); });
  QObject::connect(tree, &QWidget::customContextMenuRequested, [this, tree](const QPoint& at) {
    if (TTreeNode* node = NodeOf(tree->itemAt(at))) RightClick(node);
  });
}

TTreeView::~TTreeView() {
  // The lambdas capture this. A signal sent while the widget is being torn down would otherwise
  // reach a view whose nodes are already gone.
  if (QWidget* widget = Widget()) QObject::disconnect(widget, nullptr, nullptr, nullptr);
}

QTreeWidget* TTreeView::Tree() const { return static_cast<QTreeWidget*>(Widget()); }

// A linear search over the nodes; null for no item and for an item that belongs to no node.
TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  for (const auto& node : nodes_)
    if (node->item_ == item) return node.get();
  return nullptr;
}

// Puts the node at the same index in the view's own list and in the widget. The index must be from
// 0 to the number of siblings: 1 among A, B gives A, node, B.
void TTreeView::Attach(TTreeNode* node, TTreeNode* parent, Integer index) {
  node->parent_ = parent;
  auto& siblings = parent ? parent->children_ : roots_;
  siblings.insert(siblings.begin() + index, node);
  if (parent)
    parent->item_->insertChild(static_cast<int>(index), node->item_);
  else
    Tree()->insertTopLevelItem(static_cast<int>(index), node->item_);
}

// Takes the node out of both lists without destroying anything. It stays owned by nodes_, Qt's
// take functions give up ownership of the item, and parent_ keeps its old value until Attach, so
// the caller must attach or delete next.
void TTreeView::Detach(TTreeNode* node) {
  const Integer index = node->Index();
  auto& siblings = node->parent_ ? node->parent_->children_ : roots_;
  siblings.erase(siblings.begin() + index);
  if (node->parent_)
    node->parent_->item_->takeChild(static_cast<int>(index));
  else
    Tree()->takeTopLevelItem(static_cast<int>(index));
}

TTreeNode* TTreeView::NewNode(TTreeNode* parent, Integer index, const std::string& text) {
  auto node = std::make_unique<TTreeNode>();
  node->view_ = this;
  node->text_ = text;
  node->item_ = new QTreeWidgetItem(QStringList(ToQString(text)));
  // Registered before it is attached, so NodeOf can already find it should the widget report its
  // item.
  nodes_.push_back(std::move(node));
  Attach(nodes_.back().get(), parent, index);
  return nodes_.back().get();
}

// A null parent adds a root; the new node goes after its siblings.
TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text) {
  return NewNode(parent, parent ? parent->Count() : RootCount(), text);
}

// The new node takes the sibling's place and pushes it down one; without a sibling it becomes the
// last root.
TTreeNode* TTreeView::Insert(TTreeNode* sibling, const std::string& text) {
  return sibling ? NewNode(sibling->parent_, sibling->Index(), text) : AddChild(nullptr, text);
}

namespace {
// The node and every node under it, the node first.
std::vector<TTreeNode*> Subtree(TTreeNode* node) {
  // The vector is both result and work list, growing while it is walked, so it is read by index:
  // push_back may move its elements. A with children B and C, and D under B, gives A, B, C, D.
  std::vector<TTreeNode*> nodes{node};
  for (size_t i = 0; i < nodes.size(); ++i)
    for (Integer c = 0; c < nodes[i]->Count(); ++c) nodes.push_back(nodes[i]->Item(c));
  return nodes;
}
}  // namespace

// When the selection lies in the doomed branch it is cleared first, while the nodes still exist,
// so OnChange runs with nothing selected. The branch is collected up front because its child lists
// are needed for that.
void TTreeView::Delete(TTreeNode* node) {
  const std::vector<TTreeNode*> gone = Subtree(node);
  const auto within = [&gone](const TTreeNode* n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); };
  // Left to itself, the widget would make a neighbour current.
  if (within(selected_)) SetSelected(nullptr);
  Detach(node);
  delete node->item_;  // and its children's items
  // Destroys the node objects, including the one passed in. The pointers in gone are only
  // compared, not followed.
  std::erase_if(nodes_, [&](const std::unique_ptr<TTreeNode>& owned) { return within(owned.get()); });
}

// The node becomes a sibling of the destination, not its child; without a destination it becomes a
// root. With naInsert it goes directly before the destination, otherwise behind the last sibling.
void TTreeView::Move(TTreeNode* node, TTreeNode* destination, TNodeAttachMode mode) {
  TTreeNode* parent = destination ? destination->parent_ : nullptr;
  // Walks up from the new parent, before anything is changed; finding the node there means that it
  // would end up inside its own branch.
  for (const TTreeNode* up = parent; up; up = up->parent_)
    if (up == node) throw EInvalidOperation("A tree node cannot move under itself");
  // Once detached, the node could no longer give its own index as the place to insert.
  if (mode == naInsert && destination == node) return;
  // The widget forgets the expansion of items taken out of it, makes
  // another item current when the current one goes, and opens the nodes
  // above an item made current again.
  std::vector<std::pair<TTreeNode*, bool>> expanded;
  for (TTreeNode* n : Subtree(node)) expanded.emplace_back(n, n->Expanded());
  for (TTreeNode* up = parent; up; up = up->parent_) expanded.emplace_back(up, up->Expanded());
  // Keeps the widget's temporary changes of the current item from CurrentChanged, so selected_
  // stays as it was and can be restored from below. OnChange does not run for a move.
  const QSignalBlocker quiet(Tree());
  Detach(node);
  const auto& siblings = parent ? parent->children_ : roots_;
  // Worked out after Detach, when the siblings have closed up: moving A before C in A, B, C finds
  // C at 1 in B, C and gives B, A, C.
  const Integer index =
      mode == naInsert && destination ? destination->Index() : static_cast<Integer>(siblings.size());
  Attach(node, parent, index);
  QTreeWidgetItem* current = selected_ ? selected_->item_ : nullptr;
  if (Tree()->currentItem() != current) Tree()->setCurrentItem(current);
  if (current) current->setSelected(true);
  // Comes last because making an item current may have opened the nodes above it.
  for (const auto& [n, open] : expanded) n->item_->setExpanded(open);
}

// Raising updating_ silences CurrentChanged while the widget empties itself, and OnChange then
// runs once at the end, if something was selected and no update is open. The widget is cleared
// before nodes_, since its signals still look nodes up there.
void TTreeView::Clear() {
  const bool had = selected_ != nullptr;
  ++updating_;
  Tree()->clear();
  --updating_;
  roots_.clear();
  nodes_.clear();
  selected_ = nullptr;
  if (had && updating_ == 0) RunEvent(this, OnChange);
}

TTreeNode* TTreeView::Root(Integer index) const {
  if (index < 0 || index >= RootCount()) ListIndexError(index);
  return roots_[static_cast<size_t>(index)];
}

// Does not set selected_ itself: the widget's signal leads to CurrentChanged, which does.
void TTreeView::SetSelected(TTreeNode* node) {
  Tree()->setCurrentItem(node ? node->item_ : nullptr);
  // In Qt the current item and the selected item are separate states, so both are set.
  if (node) node->item_->setSelected(true);
}

// Brings selected_ in line with the widget. A report of the node already selected is dropped, so
// OnChange does not repeat. A newly selected node is opened.
void TTreeView::CurrentChanged(QTreeWidgetItem* item) {
  TTreeNode* node = NodeOf(item);
  if (node == selected_) return;
  selected_ = node;
  if (node) node->item_->setExpanded(true);
  // During an update the event is dropped and not made up for by EndUpdate.
  if (updating_ == 0) RunEvent(this, OnChange);
}

// Updates nest, and the outermost pair switches painting: after two calls and one EndUpdate the
// counter is 1 and painting is still off.
void TTreeView::BeginUpdate() {
  if (updating_++ == 0) Widget()->setUpdatesEnabled(false);
}

// A call without a matching BeginUpdate is ignored, so the counter cannot fall below 0.
void TTreeView::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) Widget()->setUpdatesEnabled(true);
}

// The list is only pointed to and must outlive its use here; null takes the pictures away.
void TTreeView::SetImages(TImageList* value) {
  images_ = value;
  for (const auto& node : nodes_) ShowPicture(node.get());
}

void TTreeView::ShowPicture(TTreeNode* node) {
  node->item_->setIcon(0, images_ ? images_->Icon(node->imageIndex_) : QIcon());
}

namespace {
// The width of an item of the view that shows text, and a small picture.
int ItemWidth(QAbstractItemView& view, const QString& text, bool picture) {
  // Polishing first gives a view not yet shown its final font and style, from which the width is
  // taken.
  view.ensurePolished();
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.fontMetrics = view.fontMetrics();
  option.text = text;
  option.features = QStyleOptionViewItem::HasDisplay;
  if (picture) {
    const int small = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    option.features |= QStyleOptionViewItem::HasDecoration;
    // An icon size is valid only if one was set on the view; otherwise the style's small icon size
    // is used.
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(small, small);
  }
  return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width();
}
}  // namespace

// Roots have depth 0. With an indentation of 20 and decorated roots, depth 2 is indented by 20 * 3
// = 60. The scroll bar is counted even when none is shown, so the text still fits once one
// appears.
Integer TTreeView::WidthFor(const std::string& text, Integer depth) const {
  auto* tree = Tree();
  const int item = ItemWidth(*tree, ToQString(text), images_ != nullptr);
  const int indent = tree->indentation() * (depth + (tree->rootIsDecorated() ? 1 : 0));
  const int scrollBar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
  return indent + item + 2 * tree->frameWidth() + scrollBar;
}

// Read back from the widget and not from text_, so it tells what the user sees.
std::string TTreeView::ShownText(const TTreeNode* node) const {
  return node->item_->text(0).toStdString();
}

void TTreeView::RightClick(TTreeNode* node) { SetSelected(node); }

// ---------------------------------------------------------------------------

TListView::TListView(TWinControl* parent) : TWinControl(parent, new QTableWidget(ParentWidget(parent))) {
  auto* table = static_cast<QTableWidget*>(Widget());
  table->setColumnCount(0);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setHighlightSections(false);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table->setShowGrid(true);
  // Selecting whole rows is what lets ItemIndex take the row from whichever selected cell comes
  // first.
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without tracking, Qt reports pointer moves only while a button is held.
  table->setMouseTracking(true);  // hot tracking
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
}

// Rows already present get no cell items in the new column, and SetItemText does nothing there;
// add the columns before the rows.
void TListView::AddColumn(const std::string& caption, Integer width) {
  auto* table = static_cast<QTableWidget*>(Widget());
  const int column = table->columnCount();
  table->setColumnCount(column + 1);
  table->setHorizontalHeaderItem(column, new QTableWidgetItem(ToQString(caption)));
  table->setColumnWidth(column, width);
}

Integer TListView::ColumnWidth(Integer column) const {
  return static_cast<QTableWidget*>(Widget())->columnWidth(column);
}

void TListView::SetColumnWidth(Integer column, Integer width) {
  static_cast<QTableWidget*>(Widget())->setColumnWidth(column, width);
}

Integer TListView::ColumnWidthFor(const std::string& text) const {
  auto* table = static_cast<QTableWidget*>(Widget());
  // The grid line takes a pixel of the column.
  return ItemWidth(*table, ToQString(text), false) + (table->showGrid() ? 1 : 0);
}

// Fills one item into each column, so SetItemText works on the whole row. With three columns, two
// texts leave the third cell empty, and a fourth text is dropped.
Integer TListView::AddItem(const std::vector<std::string>& texts) {
  auto* table = static_cast<QTableWidget*>(Widget());
  const int row = table->rowCount();
  table->insertRow(row);
  for (int column = 0; column < table->columnCount(); ++column)
    table->setItem(row, column,
                   new QTableWidgetItem(column < static_cast<int>(texts.size()) ? ToQString(texts[column])
                                                                                : QString()));
  return row;
}

Integer TListView::ItemCount() const { return static_cast<QTableWidget*>(Widget())->rowCount(); }

// Only the row is checked. A column that does not exist, or a cell without an item, reads as an
// empty text.
std::string TListView::ItemText(Integer row, Integer column) const {
  const auto* table = static_cast<QTableWidget*>(Widget());
  if (row < 0 || row >= table->rowCount()) ListIndexError(row);
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

void TListView::SetItemText(Integer row, Integer column, const std::string& text) {
  auto* table = static_cast<QTableWidget*>(Widget());
  if (row < 0 || row >= table->rowCount()) ListIndexError(row);
  if (QTableWidgetItem* item = table->item(row, column)) item->setText(ToQString(text));
}

// Setting the row count to 0 keeps the columns and their captions, which QTableWidget::clear()
// would not.
void TListView::Clear() { static_cast<QTableWidget*>(Widget())->setRowCount(0); }

// Gives -1 when nothing is selected.
Integer TListView::ItemIndex() const {
  const auto* table = static_cast<QTableWidget*>(Widget());
  const QList<QTableWidgetItem*> chosen = table->selectedItems();
  return chosen.isEmpty() ? -1 : chosen.front()->row();
}

void TListView::SetItemIndex(Integer row) {
  auto* table = static_cast<QTableWidget*>(Widget());
  if (row < 0 || row >= table->rowCount())
    table->clearSelection();
  else
    table->selectRow(row);
}

// Unlike the tree's, these calls are not counted: the first EndUpdate turns painting on again.
void TListView::BeginUpdate() { Widget()->setUpdatesEnabled(false); }
void TListView::EndUpdate() { Widget()->setUpdatesEnabled(true); }

// ---------------------------------------------------------------------------

namespace {

// Marks drags begun by a list box. It carries no data, since the drag's source widget already
// tells where the entry comes from.
constexpr const char* kDragFormat = "application/x-pelisko-list-entry";

// The virtual key code of a Qt key, for the keys that lists act on.
Word VirtualKey(int key) {
  // Letters need no table, because Qt's codes for A to Z equal the virtual key codes: both have 65
  // for A. The result 0 stands for keys that the list box ignores.
  switch (key) {
    case Qt::Key_Delete: return 46;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    default: return key >= Qt::Key_A && key <= Qt::Key_Z ? static_cast<Word>(key) : 0;
  }
}

class ListBoxWidget : public QAbstractScrollArea {
public:
  // Runs while the base of the owner is still being constructed, so it may store the reference but
  // must not call the owner.
  ListBoxWidget(QWidget* parent, TListBox& owner) : QAbstractScrollArea(parent), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  // Has to follow every change of the number of entries, their height or the viewport. The range
  // ends where the last entry touches the bottom: ten entries of 16 in a viewport of 100 give 160
  // - 100 = 60, and a list that fits gives 0.
  void UpdateRange() {
    const int content = static_cast<int>(owner_.Count() * owner_.ItemHeight());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(static_cast<int>(owner_.ItemHeight()));
    viewport()->update();
  }
  int Offset() const { return verticalScrollBar()->value(); }

protected:
  void paintEvent(QPaintEvent* event) override {
    // In a scroll area this event belongs to the viewport, so the painter is opened on that.
    QPainter painter(viewport());
    owner_.PaintList(painter, event->rect());
  }
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    UpdateRange();
  }
  // Nothing is shifted; the entries are drawn anew from the scroll position.
  void scrollContentsBy(int, int) override { viewport()->update(); }
  // Selects on the press and runs OnClick even for the entry already selected. A press beside the
  // entries leaves the selection alone and cannot begin a drag.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->position().toPoint();
    const Integer index = owner_.ItemAtPos(pressAt_.x(), pressAt_.y());
    if (index >= 0) {
      owner_.SetItemIndex(index);
      RunEvent(&owner_, owner_.OnClick);
    }
    pressed_ = index >= 0;
  }
  void mouseReleaseEvent(QMouseEvent*) override { pressed_ = false; }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    // Until the pointer has gone far enough the press is still a click: 3 across and 4 down count
    // as 7, too little where the distance is 10.
    if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
      return;
    // Cleared before exec, which runs its own event loop and takes the button's release, so
    // mouseReleaseEvent cannot be relied on.
    pressed_ = false;
    owner_.StartDrag();
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kDragFormat, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    // Removes the mark also when the drag was cancelled or ended outside the list.
    owner_.SetDropTarget(-1);
  }
  void dragEnterEvent(QDragEnterEvent* event) override { DragAt(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { DragAt(event); }
  void dragLeaveEvent(QDragLeaveEvent*) override { owner_.SetDropTarget(-1); }
  void dropEvent(QDropEvent* event) override {
    const QPoint at = event->position().toPoint();
    owner_.SetDropTarget(-1);
    // Entries are accepted only from this same list box.
    if (event->source() != this) return event->ignore();
    event->setDropAction(Qt::IgnoreAction);  // the handler moves what it moves
    event->accept();
    owner_.Drop(&owner_, at.x(), at.y());
  }
  void keyPressEvent(QKeyEvent* event) override {
    Word key = VirtualKey(event->key());
    // The handler gets the key by reference and can set it to 0 to keep the list from acting on
    // it.
    if (key != 0) owner_.KeyDown(key);
    if (key == 0) return;
    // Read after the handler, which may have changed the entries or the selection.
    Integer index = owner_.ItemIndex();
    const Integer last = owner_.Count() - 1;
    // The entries that fit whole, but at least one: a viewport of 100 with entries of 16 moves by
    // 6.
    const Integer page = std::max<Integer>(1, viewport()->height() / owner_.ItemHeight());
    switch (key) {
      // With nothing selected the index is -1, and Up as well as Down lead to entry 0.
      case 38: index = std::max<Integer>(0, index - 1); break;
      case 40: index = std::min(last, index + 1); break;
      case 33: index = std::max<Integer>(0, index - page); break;
      case 34: index = std::min(last, index + page); break;
      case 36: index = 0; break;
      case 35: index = last; break;
      default: return QAbstractScrollArea::keyPressEvent(event);
    }
    // In an empty list last is -1 and there is nothing to select; at either end the index stays
    // the same and OnClick does not run again.
    if (last < 0 || index == owner_.ItemIndex()) return;
    owner_.SetItemIndex(index);
    RunEvent(&owner_, owner_.OnClick);
  }

private:
  // Serves both enter and move events, as Qt derives the first from the second. The handler is
  // asked only about drags from this list box, and DragOver sets the mark itself when it accepts.
  void DragAt(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool fromHere = event->source() == this && event->mimeData()->hasFormat(kDragFormat);
    if (fromHere && owner_.DragOver(&owner_, at.x(), at.y())) {
      event->acceptProposedAction();
    } else {
      owner_.SetDropTarget(-1);
      event->ignore();
    }
  }
  TListBox& owner_;
  QPoint pressAt_;
  bool pressed_ = false;
};

}  // namespace

TListBox::TListBox(TWinControl* parent)
    : TWinControl(parent, new ListBoxWidget(ParentWidget(parent), *this)),
      surface_(std::make_unique<TBitmap>()) {
  // PaintList copies four bytes for each pixel, so the surface must have this format.
  surface_->SetPixelFormat(pf32bit);
}

TListBox::~TListBox() = default;

namespace {
ListBoxWidget* View(const TListBox& box) { return static_cast<ListBoxWidget*>(box.Widget()); }
}  // namespace

Integer TListBox::Count() const { return static_cast<Integer>(items_.size()); }

std::string TListBox::Items(Integer index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return items_[static_cast<size_t>(index)];
}

void TListBox::Add(const std::string& text) {
  items_.push_back(text);
  View(*this)->UpdateRange();
}

void TListBox::Clear() {
  items_.clear();
  itemIndex_ = -1;
  View(*this)->UpdateRange();
}

Integer TListBox::ItemIndex() const { return itemIndex_; }

// Sets the selection without running OnClick, which is left to the callers. An index outside the
// list deselects.
void TListBox::SetItemIndex(Integer index) {
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  if (itemIndex_ >= 0) {
    // Scrolls the entry into view.
    QScrollBar* bar = View(*this)->verticalScrollBar();
    const int top = static_cast<int>(itemIndex_ * itemHeight_);
    const int height = View(*this)->viewport()->height();
    if (top < bar->value()) bar->setValue(top);
    // Scrolls just far enough: entry 9 of height 16 ends at 160, so a viewport of 100 at position
    // 0 moves to 144 + 16 - 100 = 60.
    if (top + itemHeight_ > bar->value() + height) bar->setValue(top + static_cast<int>(itemHeight_) - height);
  }
  View(*this)->viewport()->update();
}

void TListBox::SetItemHeight(Integer value) {
  // The height is a divisor in ItemAtPos, PaintList and the paging keys, so it must not become 0.
  itemHeight_ = std::max<Integer>(value, 1);
  View(*this)->UpdateRange();
}

Integer TListBox::ItemAtPos(Integer x, Integer y) const {
  const QWidget* viewport = View(*this)->viewport();
  // A negative y is refused explicitly because division rounds towards 0 and could turn it into
  // entry 0.
  if (x < 0 || x >= viewport->width() || y < 0) return -1;
  // With entries of 16 scrolled by 60, y = 10 gives 70 / 16 = 4.
  const Integer index = (y + View(*this)->Offset()) / itemHeight_;
  return index < Count() ? index : -1;
}

// In viewport coordinates, so the top is negative for an entry scrolled partly out. The index is
// not checked, and DragEntry uses that to ask for the place after the last entry.
TRect TListBox::ItemRect(Integer index) const {
  const Integer top = index * itemHeight_ - View(*this)->Offset();
  return {0, top, View(*this)->viewport()->width(), top + itemHeight_};
}

// Paints before returning, where update() would only ask for it later.
void TListBox::Update() { View(*this)->viewport()->repaint(); }

// Draws the visible entries on the 32-bit surface, where a handler can use a TCanvas, then copies
// the pixels to the widget.
void TListBox::PaintList(QPainter& painter, const QRect& area) {
  const QWidget* viewport = View(*this)->viewport();
  const Integer width = viewport->width();
  const Integer height = viewport->height();
  if (width <= 0 || height <= 0) return;
  if (surface_->Width() != width || surface_->Height() != height) surface_->SetSize(width, height);
  TCanvas* canvas = surface_->Canvas();
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect({0, 0, width, height});
  // Begins with the entry cut by the upper edge: scrolled by 60 with a height of 16 that is entry
  // 3, whose top is at -12.
  for (Integer index = View(*this)->Offset() / itemHeight_; index < Count(); ++index) {
    const TRect rect = ItemRect(index);
    if (rect.Top >= height) break;
    const bool selected = index == itemIndex_;
    // Brush and font are set before the handler runs, so it starts with the colours that fit the
    // entry's state.
    canvas->Brush()->SetColor(selected ? clHighlight : clWindow);
    canvas->Font()->SetColor(selected ? clHighlightText : clWindowText);
    const int state = selected ? odSelected | (Widget()->hasFocus() ? odFocused : 0) : 0;
    if (OnDrawItem) {
      Application->Dispatch([&] { OnDrawItem(this, index, canvas, rect, state); });
    } else {
      canvas->FillRect(rect);
      canvas->TextOut(rect.Left + 2, rect.Top, items_[static_cast<size_t>(index)]);
    }
  }
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  for (Integer y = 0; y < height; ++y)
    std::memcpy(image.scanLine(static_cast<int>(y)), surface_->ScanLine(y), static_cast<size_t>(width) * 4);
  // The image covers the viewport one to one, so the same rectangle serves as source and target,
  // and only the part asked for is drawn.
  painter.drawImage(area, image, area);
  if (dropTarget_ >= 0) {
    // The line above the entry where the dragged one would land.
    const TRect rect = ItemRect(dropTarget_);
    painter.fillRect(QRect(0, static_cast<int>(rect.Top), static_cast<int>(width), 2),
                     QApplication::palette().color(QPalette::Text));
  }
}

void TListBox::StartDrag() { RunEvent(this, OnStartDrag); }

// Without a handler accept stays false and the drop is refused. An accepted position below the
// last entry shows no line, as ItemAtPos gives -1 there.
bool TListBox::DragOver(TPersistent* source, Integer x, Integer y) {
  bool accept = false;
  if (OnDragOver) Application->Dispatch([&] { OnDragOver(this, source, x, y, accept); });
  SetDropTarget(accept ? ItemAtPos(x, y) : -1);
  return accept;
}

void TListBox::Drop(TPersistent* source, Integer x, Integer y) {
  // The mark goes first, because the handler may rearrange the entries it refers to.
  SetDropTarget(-1);
  if (OnDragDrop) Application->Dispatch([&] { OnDragDrop(this, source, x, y); });
}

void TListBox::KeyDown(Word& key) {
  if (OnKeyDown) Application->Dispatch([&] { OnKeyDown(this, key); });
}

void TListBox::SetDropTarget(Integer index) {
  // Drag events keep coming while the pointer stays over one entry; this spares a repaint for
  // each.
  if (index == dropTarget_) return;
  dropTarget_ = index;
  View(*this)->viewport()->update();
}

// Plays a user's drag without a pointer, in the same order of events: select, OnClick,
// OnStartDrag, OnDragOver and, if accepted, OnDragDrop. A bad from is an error, while a to at or
// past the end means the place below the last entry: with three entries of 16, unscrolled, y is
// (48 + 64) / 2 = 56.
void TListBox::DragEntry(Integer from, Integer to) {
  if (from < 0 || from >= Count()) ListIndexError(from);
  SetItemIndex(from);
  RunEvent(this, OnClick);
  StartDrag();
  // Taken after SetItemIndex, which may have scrolled the list.
  const TRect rect = to < Count() ? ItemRect(to) : ItemRect(Count());
  const Integer x = (rect.Left + rect.Right) / 2;
  const Integer y = (rect.Top + rect.Bottom) / 2;
  if (DragOver(this, x, y)) Drop(this, x, y);
  SetDropTarget(-1);
}

// ---------------------------------------------------------------------------

namespace {
// Turns a drag of the splitter's bar into a change of the sized control.
class SplitterFilter : public QObject {
public:
  explicit SplitterFilter(TSplitter& splitter) : splitter_(splitter) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Enter) {
      // Looked up on entering and not once at the start, so it follows a later change of
      // alignment.
      const bool across = splitter_.Align() == alLeft || splitter_.Align() == alRight;
      splitter_.Widget()->setCursor(across ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
    if (event->type() == QEvent::MouseButtonPress) {
      // Screen coordinates are needed because the bar itself moves with the control that it
      // resizes; positions relative to it would shift during the drag.
      last_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      dragging_ = true;
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) dragging_ = false;
    if (event->type() == QEvent::MouseMove && dragging_) {
      const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const TAlign align = splitter_.Align();
      const bool across = align == alLeft || align == alRight;
      splitter_.DragBy(across ? at.x() - last_.x() : at.y() - last_.y());
      // Each move passes on only the distance since the last one: from 200 to 207 is DragBy(7),
      // and the next step counts from 207.
      last_ = at;
      return true;
    }
    return false;
  }

private:
  TSplitter& splitter_;
  QPoint last_;
  bool dragging_ = false;
};
}  // namespace

TSplitter::TSplitter(TWinControl* parent, TAlign side)
    : TControl(parent, new QWidget(ParentWidget(parent))) {
  SetBounds(0, 0, 3, 3);
  SetAlign(side);
  auto* filter = new SplitterFilter(*this);
  // The widget owns the filter from here on.
  filter->setParent(Widget());
  Widget()->installEventFilter(filter);
}

// Finds the nearest control before the splitter, in the parent's order, that is visible and has
// the same alignment. The order of the controls therefore decides what is resized; null means that
// there is none.
TControl* TSplitter::SizedControl() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  TControl* sized = nullptr;
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (control == this) return sized;
    if (control->Align() == Align() && control->Visible()) sized = control;
  }
  return nullptr;
}

// At the right and bottom the control lies behind the bar, so a negative delta makes it larger: a
// width of 100 with alRight and -20 becomes 120. It never gets smaller than kMinSize: with alLeft,
// 100 - 80 = 20 is raised to 30.
void TSplitter::DragBy(Integer delta) {
  TControl* sized = SizedControl();
  if (!sized || delta == 0) return;
  constexpr Integer kMinSize = 30;
  switch (Align()) {
    case alLeft: sized->SetWidth(std::max(kMinSize, sized->Width() + delta)); break;
    case alRight: sized->SetWidth(std::max(kMinSize, sized->Width() - delta)); break;
    case alTop: sized->SetHeight(std::max(kMinSize, sized->Height() + delta)); break;
    case alBottom: sized->SetHeight(std::max(kMinSize, sized->Height() - delta)); break;
    default: return;
  }
  // The parent exists here, since SizedControl found a control in it. Aligning again moves the bar
  // and the neighbours to the new edge.
  Parent()->AlignControls();
}
