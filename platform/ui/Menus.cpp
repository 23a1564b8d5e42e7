/*
 * Builds trees of menu items on top of Qt's actions and menus. An item owns its children and its
 * action, and gets a QMenu only when Container is first asked for one. Adding runs through Insert
 * and Attach, which link the item to its parent and place its action in the parent's menu or bar
 * at the same position. A choice comes back from the action through Click to OnClick. The main
 * menu and the popup menu each wrap a hidden root item, the first showing its children in a menu
 * bar.
 */
#include "platform/ui/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

namespace {

// The class library's key names where Qt's differ.
QKeySequence KeySequence(const std::string& text) {
  QString keys = QString::fromStdString(text);
  // "Ctrl+PageDown" becomes "Ctrl+PgDown", the form that Qt's portable text uses.
  keys.replace("PageDown", "PgDown").replace("PageUp", "PgUp").replace("Insert", "Ins");
  return QKeySequence(keys, QKeySequence::PortableText);
}

}  // namespace

std::string EscapeMenuCaption(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

TMenuItem::TMenuItem() : action_(new QAction) {
  // The lambdas hold this without a context object; they stay valid because the destructor deletes
  // the action.
  QObject::connect(action_, &QAction::triggered, [this] { Click(); });
  QObject::connect(action_, &QAction::hovered, [this] {
    if (Application) Application->SetHint(GetLongHint(hint_));
  });
}

TMenuItem::TMenuItem(const std::string& caption) : TMenuItem() { SetCaption(caption); }

TMenuItem::~TMenuItem() {
  // The children go first, since their destructors look up this item's container_ and menu_ to
  // take their actions out. Left to the member destructors, they would run after both pointers
  // were gone.
  items_.clear();
  if (parent_ && action_)
    if (QWidget* box = parent_->container_ ? parent_->container_.data() : parent_->menu_.data())
      box->removeAction(action_);
  // Both are guarded pointers: if Qt has deleted the object already, they are null and the delete
  // does nothing.
  delete menu_.data();
  delete action_.data();
}

void TMenuItem::SetCaption(const std::string& value) {
  caption_ = value;
  // A separator is a line only: a text on it would show beside the line.
  action_->setSeparator(value == "-");
  action_->setText(value == "-" ? QString() : QString::fromStdString(value));
}

void TMenuItem::SetShortCut(const std::string& value) {
  shortCut_ = value;
  ApplyShortCuts();
}

void TMenuItem::AddShortCut(const std::string& value) {
  moreShortCuts_.push_back(value);
  ApplyShortCuts();
}

// setShortcuts replaces the whole list, so it is rebuilt from both fields at each change.
void TMenuItem::ApplyShortCuts() {
  // The first key is the one the menu shows.
  QList<QKeySequence> keys{KeySequence(shortCut_)};
  for (const std::string& more : moreShortCuts_) keys.append(KeySequence(more));
  action_->setShortcuts(keys);
  action_->setShortcutContext(Qt::WindowShortcut);
}

void TMenuItem::SetImageIndex(Integer value) {
  imageIndex_ = value;
  ShowPicture();
}

// The image list is looked up at the root, so an item shows a picture only once its tree has one.
// The recursion brings a whole subtree up to date.
void TMenuItem::ShowPicture() {
  const TMenuItem* root = this;
  while (root->parent_) root = root->parent_;
  action_->setIcon(root->images_ ? root->images_->Icon(imageIndex_) : QIcon());
  for (const auto& item : items_) item->ShowPicture();
}

bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::SetEnabled(bool value) { action_->setEnabled(value); }
bool TMenuItem::Visible() const { return action_->isVisible(); }
void TMenuItem::SetVisible(bool value) { action_->setVisible(value); }

TMenuItem* TMenuItem::Items(Integer index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return items_[static_cast<size_t>(index)].get();
}

Integer TMenuItem::IndexOf(const TMenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<Integer>(i);
  return -1;
}

QWidget* TMenuItem::Container() {
  if (container_) return container_;
  if (!menu_) {
    menu_ = new QMenu;
    // Clears the hint that hovering over an item has set.
    QObject::connect(menu_, &QMenu::aboutToHide, [] {
      if (Application) Application->SetHint("");
    });
    // The action becomes the submenu's entry but does not own the menu; the destructor frees it.
    action_->setMenu(menu_);
  }
  return menu_;
}

void TMenuItem::Attach(TMenuItem* parent, Integer index) {
  parent_ = parent;
  // Needs parent_ set, or the climb to the root would stop at this item.
  ShowPicture();
  QWidget* box = parent->Container();
  const QList<QAction*> actions = box->actions();
  // Positions among the actions match those in items_. With three items, index 1 goes before the
  // second action and index 3 is appended.
  if (index < actions.size())
    box->insertAction(actions[index], action_);
  else
    box->addAction(action_);
}

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
  Insert(Count(), std::move(item));
  return items_.back().get();
}

TMenuItem* TMenuItem::Add(const std::string& caption) {
  return Add(std::make_unique<TMenuItem>(caption));
}

void TMenuItem::Insert(Integer index, std::unique_ptr<TMenuItem> item) {
  if (index < 0 || index > Count()) ListIndexError(index);
  // Attach comes before the move, which leaves item null.
  item->Attach(this, index);
  items_.insert(items_.begin() + index, std::move(item));
}

void TMenuItem::Delete(Integer index) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  // The item is held here until the function ends, so it is destroyed after its place in the list
  // has gone.
  std::unique_ptr<TMenuItem> item = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
}

void TMenuItem::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

void TMenuItem::Click() {
  if (!Enabled() || !OnClick || !Application) return;
  Application->Dispatch([this] { OnClick(this); });
}

// ---------------------------------------------------------------------------

TMainMenu::TMainMenu() : bar_(new QMenuBar), root_(std::make_unique<TMenuItem>()) {
  // Keeps the bar inside the window on platforms that have a global menu bar, such as macOS.
  bar_->setNativeMenuBar(false);
  // Set before an item can be added, so Container never makes a QMenu for this root.
  root_->SetContainer(bar_);
}

void TMainMenu::SetImages(TImageList* value) {
  root_->images_ = value;
  root_->ShowPicture();
}

TMainMenu::~TMainMenu() {
  // The items go before the bar, so that they can still take their actions off it.
  root_.reset();
  delete bar_.data();
}

// ---------------------------------------------------------------------------

TPopupMenu::TPopupMenu() : root_(std::make_unique<TMenuItem>()) {}
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(Integer x, Integer y) {
  // popup returns at once; the choice arrives later through the item's Click.
  if (auto* menu = qobject_cast<QMenu*>(root_->Container())) menu->popup(QPoint(x, y));
}
