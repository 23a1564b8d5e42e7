// The main window's commands, each declared once (MainCommands.cpp): the
// menu item and the tool button it fills, its caption, keys, hints and
// picture, what it runs and the groups that switch it. The main window makes
// its menus and tool bars from the table and switches whole groups.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"

class TRozora;

// The groups that switch commands on and off together. A command may belong
// to several; whichever switch ran last decides.
enum TCommandGroup : unsigned {
  // On while a project is open; with it the preview's commands.
  kProjectGroup = 1u << 0,
  // On while the frame editor is open.
  kDrawingGroup = 1u << 1,
  // Off while an AVI conversion or export runs: what would replace or close
  // the project.
  kReplacingGroup = 1u << 2,
  // On while the clipboard holds a picture.
  kClipboardGroup = 1u << 3,
};

// The controls of a command, as a set.
enum TCommandControls : unsigned { kItemControl = 1u << 0, kButtonControl = 1u << 1 };

struct TCommand {
  // A command; a main menu, whose items are the commands that follow it; or
  // a line between the items of a menu.
  enum TKind : unsigned char { kCommand, kMenu, kLine };
  TKind kind = kCommand;
  // The members that the menu item and the button fill; either may be none.
  TMenuItem* TRozora::*item = nullptr;
  TToolButton* TRozora::*button = nullptr;
  // The item's caption, the key the menu shows with it and a further key
  // that it answers to as well.
  const char* caption = "";
  const char* shortCut = "";
  const char* moreKeys = "";
  // The long hint: status panel 0 shows it for the item and the button.
  const char* hint = "";
  // The button's tooltip, the part of its hint before "|"; the caption when
  // empty.
  const char* tip = "";
  // The button's long hint where it is not the item's.
  const char* buttonHint = nullptr;
  // The button's caption (which shows where the image list has no picture)
  // and its style.
  const char* letter = "";
  TToolButtonStyle style = tbsButton;
  // The picture of the item and the button in the main window's image list;
  // empty: none.
  const char* picture = "";
  // The TCommandGroup values that switch the command's item and button.
  unsigned groups = 0;
  // The TCommandControls that start disabled until a group, or the window
  // that owns the command, switches them.
  unsigned startsOff = 0;
  bool hidden = false;
  // What the item and the button run; none for a submenu.
  void (*run)(TRozora& window, TPersistent* sender) = nullptr;

  // The button's hint: the tooltip, "|", the long hint.
  std::string ButtonHint() const {
    return std::string(*tip ? tip : caption) + "|" + (buttonHint ? buttonHint : hint);
  }
};

// The main window's commands in menu order: each main menu before its items
// and lines; the commands without an item (the drawing tools) at the end.
std::span<const TCommand> MainCommands();

// The command that fills button; none when no command does.
const TCommand* ButtonCommand(TToolButton* TRozora::*button);

// A tool bar of the main window: its buttons from left to right (none: a
// separator) and the TCommandGroup values that switch the whole bar.
struct TCommandBar {
  TToolBar* TRozora::*bar;
  unsigned groups;
  std::vector<TToolButton* TRozora::*> buttons;
};

// The tool bars in the order they are made.
std::span<const TCommandBar> MainCommandBars();

// The click of a command's item and button: the command's action on window.
struct TCommandClick {
  TRozora* window;
  const TCommand* command;
  void operator()(TPersistent* sender) const { command->run(*window, sender); }
};
