// Menus: the main menu and its items, addressed by position.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/ui/Controls.h"

class TImageList;

// ---------------------------------------------------------------------------
// TMenuItem: an item of a menu; an item with items of its own is a submenu.
// The caption "-" makes a separator; "&" marks the access key ("&&" shows
// one "&"). The hint follows the "short|long" form: while the item is
// highlighted, its long part is the application's hint.
// ---------------------------------------------------------------------------
class TMenuItem : public TComponent {
public:
  TMenuItem();
  explicit TMenuItem(const std::string& caption);
  ~TMenuItem() override;

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  std::string Hint() const { return hint_; }
  void SetHint(const std::string& value) { hint_ = value; }
  // In the class library's notation: "Ctrl+O", "Shift+Ctrl+Z", "Alt+F4",
  // "Ctrl+PageDown", "Shift+Insert".
  std::string ShortCut() const { return shortCut_; }
  void SetShortCut(const std::string& value);
  // A further key that runs the item, in the same notation; the menu shows
  // only ShortCut.
  void AddShortCut(const std::string& value);
  bool Enabled() const;
  void SetEnabled(bool value);
  bool Visible() const;
  void SetVisible(bool value);
  bool IsLine() const { return caption_ == "-"; }
  // The item's picture in its main menu's image list; -1 (or an index
  // without a picture) shows none.
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);

  Integer Count() const { return static_cast<Integer>(items_.size()); }
  TMenuItem* Items(Integer index) const;
  Integer IndexOf(const TMenuItem* item) const;
  TMenuItem* Parent() const { return parent_; }
  // Appends an item and takes ownership of it.
  TMenuItem* Add(std::unique_ptr<TMenuItem> item);
  TMenuItem* Add(const std::string& caption);
  void Insert(Integer index, std::unique_ptr<TMenuItem> item);
  // Removes the item at index and frees it.
  void Delete(Integer index);
  void Clear();

  // Runs OnClick as a choice of the user would; a disabled item does nothing.
  void Click();
  TNotifyEvent OnClick;

  // A free-form value that belongs to the item (not shown).
  std::string Data;

  QAction* Action() const { return action_.data(); }
  QMenu* Menu() const { return menu_.data(); }

  // Makes the item's items show in widget (a menu bar) instead of a menu.
  void SetContainer(QWidget* widget) { container_ = widget; }

private:
  void Attach(TMenuItem* parent, Integer index);
  QWidget* Container();
  void ShowPicture();
  void ApplyShortCuts();
  friend class TMainMenu;
  friend class TPopupMenu;

  std::string caption_;
  std::string hint_;
  std::string shortCut_;
  std::vector<std::string> moreShortCuts_;
  Integer imageIndex_ = -1;
  // Set on the menu's root item: the list the items take their pictures from.
  TImageList* images_ = nullptr;
  TMenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> items_;
  QPointer<QAction> action_;
  QPointer<QMenu> menu_;
  QPointer<QWidget> container_;
};

// The escape of a text that must show as it is in a caption ("&" as "&&").
std::string EscapeMenuCaption(const std::string& text);

// ---------------------------------------------------------------------------
// TMainMenu: the menu bar of a form (TForm::SetMenu).
// ---------------------------------------------------------------------------
class TMainMenu : public TComponent {
public:
  TMainMenu();
  ~TMainMenu() override;
  Integer Count() const { return root_->Count(); }
  TMenuItem* Items(Integer index) const { return root_->Items(index); }
  TMenuItem* Add(const std::string& caption) { return root_->Add(caption); }
  TMenuItem* Root() const { return root_.get(); }
  // The list the items take their pictures from (not owned); setting it
  // shows every item's picture again.
  TImageList* Images() const { return root_->images_; }
  void SetImages(TImageList* value);
  QMenuBar* Bar() const { return bar_.data(); }

private:
  QPointer<QMenuBar> bar_;
  std::unique_ptr<TMenuItem> root_;
};

// ---------------------------------------------------------------------------
// TPopupMenu: a menu that a control shows on a right click (SetPopupMenu).
// ---------------------------------------------------------------------------
class TPopupMenu : public TComponent {
public:
  TPopupMenu();
  ~TPopupMenu() override;
  Integer Count() const { return root_->Count(); }
  TMenuItem* Items(Integer index) const { return root_->Items(index); }
  TMenuItem* Add(const std::string& caption) { return root_->Add(caption); }
  // Shows the menu at a point of the screen.
  void Popup(Integer x, Integer y);

private:
  std::unique_ptr<TMenuItem> root_;
};
