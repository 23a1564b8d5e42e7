// Menus, hints, tool bars, the status bar and the standard controls.
#include <QAction>
#include <QImage>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <typeinfo>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "ui_support.h"

namespace uitest {
namespace {

// Gives each test a shown form of 500 by 300. Application takes ownership of the form, so the
// pointer kept here is borrowed and must not be deleted.
class ControlsTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    form = Application->AddForm(std::make_unique<TForm>());
    form->SetBounds(0, 0, 500, 300);
    form->Show();
  }
  // Stands in for the mouse entering the control. sendEvent delivers the event before it returns,
  // so the effects can be checked on the next line.
  static void Hover(TControl& control) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(control.Widget(), &enter);
  }
  TForm* form = nullptr;
};

// A control whose widget notes, at each show, whether the control it
// belongs to was whole (its own constructor done) or still being made:
// while a base's constructor runs, the object is of the base's type.
class TShowProbe : public TControl {
public:
  TShowProbe(TWinControl* parent, std::vector<bool>& shownWhole, bool visible)
      : TControl(parent, new ProbeWidget(parent->ClientWidget(), *this, shownWhole)) {
    // Runs after the base constructor has finished, so the control is still hidden when its
    // creator gets to show it.
    if (!visible) SetVisible(false);
  }

private:
  class ProbeWidget : public QWidget {
  public:
    ProbeWidget(QWidget* parent, TControl& owner, std::vector<bool>& shownWhole)
        : QWidget(parent), owner_(owner), shownWhole_(shownWhole) {}

  protected:
    void showEvent(QShowEvent*) override { shownWhole_.push_back(typeid(owner_) == typeid(TShowProbe)); }

  private:
    // Bound while the owner is still under construction, so the widget's constructor may store it
    // but must not use it.
    TControl& owner_;
    std::vector<bool>& shownWhole_;
  };
};

TEST_F(ControlsTest, AControlOnAShownFormShowsOnlyOnceItIsWhole) {
  TPanel* panel = form->Add<TPanel>(form);
  for (TWinControl* parent : {static_cast<TWinControl*>(form), static_cast<TWinControl*>(panel)}) {
    SCOPED_TRACE(parent == form ? "on the form" : "on a panel");
    std::vector<bool> shown, hidden;
    EXPECT_TRUE(form->Add<TShowProbe>(parent, shown, true)->Showing());
    // A single true means that the widget was shown exactly once, and not before its constructor
    // had finished. A second show would add an entry, and an early one would add false.
    EXPECT_EQ(shown, std::vector<bool>{true});
    TShowProbe* later = form->Add<TShowProbe>(parent, hidden, false);
    EXPECT_FALSE(later->Showing());
    EXPECT_TRUE(hidden.empty()) << "a control its constructor hides is never shown";
    later->Show();
    EXPECT_EQ(hidden, std::vector<bool>{true});
  }
}

TEST_F(ControlsTest, MenuItemsAreAddressedByPositionAndCarryTheirShortcuts) {
  TMainMenu* menu = form->Add<TMainMenu>();
  TMenuItem* file = menu->Add("File");
  file->Add("Open")->SetShortCut("Ctrl+O");
  file->Add("-");
  TMenuItem* paste = file->Add("Paste");
  paste->SetShortCut("Shift+Insert");
  file->Add("Zoom")->SetShortCut("Ctrl+PageDown");
  form->SetMenu(menu);
  EXPECT_EQ(menu->Items(0), file);
  EXPECT_EQ(file->Items(2), paste);
  // The caption "-" makes a separator. It takes up a position like any other item, which is why
  // Paste is at 2 and not at 1.
  EXPECT_TRUE(file->Items(1)->IsLine());
  EXPECT_EQ(paste->Action()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  EXPECT_EQ(file->Items(3)->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
  EXPECT_EQ(file->Items(0)->Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  // Four items have the positions 0 to 3, so 4 is the first one out of range.
  EXPECT_THROW(file->Items(4), EListError);
  // The Qt menu follows the items, separators included.
  ASSERT_NE(file->Menu(), nullptr);
  EXPECT_EQ(file->Menu()->actions().size(), 4);
  // Removing the separator also removes its Qt action and moves Paste from position 2 to 1.
  file->Delete(1);
  EXPECT_EQ(file->Menu()->actions().size(), 3);
  EXPECT_EQ(file->Items(1), paste);
}

// A separator shows as Qt's own: a line, without the "-" beside it.
TEST_F(ControlsTest, AMenuSeparatorIsALineOnly) {
  TMainMenu menu;
  TMenuItem* file = menu.Add("File");
  file->Add("Open");
  file->Add("-");
  file->Add("Exit");
  // A menu built with Qt alone serves as the reference, and the two are compared pixel by pixel.
  // Neither is ever shown, so adjustSize has to give them their size before they are drawn.
  QMenu plain;
  plain.addAction("Open");
  plain.addSeparator();
  plain.addAction("Exit");
  QMenu* ours = file->Menu();
  ours->adjustSize();
  plain.adjustSize();
  ASSERT_EQ(ours->size(), plain.size());
  EXPECT_EQ(ours->grab().toImage(), plain.grab().toImage());
}

TEST_F(ControlsTest, AMenuItemRunsOnlyWhileEnabled) {
  TMainMenu* menu = form->Add<TMainMenu>();
  TMenuItem* item = menu->Add("File")->Add("Go");
  int clicks = 0;
  item->OnClick = [&](TPersistent* sender) {
    EXPECT_EQ(sender, item);
    ++clicks;
  };
  // The one click that counts. Once the item is disabled, neither Click nor the Qt action reaches
  // OnClick, so the total stays at 1.
  item->Action()->trigger();
  item->SetEnabled(false);
  item->Click();
  item->Action()->trigger();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, AnAmpersandInADataItemStaysAsItIs) {
  TMainMenu* menu = form->Add<TMainMenu>();
  // Qt takes a single "&" in an action's text as the mark of a shortcut letter and shows "&&" as
  // one ampersand. The caption therefore holds the doubled form, and code that needs the real path
  // must read Data.
  TMenuItem* item = menu->Add("File")->Add(EscapeMenuCaption("/tmp/a&b.gif"));
  item->Data = "/tmp/a&b.gif";
  EXPECT_EQ(item->Caption(), "/tmp/a&&b.gif");
  EXPECT_EQ(item->Action()->text().toStdString(), "/tmp/a&&b.gif");
  EXPECT_EQ(item->Data, "/tmp/a&b.gif");
}

TEST_F(ControlsTest, HintsSplitIntoTooltipAndTheApplicationsHint) {
  std::vector<std::string> hints;
  Application->OnHint = [&](TPersistent*) { hints.push_back(Application->Hint()); };
  struct Case {
    const char* hint;
    const char* tooltip;
    const char* status;
  };
  // The text before the bar becomes the tooltip and the text after it the application's hint. With
  // nothing after the bar the hint is empty; without a bar the whole text serves as both.
  for (const Case& c : {Case{"Previous frame|", "Previous frame", ""},
                        Case{"Add frame|Add frame to the end of project", "Add frame",
                             "Add frame to the end of project"},
                        Case{"Browse", "Browse", "Browse"}}) {
    TButton* button = form->Add<TButton>(form);
    button->SetHint(c.hint);
    EXPECT_EQ(button->Hint(), c.hint);
    EXPECT_EQ(button->Widget()->toolTip().toStdString(), c.tooltip);
    // A value that none of the cases expects, so the empty hint of the first case must really have
    // been written by the hover.
    Application->SetHint("x");
    Hover(*button);
    EXPECT_EQ(Application->Hint(), c.status);
  }
  // A highlighted menu item gives its long part too.
  TMainMenu* menu = form->Add<TMainMenu>();
  TMenuItem* item = menu->Add("File")->Add("Open");
  item->SetHint("Open exist project file");
  emit item->Action()->hovered();
  EXPECT_EQ(Application->Hint(), "Open exist project file");
  EXPECT_EQ(hints.back(), "Open exist project file");
}

TEST_F(ControlsTest, ToolButtonsFollowTheirStyles) {
  TToolBar* bar = form->Add<TToolBar>(form);
  TToolButton* check = form->Add<TToolButton>(bar);
  check->SetStyle(tbsCheck);
  TToolButton* separator = form->Add<TToolButton>(bar);
  separator->SetStyle(tbsSeparator);
  TToolButton* run = form->Add<TToolButton>(bar);
  run->SetStyle(tbsCheck);
  run->SetGrouped(true);
  TToolButton* stop = form->Add<TToolButton>(bar);
  stop->SetStyle(tbsCheck);
  stop->SetGrouped(true);
  TToolButton* plain = form->Add<TToolButton>(bar);
  std::vector<bool> downAtClick;
  // Down() is read inside the handler, so the list shows that the state has already changed when
  // OnClick runs: two clicks on check give true, then false. The button is captured by value, as
  // the loop variable changes.
  for (TToolButton* b : {check, run, stop, plain})
    b->OnClick = [&downAtClick, b](TPersistent*) { downAtClick.push_back(b->Down()); };

  check->Click();
  check->Click();
  EXPECT_EQ(downAtClick, (std::vector<bool>{true, false}));
  run->Click();
  EXPECT_TRUE(run->Down());
  // run and stop are grouped neighbours, so pressing one releases the other.
  stop->Click();
  EXPECT_TRUE(stop->Down());
  EXPECT_FALSE(run->Down());
  stop->Click();  // a grouped button stays down
  EXPECT_TRUE(stop->Down());
  plain->Click();
  EXPECT_FALSE(plain->Down());
  downAtClick.clear();
  // The list was emptied just before, so any entry would come from SetDown. Code can also hold a
  // plain button down, which a click does not do.
  run->SetDown(true);  // by code: no event
  plain->SetDown(true);
  EXPECT_TRUE(downAtClick.empty());
  EXPECT_TRUE(plain->Down());
  // The buttons sit side by side, the separator narrower.
  EXPECT_EQ(separator->Left(), check->Left() + check->Width());
  EXPECT_LT(separator->Width(), check->Width());
  EXPECT_EQ(run->Left(), separator->Left() + separator->Width());
  EXPECT_EQ(bar->Width(), plain->Left() + plain->Width());

  // A disabled bar makes its buttons inert; their own flag stays.
  bar->SetEnabled(false);
  check->Click();
  EXPECT_TRUE(downAtClick.empty());
  // Enabled() gives the button's own flag, while Qt's isEnabled() also takes the disabled bar into
  // account. That lets the button work again once the bar is enabled.
  EXPECT_TRUE(check->Enabled());
  EXPECT_FALSE(check->Widget()->isEnabled());
  bar->SetEnabled(true);
  // The opposite case: the bar is enabled and the button's own flag is off.
  check->SetEnabled(false);
  check->Click();
  EXPECT_TRUE(downAtClick.empty());
}

TEST_F(ControlsTest, TheControlBarKeepsItsBarsWhereTheirPlacesSay) {
  TControlBar* controlBar = form->Add<TControlBar>(form);
  controlBar->SetAlign(alTop);
  TToolBar* first = form->Add<TToolBar>(controlBar);
  form->Add<TToolButton>(first);
  TToolBar* second = form->Add<TToolBar>(controlBar);
  form->Add<TToolButton>(second);
  first->SetLeft(12);
  first->SetTop(2);
  second->SetLeft(12);
  second->SetTop(28);
  EXPECT_EQ(first->Left(), 12);
  EXPECT_EQ(second->Top(), 28);
  // The control bar grows to hold its lowest tool bar and leaves 2 pixels below it.
  EXPECT_EQ(controlBar->Height(), second->Top() + second->Height() + 2);
  EXPECT_EQ(controlBar->Width(), form->ClientWidth());
}

TEST_F(ControlsTest, AlignedControlsShareTheClientArea) {
  TPanel* top = form->Add<TPanel>(form);
  top->SetHeight(30);
  top->SetAlign(alTop);
  // The status bar goes to the bottom edge without a SetAlign call. The bottom panel is added
  // later, so it is stacked above the status bar and not below it.
  TStatusBar* status = form->Add<TStatusBar>(form);
  TPanel* bottom = form->Add<TPanel>(form);
  bottom->SetHeight(18);
  bottom->SetAlign(alBottom);
  TPanel* rest = form->Add<TPanel>(form);
  rest->SetAlign(alClient);
  const int h = form->ClientHeight();
  EXPECT_EQ(top->Top(), 0);
  EXPECT_EQ(status->Top() + status->Height(), h);
  EXPECT_EQ(bottom->Top() + bottom->Height(), status->Top());
  EXPECT_EQ(rest->Top(), 30);
  // The client panel gets what the others leave: it starts under the 30 pixel top panel and ends
  // where the bottom panel begins.
  EXPECT_EQ(rest->Height(), bottom->Top() - 30);
  // Resizing the form must lay out its controls again without any further call.
  form->SetBounds(0, 0, 700, 400);
  EXPECT_EQ(rest->Width(), form->ClientWidth());
  EXPECT_EQ(status->Top() + status->Height(), form->ClientHeight());
}

TEST_F(ControlsTest, StatusPanelsHaveFixedWidthsAndTheLastTakesTheRest) {
  TStatusBar* status = form->Add<TStatusBar>(form);
  status->AddPanel(440);
  status->AddPanel(50, "Tavrel Pelisko");
  Integer left = 0, right = 0;
  status->PanelBounds(1, left, right);
  // Panel 1 begins where the 440 pixels of panel 0 end. As the last panel it runs to the bar's
  // right edge, whatever width it was given (here 50).
  EXPECT_EQ(left, 440);
  EXPECT_EQ(right, status->Width());
  // 600 is wider than the form itself; the left edge of the next panel is still reported as 600
  // and is not cut to the visible width.
  status->Panels(0)->SetWidth(600);
  status->PanelBounds(1, left, right);
  EXPECT_EQ(left, 600);
  status->Panels(0)->SetText("Ready");
  status->Repaint();
  EXPECT_EQ(status->Panels(0)->Text(), "Ready");
  EXPECT_EQ(status->Panels(1)->Text(), "Tavrel Pelisko");
  EXPECT_THROW(status->Panels(2), EListError);
}

TEST_F(ControlsTest, TheSpinEditHasNoBoundsWhenMinAndMaxAreZero) {
  TSpinEdit* spin = form->Add<TSpinEdit>(form);
  int changes = 0;
  spin->OnChange = [&](TPersistent*) { ++changes; };
  spin->SetMinValue(0);
  spin->SetMaxValue(0);
  // Each value differs from the one before it, so each SetValue raises OnChange once, four times
  // in all. Setting an equal value would not show this.
  for (Integer value : {100, 2000, -5, 0}) {
    spin->SetValue(value);
    EXPECT_EQ(spin->Value(), value);
  }
  EXPECT_EQ(changes, 4);
  spin->SetText("abc");
  EXPECT_EQ(spin->Value(), 0) << "a text that is no integer counts as 0";
  // A maximum that is not zero turns the bounds on, now 0 to 10, so 2000 is cut to 10.
  spin->SetMaxValue(10);
  spin->SetValue(2000);
  EXPECT_EQ(spin->Value(), 10);
}

TEST_F(ControlsTest, TheComboBoxReportsOnlyTheUsersChoice) {
  TComboBox* combo = form->Add<TComboBox>(form);
  int changes = 0;
  combo->OnChange = [&](TPersistent*) { ++changes; };
  for (const char* text : {"1", "2", "3"}) combo->Items().Add(text);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "2");
  // Clearing and refilling the list while an item is selected must stay silent too, or code that
  // rebuilds the list would set off its own handler.
  combo->Items().Clear();
  for (const char* text : {"1", "2", "3"}) combo->Items().Add(text);
  EXPECT_EQ(changes, 0);
  // Choose acts as the user's pick and is the only step here that raises OnChange.
  combo->Choose(2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "3");
}

TEST_F(ControlsTest, CheckBoxesAndPages) {
  TCheckBox* box = form->Add<TCheckBox>(form);
  int clicks = 0;
  box->OnClick = [&](TPersistent*) { ++clicks; };
  box->SetChecked(true);
  // Already checked, so this raises nothing. The count of 2 comes from the first SetChecked, which
  // does raise OnClick although it is called by code, and from Click, which unchecks the box.
  box->SetChecked(true);
  box->Click();
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks, 2);

  TPageControl* pages = form->Add<TPageControl>(form);
  TTabSheet* one = form->Add<TTabSheet>(pages);
  one->SetCaption("Frame");
  TTabSheet* two = form->Add<TTabSheet>(pages);
  two->SetCaption("Play Option");
  EXPECT_EQ(pages->PageCount(), 2);
  // The first sheet added becomes the active page, and adding a second one does not change that.
  EXPECT_EQ(pages->ActivePage(), one);
  EXPECT_TRUE(one->Showing());
  EXPECT_FALSE(two->Showing()) << "only the active page shows";
  pages->SetActivePage(two);
  EXPECT_EQ(pages->ActivePage(), two);
  EXPECT_TRUE(two->Showing());
  EXPECT_FALSE(one->Showing());
  EXPECT_EQ(pages->Pages(1)->Caption(), "Play Option");
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(ControlsTest, AnIntegerBoxTakesOnlyDigitsFromTheKeyboard) {
  TEditN* edit = form->Add<TEditN>(form);
  edit->Widget()->setFocus();
  for (const char* key : {"-", "1", "a", "2", " ", "-"}) {
    // The key code is 0 and just the text is filled in, so the box has to judge the typed
    // character itself.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(edit->Widget(), &press);
  }
  // The letter and the space are refused, and so is the last minus, which would not stand at the
  // front.
  EXPECT_EQ(edit->Text(), "-12");
  edit->SetText("x");
  EXPECT_EQ(edit->Text(), "x") << "text set by code stays";
}

}  // namespace
}  // namespace uitest
