// The main window's commands, each declared once (MainCommands.h): the menu
// item and the button that a declaration makes, and the groups that switch
// them.
#include <QAction>
#include <QKeySequence>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "editor_support.h"

namespace editortest {
namespace {

// The declaration that a click runs; none when the click is wired by hand.
const TCommand* Declaration(const TNotifyEvent& click) {
  // target gives a pointer only when the event holds a TCommandClick. An empty event, another kind
  // of handler and a click wired to another window all end as null, so callers that must tell an
  // empty event apart test the event itself.
  const TCommandClick* wired = click.target<TCommandClick>();
  return wired && wired->window == Rozora ? wired->command : nullptr;
}

// Used in messages only. A command with an empty caption is named by its tip.
std::string Name(const TCommand& command) { return *command.caption ? command.caption : command.tip; }

// Walks the flat command table once, next to the real menus. A kMenu row opens a menu and the rows
// after it belong to that menu until the next kMenu row. The items and buttons met on the way are
// collected in sets, which exposes a control declared twice and later lets the bars be compared
// with the declarations.
TEST_F(EditorTest, EachCommandsItemAndButtonAreMadeFromItsOneDeclaration) {
  StartAndShow();
  TRozora& r = *Rozora;
  // A command without a picture expects index -1, which an item may have but the check on buttons
  // further down rejects.
  const auto picture = [&](const TCommand& command) {
    return *command.picture ? r.ImageList1->IndexOf(command.picture) : Integer(-1);
  };
  std::set<TMenuItem*> items;
  std::set<TToolButton*> buttons;
  // menus counts the menus met so far, and place is the position in the current menu where the
  // next item or line is expected.
  Integer menus = 0, place = 0;
  TMenuItem* menu = nullptr;
  for (const TCommand& command : MainCommands()) {
    SCOPED_TRACE(Name(command));
    if (command.kind == TCommand::kMenu) {
      // A menu's size is known only when the next one begins, so the previous menu is checked here
      // and the last one after the loop.
      if (menu) {
        EXPECT_EQ(menu->Count(), place) << menu->Caption() << " holds its commands only";
      }
      menu = r.*command.item;
      // Fatal, because the rows that follow are looked up in this menu.
      ASSERT_EQ(r.MainMenu1->Items(menus++), menu) << "the menus stand in the table's order";
      EXPECT_EQ(menu->Caption(), command.caption);
      place = 0;
      continue;
    }
    ASSERT_NE(menu, nullptr);
    // A line takes up a place in the menu but has no member of the window to compare with, so only
    // its kind is checked.
    if (command.kind == TCommand::kLine) {
      EXPECT_TRUE(menu->Items(place++)->IsLine());
      continue;
    }
    // A null member pointer means that the command has no such control; a row that is neither menu
    // nor line needs at least one of the two.
    TMenuItem* item = command.item ? r.*command.item : nullptr;
    TToolButton* button = command.button ? r.*command.button : nullptr;
    ASSERT_TRUE(item || button);
    if (item) {
      // insert reports false when the item is already in the set, that is, when an earlier row
      // declared it too.
      EXPECT_TRUE(items.insert(item).second) << "one declaration per item";
      ASSERT_EQ(menu->Items(place++), item) << "the items stand in the table's order";
      EXPECT_EQ(item->Caption(), command.caption);
      EXPECT_EQ(item->ShortCut(), command.shortCut);
      // The action lists the main shortcut first and the additional one last, so back() is the one
      // from moreKeys. Copy, with Ctrl+Insert and Ctrl+C, expects two keys, and a command with
      // neither string expects none.
      const QList<QKeySequence> keys = item->Action()->shortcuts();
      EXPECT_EQ(keys.size(), (*command.shortCut ? 1 : 0) + (*command.moreKeys ? 1 : 0));
      if (*command.moreKeys && !keys.isEmpty()) {
        EXPECT_EQ(keys.back(), QKeySequence(QString(command.moreKeys), QKeySequence::PortableText));
      }
      EXPECT_EQ(item->Hint(), command.hint);
      EXPECT_EQ(item->ImageIndex(), picture(command));
      EXPECT_EQ(item->Visible(), !command.hidden);
      // Addresses are compared, so the click has to lead back to this very row of the table and
      // not to an equal copy of it.
      EXPECT_EQ(Declaration(item->OnClick), command.run ? &command : nullptr);
      // Declaration is null for a handler wired by hand as well, so only this test shows that the
      // event is really empty.
      if (!command.run) {
        EXPECT_FALSE(item->OnClick) << "a submenu runs nothing";
      }
    }
    if (button) {
      EXPECT_TRUE(buttons.insert(button).second) << "one declaration per button";
      EXPECT_EQ(button->Hint(), command.ButtonHint());
      EXPECT_EQ(button->Caption(), command.letter);
      EXPECT_EQ(button->Style(), command.style);
      EXPECT_EQ(button->ImageIndex(), picture(command));
      EXPECT_GE(button->ImageIndex(), 0) << "every button has its picture";
      EXPECT_EQ(Declaration(button->OnClick), command.run ? &command : nullptr);
      if (!command.run) {
        EXPECT_FALSE(button->OnClick);
      }
    }
    if (item && button) {
      // The pair runs one action and shows one picture and one long hint (but
      // where the declaration gives the button its own).
      EXPECT_EQ(Declaration(item->OnClick), Declaration(button->OnClick));
      // Two null results would have passed the comparison above.
      EXPECT_NE(Declaration(item->OnClick), nullptr);
      EXPECT_EQ(item->ImageIndex(), button->ImageIndex());
      // The long hint is the part after the bar sign: for the Save button's hint, "Save|Save
      // current project file", it is "Save current project file", the same text as the item's
      // hint.
      if (!command.buttonHint) {
        EXPECT_EQ(GetLongHint(button->Hint()), item->Hint());
      }
    }
  }
  // The last menu has no following kMenu row to check it, so its size is checked here, together
  // with the number of menus.
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Count(), place);
  EXPECT_EQ(r.MainMenu1->Count(), menus);

  // The bars hold the declared buttons, each once, and separators.
  std::set<TToolButton*> placed;
  for (const TCommandBar& layout : MainCommandBars()) {
    TToolBar* bar = r.*layout.bar;
    // Fatal, so that the loop below never indexes past the layout.
    ASSERT_EQ(bar->ButtonCount(), Integer(layout.buttons.size()));
    for (Integer i = 0; i < bar->ButtonCount(); ++i) {
      // A null entry in the layout stands for a separator.
      if (!layout.buttons[i]) {
        EXPECT_EQ(bar->Buttons(i)->Style(), tbsSeparator) << i;
        continue;
      }
      EXPECT_EQ(bar->Buttons(i), r.*layout.buttons[i]) << i;
      // placed is shared by all the bars, so a button standing on two of them fails as well as one
      // repeated on a single bar.
      EXPECT_TRUE(placed.insert(bar->Buttons(i)).second) << bar->Buttons(i)->Hint();
    }
  }
  // Comparing the sets works in both directions: it finds a declared button that is on no bar, and
  // a button on a bar that no command declares.
  EXPECT_EQ(placed, buttons) << "every declared button stands on a bar";
}

// The menus as the user meets them, written out: each menu's caption, then
// its items' captions, keys and hints ("-" a line). Hidden items are left out.
struct MenuRow {
  // The defaults let a row name a caption alone: {"-"} for a line, or {"Lines"} for an item
  // expected to have neither key nor hint.
  const char* caption;
  const char* shortCut = "";
  const char* hint = "";
};
struct MenuTable {
  // Compared after the accelerator marks are removed from the real caption; the captions of the
  // items are compared as they are.
  const char* menu;
  std::vector<MenuRow> items;
};

// The texts are matched character for character, trailing spaces included, so rewording a caption
// or hint in its declaration means changing it here too. The table is built on the first call and
// lives on, which lets callers keep the reference.
const std::vector<MenuTable>& ExpectedMenus() {
  static const std::vector<MenuTable> menus = {
      {"File",
       {{"Create", "", "Create new project file"},
        {"Open project", "Ctrl+O", "Open exist project file"},
        {"Save project", "Ctrl+S", "Save current project file"},
        {"Save as . . . ", "", "Save gif file with new name"},
        {"-"},
        {"GIF Wizard", "", "Run GIF Wizard"},
        {"Import wizard", "", "Easy import frame from file"},
        {"-"},
        {"Optimize", "", "Optimize GIF compress"},
        {"Optimize color map", "", "Optimize GIF color map"},
        {"-"},
        {"Last projects", "", "Open the last of the 5 projects"},
        {"-"},
        {"Exit", "Alt+F4", "Exit from Tavrel Pelisko"}}},
      {"Edit",
       {{"Undo", "Ctrl+Z", "Undo the last operation"},
        {"Redo", "Shift+Ctrl+Z", "Redo last action"},
        {"-"},
        {"Cut", "Ctrl+X", "Cut selected range"},
        {"Copy", "Ctrl+Insert", "Copy selected range"},
        {"Paste", "Shift+Insert", "Paste selected range"},
        {"Delete", "", "Delete selected range"}}},
      {"Frame",
       {{"Save current frame", "Alt+S", "Save current editing frame "},
        {"-"},
        {"Echange by places", "", "Echange by places two frames "},
        {"Add frame", "", "Add frame to the end project"},
        {"Edit preview frame", "Ctrl+E", "Edit frame selected in the preview window"},
        {"Delete preview frame", "Ctrl+D", "Delete frame selected in the preview window"},
        {"Move frame", "", "Move frame in the new place"},
        {"Frame option", "", "Change option of current frame"}}},
      {"Draw",
       {{"Import", "", "Import picture from graphic file to frame"},
        {"Export", "", "Export picture from to graphic file"},
        {"-"},
        {"Scaning frame", "", "Scan image"}}},
      {"GIF", {{"Extensions", "", "Show frame extensions explorer"}, {"Global palette", "", "View global palette"}}},
      {"Effect",
       {{"Fall wall", "", "Transformations occurs as a put forward wall."},
        {"Rain", "", "Transformations occurs as strewed pixels."},
        {"Move apart", "", "Transformations occurs as move apart"},
        {"Lines"}}},
      {"View",
       {{"+ 50%", "Ctrl+PageDown", "+ 50%"},
        {"+100%", "", "+100%"},
        {"-"},
        {"-50%", "Ctrl+PageUp", "-50%"},
        {"-100%", "", "-100%"},
        {"-"},
        {"Real size", "Ctrl+Home"}}},
      {"Window",
       {{"Cascade", "", "Set window on cascade"},
        {"Tile", "", "Set window on tile"},
        {"Arrange to icons", "", "Arrange window to icons"},
        {"-"},
        {"Next", "Ctrl+F6", "View next window"},
        {"Previous", "Shift+Ctrl+F6", "View previous widow"}}},
      {"Help",
       {{"How to use", "", "Go to help on the Tavrel home page"},
        {"Tavrel home page", "", "Go to Tavrel home page"},
        {"-"},
        {"About", "", "About programm"}}},
  };
  return menus;
}

// Works on its own copy of the caption, so the menu keeps its mark: "&File" comes back as "File".
std::string WithoutAccelerator(std::string caption) {
  std::erase(caption, '&');
  return caption;
}

// The declaration test compares the controls with the command table, so a changed text in the
// table would pass there. Here the same controls are compared with text written out by hand, which
// pins the wording itself.
TEST_F(EditorTest, TheMenusShowTheirCaptionsKeysAndHintsAsWritten) {
  StartAndShow();
  TMainMenu& bar = *Rozora->MainMenu1;
  const std::vector<MenuTable>& expected = ExpectedMenus();
  // Fatal, because m indexes both the bar and the expected table below.
  ASSERT_EQ(bar.Count(), Integer(expected.size()));
  for (Integer m = 0; m < bar.Count(); ++m) {
    TMenuItem* menu = bar.Items(m);
    SCOPED_TRACE(expected[m].menu);
    EXPECT_EQ(WithoutAccelerator(menu->Caption()), expected[m].menu);
    // Hidden items are dropped before the sizes are compared, so the positions in shown match the
    // rows of the table; Mosaic is checked by itself at the end.
    std::vector<TMenuItem*> shown;
    for (Integer i = 0; i < menu->Count(); ++i)
      if (menu->Items(i)->IsLine() || menu->Items(i)->Visible()) shown.push_back(menu->Items(i));
    ASSERT_EQ(shown.size(), expected[m].items.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      const MenuRow& row = expected[m].items[i];
      SCOPED_TRACE(row.caption);
      EXPECT_EQ(shown[i]->Caption(), row.caption);
      EXPECT_EQ(shown[i]->ShortCut(), row.shortCut);
      if (!shown[i]->IsLine()) {
        EXPECT_EQ(shown[i]->Hint(), row.hint);
      }
    }
  }
  // The one hidden item.
  EXPECT_EQ(Rozora->Mosaic1->Caption(), "Mosaic");
  EXPECT_EQ(Rozora->Mosaic1->Hint(), "Transformations occurs as mosaic first picture");
  EXPECT_FALSE(Rozora->Mosaic1->Visible());
  // Copy and Paste answer to the desktop's keys too.
  for (auto [item, key] : {std::pair{Rozora->Copy1, "Ctrl+C"}, std::pair{Rozora->Paste1, "Ctrl+V"}})
    EXPECT_TRUE(item->Action()->shortcuts().contains(QKeySequence(key, QKeySequence::PortableText))) << key;
}

// Names the buttons and the item and button pairs outright instead of reading them from the
// command table, so a button moved in the layout or a pair split between two declarations shows up
// here.
TEST_F(EditorTest, TheToolBarsHoldTheirButtonsInOrderEachRunningItsItemsCommand) {
  StartAndShow();
  TRozora& r = *Rozora;
  // nullptr: a separator.
  const std::vector<std::pair<TToolBar*, std::vector<TToolButton*>>> bars = {
      {r.ToolBar1,
       {r.CreateButton, r.OpenButton, r.SaveButton, nullptr, r.WizardButton, r.ImportButton, nullptr, r.UndoButton,
        r.RedoButton, nullptr, r.CutButton, r.CopyButton, r.PasteButton, r.DeleteButton, nullptr, r.ToolButton2,
        r.CloseButton}},
      {r.ToolBar3,
       {r.GlobalOption, r.ExtensButton, r.OptimizeButton, nullptr, r.ImportFrameButton, r.ExportFrameButton,
        nullptr, r.ScanButton}},
      {r.ToolBar4,
       {r.CursorlButton, r.SelectButton, r.GetColorButton, nullptr, r.PenButton, r.LongPenButton, r.LineButton,
        r.QuadButton, r.EllipseButton, r.FillButton, r.TextButton}},
  };
  for (const auto& [bar, buttons] : bars) {
    // Fatal, since i indexes both lists.
    ASSERT_EQ(bar->ButtonCount(), Integer(buttons.size()));
    for (Integer i = 0; i < bar->ButtonCount(); ++i) {
      if (buttons[i]) {
        EXPECT_EQ(bar->Buttons(i), buttons[i]) << i;
      } else {
        EXPECT_EQ(bar->Buttons(i)->Style(), tbsSeparator) << i;
      }
    }
  }
  const std::vector<std::pair<TMenuItem*, TToolButton*>> pairs = {
      {r.Create1, r.CreateButton},       {r.Open1, r.OpenButton},
      {r.Save1, r.SaveButton},           {r.GIFWizard1, r.WizardButton},
      {r.MapofGIF1, r.ImportButton},     {r.Undo1, r.UndoButton},
      {r.Redo1, r.RedoButton},           {r.Cut1, r.CutButton},
      {r.Copy1, r.CopyButton},           {r.Paste1, r.PasteButton},
      {r.Delete2, r.DeleteButton},       {r.About1, r.ToolButton2},
      {r.Close1, r.CloseButton},         {r.Extensions1, r.ExtensButton},
      {r.Optimizepalette1, r.OptimizeButton}, {r.Insertfromfile1, r.ImportFrameButton},
      {r.Export1, r.ExportFrameButton},  {r.Scan1, r.ScanButton},
  };
  for (const auto& [item, button] : pairs) {
    SCOPED_TRACE(item->Caption());
    // Without this, an item and a button that both lack a declaration would count as running the
    // same command.
    EXPECT_NE(Declaration(item->OnClick), nullptr);
    EXPECT_EQ(Declaration(item->OnClick), Declaration(button->OnClick));
    EXPECT_EQ(GetLongHint(button->Hint()), item->Hint()) << "the button shows its item's hint";
  }
  // This button is not among the pairs: its long hint, "Global palette option", differs from the
  // "View global palette" of the Global palette item.
  EXPECT_EQ(r.GlobalOption->Hint(), "Global palette|Global palette option");
  EXPECT_EQ(r.SaveButton->Hint(), "Save|Save current project file");
}

// Every control that a group may switch, with a name for the messages.
struct Control {
  // The control's identity, looked up in a group's member set. The two functions below hide
  // whether it is an item, a button or a bar, which share no type used here for switching.
  TComponent* id;
  std::string name;
  std::function<bool()> enabled;
  std::function<void(bool)> set;
};

// Gathers the items and buttons of the commands, the bars, and the preview's buttons into one
// list, so that a test can set and read them all alike. The functions hold plain pointers, so the
// list is good only while both windows exist.
std::vector<Control> SwitchableControls() {
  std::vector<Control> controls;
  const auto add = [&](auto* control, const std::string& name) {
    controls.push_back({control, name, [control] { return control->Enabled(); },
                        [control](bool on) { control->SetEnabled(on); }});
  };
  for (const TCommand& command : MainCommands()) {
    // A hidden item is never enabled (Qt's rule).
    if (command.item && !command.hidden) add(Rozora->*command.item, "item " + Name(command));
    if (command.button) add(Rozora->*command.button, "button " + Name(command));
  }
  for (const TCommandBar& layout : MainCommandBars()) add(Rozora->*layout.bar, "a bar");
  // The preview's buttons are not in the main command table and are therefore listed by name.
  TGifPreview& p = *GifPreview;
  for (TToolButton* button : {p.StopGif, p.RunGif, p.PrevFrameButton, p.NextFrameButton, p.EditButton,
                              p.DelButton, p.AddButton, p.OptionButton})
    add(button, "preview " + button->Hint());
  return controls;
}

// For each group, sets every control to the opposite state, switches the group, and expects the
// members to have changed and all the others to have stayed. This catches both a member left out
// and a control switched by mistake.
TEST_F(EditorTest, EachGroupSwitchesExactlyItsControls) {
  StartAndShow();
  TRozora& r = *Rozora;
  TGifPreview& p = *GifPreview;
  const std::map<TCommandGroup, std::set<TComponent*>> groups = {
      {kProjectGroup,
       {p.StopGif, p.RunGif, p.PrevFrameButton, p.NextFrameButton, p.EditButton, p.DelButton, p.AddButton,
        p.OptionButton, r.ImportButton, r.SaveButton, r.ToolBar3, r.ExportFrameButton, r.OptimizeButton,
        r.ScanButton, r.Save1, r.Saveas1, r.MapofGIF1, r.Optimizepalette1, r.Optimize1, r.Frame1, r.Draw1, r.GIF1,
        r.Effect1, r.View1,
        // Inside the Draw menu, which the group switches as a whole, beside
        // their buttons.
        r.Export1, r.Scan1}},
      {kDrawingGroup,
       {r.Edit2, r.Cut1, r.Copy1, r.Paste1, r.Delete2, r.CutButton, r.CopyButton, r.PasteButton, r.DeleteButton,
        r.CursorlButton, r.SelectButton, r.GetColorButton, r.PenButton, r.LongPenButton, r.LineButton,
        r.QuadButton, r.EllipseButton, r.FillButton, r.TextButton}},
      {kReplacingGroup,
       {r.Create1, r.Open1, r.GIFWizard1, r.Lastprojects1, r.Close1, r.CreateButton, r.OpenButton, r.WizardButton,
        r.CloseButton}},
      {kClipboardGroup, {r.Paste1, r.PasteButton}}};
  const std::vector<Control> controls = SwitchableControls();
  for (const auto& [group, members] : groups) {
    // The comparison below runs over controls, so a member missing from that list would go
    // unchecked; this makes it fail instead.
    for (TComponent* member : members)
      EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [&](const Control& c) { return c.id == member; }));
    // Both directions are needed: a group that can switch on but not off would pass the first
    // round alone.
    for (bool on : {true, false}) {
      SCOPED_TRACE(testing::Message() << "group " << unsigned(group) << (on ? " on" : " off"));
      // The full reset makes each round independent of the one before. Paste1 and PasteButton
      // belong to both the drawing and the clipboard group, so leftovers from one could hide a
      // failure in the other.
      for (const Control& control : controls) control.set(!on);
      r.EnableCommandGroup(group, on);
      for (const Control& control : controls)
        EXPECT_EQ(control.enabled(), members.count(control.id) ? on : !on) << control.name;
    }
  }
}

// Start without showing the window leaves the commands in their initial state. The loop derives
// each control's state from its declaration, and the lines after it pin a few of them by name.
TEST_F(EditorTest, UntilTheFirstShowTheCommandsStandAsDeclaredWithTheDrawingGroupOff) {
  Start();
  for (const TCommand& command : MainCommands()) {
    SCOPED_TRACE(Name(command));
    // groups is a set of bits, so a command in several groups counts as drawing when that bit is
    // among them.
    const bool drawing = command.groups & kDrawingGroup;
    if (command.item) {
      EXPECT_EQ((Rozora->*command.item)->Enabled(),
                !command.hidden && !drawing && !(command.startsOff & kItemControl));
    }
    // Unlike the item, the button's expected state does not depend on hidden.
    if (command.button) {
      EXPECT_EQ((Rozora->*command.button)->Enabled(), !drawing && !(command.startsOff & kButtonControl));
    }
  }
  // One declaration makes this pair, yet only the item starts off: startsOff carries the item's
  // bit and not the button's.
  EXPECT_FALSE(Rozora->MapofGIF1->Enabled());
  EXPECT_TRUE(Rozora->ImportButton->Enabled());
  EXPECT_FALSE(Rozora->Undo1->Enabled());
  EXPECT_FALSE(Rozora->RedoButton->Enabled());
  EXPECT_TRUE(Rozora->CursorlButton->Down());
  EXPECT_FALSE(Rozora->Mosaic1->Visible());
  // Invisible, but the bar test still counts it among the buttons of ToolBar4.
  EXPECT_FALSE(Rozora->TextButton->Visible());
}

}  // namespace
}  // namespace editortest
