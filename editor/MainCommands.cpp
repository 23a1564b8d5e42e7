// The main window's commands, one declaration each, and its tool bars.
#include "editor/MainCommands.h"

#include "editor/Client.h"
#include "editor/Main.h"
#include "editor/Preview.h"

namespace {

using R = TRozora;

// The actions: a handler of the main window; an operation of the open frame
// editor, or a handler of the preview, each doing nothing while that window
// is not there; a zoom; a drawing tool.
template <void (TRozora::*Handler)(TPersistent*)>
void Run(TRozora& window, TPersistent* sender) {
  (window.*Handler)(sender);
}

// The operation is a template argument, so each one used gives a separate plain function with the
// signature that TCommand::run expects, and the table needs no object or captured state. The
// operations take no arguments, which is why both the window and the sender are left unnamed and
// dropped.
template <void (TGifClientForm::*Operation)()>
void InFrameEditor(TRozora&, TPersistent*) {
  // GifClientForm is read at each click and not when the table is built, so one entry serves
  // however often the frame editor opens and closes. Calling a member function through a null
  // pointer is undefined, and Undo and Redo belong to no group that would switch them off with the
  // editor, so the test has to stay here.
  if (GifClientForm) (GifClientForm->*Operation)();
}

// Unlike the frame editor's operations, the preview's handlers have the shape of control events,
// so the sender is passed on to them. The entries that use this form, such as "Add frame" and
// "Frame option", carry no groups of their own; the Frame menu above them carries kProjectGroup.
template <void (TGifPreview::*Handler)(TPersistent*)>
void InPreview(TRozora&, TPersistent* sender) {
  // As with the frame editor, the window is looked up at the click, so a command run without a
  // preview ends here quietly instead of calling through null.
  if (GifPreview) (GifPreview->*Handler)(sender);
}

// The argument is a pointer to a data member, which names the item without needing a window, so it
// can stand in a table that exists apart from any window. An entry must name the same member
// twice, as in .item = &R::Scale50B with Zoom<&R::Scale50B>; if the two differed, a click on one
// item would zoom as the other.
template <TMenuItem* TRozora::*Item>
void Zoom(TRozora& window, TPersistent*) {
  // All the zoom commands share one handler, and the item passed is what tells them apart. It
  // comes from the template argument and not from the sender, so the result doesn't depend on what
  // the click reports as its origin.
  window.ZoomClick(window.*Item);
}

// This works like Zoom but for a tool button, since the drawing tools have no menu item. Here too
// the button in the entry and the one in the template argument must be the same, or pressing one
// tool would choose another.
template <TToolButton* TRozora::*Button>
void Tool(TRozora& window, TPersistent*) {
  // The member pointer is resolved against the window given, and the shared handler learns from
  // the button which tool was chosen.
  window.ToolButtonClick(window.*Button);
}

// The commands and lines after such an entry, up to the next one, are its items, so moving it in
// the table moves the border between two menus. With groups left at 0, as for File, Window and
// Help, no group switches the menu as a whole.
constexpr TCommand Menu(TMenuItem* TRozora::*item, const char* caption, unsigned groups = 0) {
  // Designated initializers must keep the order in which TCommand declares its fields, and those
  // left out take their defaults. So run stays null here, and TCommandClick, which calls run
  // without testing it, fits only entries that have an action.
  return {.kind = TCommand::kMenu, .item = item, .caption = caption, .groups = groups};
}

// A line has neither item nor button, so its position in the table is all that sets it apart from
// the others.
constexpr TCommand Line() { return {.kind = TCommand::kLine}; }

// A new entry goes where its menu item should appear, with its fields in TCommand's order. run is
// a plain function pointer, so a lambda written in place, as for Cascade, can capture nothing and
// gets the window as an argument. Groups combine as bits: Paste has kDrawingGroup |
// kClipboardGroup, 2 | 8 = 10, so either switch reaches it. ButtonHint joins the texts: Open gives
// "Open|Open exist project file", while Global palette, with no tip but a buttonHint, gives
// "Global palette|Global palette option".
const TCommand kCommands[] = {
    Menu(&R::File1, "&File"),
    {.item = &R::Create1, .button = &R::CreateButton, .caption = "Create", .hint = "Create new project file",
     .letter = "N", .picture = "new", .groups = kReplacingGroup, .run = Run<&R::CreateButtonClick>},
    {.item = &R::Open1, .button = &R::OpenButton, .caption = "Open project", .shortCut = "Ctrl+O",
     .hint = "Open exist project file", .tip = "Open", .letter = "O", .picture = "open", .groups = kReplacingGroup,
     .run = Run<&R::OpenButtonClick>},
    {.item = &R::Save1, .button = &R::SaveButton, .caption = "Save project", .shortCut = "Ctrl+S",
     .hint = "Save current project file", .tip = "Save", .letter = "S", .picture = "save", .groups = kProjectGroup,
     .run = Run<&R::SaveButtonClick>},
    {.item = &R::Saveas1, .caption = "Save as . . . ", .hint = "Save gif file with new name",
     .groups = kProjectGroup, .run = Run<&R::Saveas1Click>},
    Line(),
    {.item = &R::GIFWizard1, .button = &R::WizardButton, .caption = "GIF Wizard", .hint = "Run GIF Wizard",
     .letter = "W", .picture = "wizard", .groups = kReplacingGroup, .run = Run<&R::GIFWizard1Click>},
    // The item starts disabled, its button not; the first show switches both.
    {.item = &R::MapofGIF1, .button = &R::ImportButton, .caption = "Import wizard",
     .hint = "Easy import frame from file", .letter = "I", .picture = "import", .groups = kProjectGroup,
     .startsOff = kItemControl, .run = Run<&R::MapofGIF1Click>},
    Line(),
    {.item = &R::Optimizepalette1, .button = &R::OptimizeButton, .caption = "Optimize",
     .hint = "Optimize GIF compress", .letter = "Op", .picture = "optimize", .groups = kProjectGroup,
     .run = Run<&R::OptimizeButtonClick>},
    {.item = &R::Optimize1, .caption = "Optimize color map", .hint = "Optimize GIF color map",
     .groups = kProjectGroup, .run = Run<&R::Optimize1Click>},
    Line(),
    // Its items are the recent projects (AddRecentProject).
    {.item = &R::Lastprojects1, .caption = "Last projects", .hint = "Open the last of the 5 projects",
     .groups = kReplacingGroup},
    Line(),
    {.item = &R::Close1, .button = &R::CloseButton, .caption = "Exit", .shortCut = "Alt+F4",
     .hint = "Exit from Tavrel Pelisko", .letter = "E", .picture = "close", .groups = kReplacingGroup,
     .run = Run<&R::CloseButtonClick>},

    // Undo and Redo belong to no group: the frame editor switches them.
    Menu(&R::Edit2, "&Edit", kDrawingGroup),
    {.item = &R::Undo1, .button = &R::UndoButton, .caption = "Undo", .shortCut = "Ctrl+Z",
     .hint = "Undo the last operation", .letter = "U", .picture = "undo",
     .startsOff = kItemControl | kButtonControl, .run = InFrameEditor<&TGifClientForm::UndoEdit>},
    {.item = &R::Redo1, .button = &R::RedoButton, .caption = "Redo", .shortCut = "Shift+Ctrl+Z",
     .hint = "Redo last action", .letter = "R", .picture = "redo", .startsOff = kItemControl | kButtonControl,
     .run = InFrameEditor<&TGifClientForm::RedoEdit>},
    Line(),
    {.item = &R::Cut1, .button = &R::CutButton, .caption = "Cut", .shortCut = "Ctrl+X",
     .hint = "Cut selected range", .letter = "X", .picture = "cut", .groups = kDrawingGroup,
     .run = InFrameEditor<&TGifClientForm::CutSelection>},
    // Copy and Paste answer to the desktop's keys as well.
    {.item = &R::Copy1, .button = &R::CopyButton, .caption = "Copy", .shortCut = "Ctrl+Insert",
     .moreKeys = "Ctrl+C", .hint = "Copy selected range", .letter = "C", .picture = "copy",
     .groups = kDrawingGroup, .run = InFrameEditor<&TGifClientForm::CopySelection>},
    {.item = &R::Paste1, .button = &R::PasteButton, .caption = "Paste", .shortCut = "Shift+Insert",
     .moreKeys = "Ctrl+V", .hint = "Paste selected range", .letter = "P", .picture = "paste",
     .groups = kDrawingGroup | kClipboardGroup, .run = InFrameEditor<&TGifClientForm::PasteFromClipboard>},
    {.item = &R::Delete2, .button = &R::DeleteButton, .caption = "Delete", .hint = "Delete selected range",
     .letter = "D", .picture = "delete", .groups = kDrawingGroup,
     .run = InFrameEditor<&TGifClientForm::ClearSelection>},

    // The frame commands of the preview have their own buttons there.
    Menu(&R::Frame1, "F&rame", kProjectGroup),
    {.item = &R::Save2, .caption = "Save current frame", .shortCut = "Alt+S", .hint = "Save current editing frame ",
     .run = Run<&R::SaveFrameClick>},
    Line(),
    {.item = &R::Exchange1, .caption = "Echange by places", .hint = "Echange by places two frames ",
     .run = Run<&R::Exchange1Click>},
    {.item = &R::Addframe1, .caption = "Add frame", .hint = "Add frame to the end project", .picture = "add-frame",
     .run = InPreview<&TGifPreview::AddButtonClick>},
    {.item = &R::Edit1, .caption = "Edit preview frame", .shortCut = "Ctrl+E",
     .hint = "Edit frame selected in the preview window", .picture = "edit-frame",
     .run = InPreview<&TGifPreview::EditButtonClick>},
    {.item = &R::Delete1, .caption = "Delete preview frame", .shortCut = "Ctrl+D",
     .hint = "Delete frame selected in the preview window", .picture = "delete-frame",
     .run = InPreview<&TGifPreview::DelButtonClick>},
    {.item = &R::Moveframe1, .caption = "Move frame", .hint = "Move frame in the new place",
     .run = Run<&R::Moveframe1Click>},
    {.item = &R::Frameoption1, .caption = "Frame option", .hint = "Change option of current frame",
     .picture = "options", .run = InPreview<&TGifPreview::OptionButtonClick>},

    Menu(&R::Draw1, "&Draw", kProjectGroup),
    {.item = &R::Insertfromfile1, .button = &R::ImportFrameButton, .caption = "Import",
     .hint = "Import picture from graphic file to frame", .letter = "Im", .picture = "import-frame",
     .run = Run<&R::Insertfromfile1Click>},
    {.item = &R::Export1, .button = &R::ExportFrameButton, .caption = "Export",
     .hint = "Export picture from to graphic file", .letter = "Ep", .picture = "export-frame",
     .groups = kProjectGroup, .run = Run<&R::Export1Click>},
    Line(),
    {.item = &R::Scan1, .button = &R::ScanButton, .caption = "Scaning frame", .hint = "Scan image", .tip = "Scan",
     .letter = "Sc", .picture = "scan", .groups = kProjectGroup, .run = Run<&R::ScanButtonClick>},

    Menu(&R::GIF1, "&GIF", kProjectGroup),
    {.item = &R::Extensions1, .button = &R::ExtensButton, .caption = "Extensions",
     .hint = "Show frame extensions explorer", .letter = "Ex", .picture = "extensions",
     .run = Run<&R::Extensions1Click>},
    {.item = &R::Globalpalette1, .button = &R::GlobalOption, .caption = "Global palette",
     .hint = "View global palette", .buttonHint = "Global palette option", .letter = "G", .picture = "palette",
     .run = Run<&R::GlobalOptionClick>},

    Menu(&R::Effect1, "Effe&ct", kProjectGroup),
    {.item = &R::Fallwall1, .caption = "Fall wall", .hint = "Transformations occurs as a put forward wall.",
     .run = Run<&R::Fallwall1Click>},
    {.item = &R::Rain1, .caption = "Rain", .hint = "Transformations occurs as strewed pixels.",
     .run = Run<&R::Rain1Click>},
    {.item = &R::Moveapart1, .caption = "Move apart", .hint = "Transformations occurs as move apart",
     .run = Run<&R::Moveapart1Click>},
    {.item = &R::Lines1, .caption = "Lines", .run = Run<&R::Lines1Click>},
    {.item = &R::Mosaic1, .caption = "Mosaic", .hint = "Transformations occurs as mosaic first picture",
     .hidden = true, .run = Run<&R::Mosaic1Click>},

    Menu(&R::View1, "&View", kProjectGroup),
    {.item = &R::Scale50B, .caption = "+ 50%", .shortCut = "Ctrl+PageDown", .hint = "+ 50%",
     .run = Zoom<&R::Scale50B>},
    {.item = &R::Scale100B, .caption = "+100%", .hint = "+100%", .run = Zoom<&R::Scale100B>},
    Line(),
    {.item = &R::Scale50S, .caption = "-50%", .shortCut = "Ctrl+PageUp", .hint = "-50%", .run = Zoom<&R::Scale50S>},
    {.item = &R::Scale100S, .caption = "-100%", .hint = "-100%", .run = Zoom<&R::Scale100S>},
    Line(),
    {.item = &R::Realsize1, .caption = "Real size", .shortCut = "Ctrl+Home", .run = Zoom<&R::Realsize1>},

    Menu(&R::Window1, "&Window"),
    {.item = &R::Cascade1, .caption = "Cascade", .hint = "Set window on cascade",
     .run = [](R& window, TPersistent*) { window.Cascade(); }},
    {.item = &R::Tile1, .caption = "Tile", .hint = "Set window on tile",
     .run = [](R& window, TPersistent*) { window.Tile(); }},
    {.item = &R::ArrangeIcons1, .caption = "Arrange to icons", .hint = "Arrange window to icons",
     .run = [](R& window, TPersistent*) { window.ArrangeIcons(); }},
    Line(),
    {.item = &R::Next1, .caption = "Next", .shortCut = "Ctrl+F6", .hint = "View next window",
     .run = [](R& window, TPersistent*) { window.Next(); }},
    {.item = &R::Previous1, .caption = "Previous", .shortCut = "Shift+Ctrl+F6", .hint = "View previous widow",
     .run = [](R& window, TPersistent*) { window.Previous(); }},

    Menu(&R::Help1, "&Help"),
    {.item = &R::Help2, .caption = "How to use", .hint = "Go to help on the Tavrel home page",
     .run = Run<&R::Help2Click>},
    {.item = &R::Homepage1, .caption = "Tavrel home page", .hint = "Go to Tavrel home page",
     .run = Run<&R::HomePageClick>},
    Line(),
    {.item = &R::About1, .button = &R::ToolButton2, .caption = "About", .hint = "About programm", .letter = "?",
     .picture = "about", .run = Run<&R::AboutClick>},

    // The drawing tools: exactly one is pressed, the current tool of the
    // frame editor. There is no text tool: its button never shows.
    {.button = &R::CursorlButton, .tip = "No drawing", .letter = "A", .style = tbsCheck, .picture = "cursor",
     .groups = kDrawingGroup, .run = Tool<&R::CursorlButton>},
    {.button = &R::SelectButton, .hint = "Rectangular selection", .tip = "Select", .letter = "[]",
     .style = tbsCheck, .picture = "select", .groups = kDrawingGroup, .run = Tool<&R::SelectButton>},
    {.button = &R::GetColorButton, .hint = "Take the colour of a pixel", .tip = "Color picker", .letter = "K",
     .style = tbsCheck, .picture = "picker", .groups = kDrawingGroup, .run = Tool<&R::GetColorButton>},
    {.button = &R::PenButton, .tip = "Pen", .letter = "/", .style = tbsCheck, .picture = "pen",
     .groups = kDrawingGroup, .run = Tool<&R::PenButton>},
    {.button = &R::LongPenButton, .tip = "Continuous pen", .letter = "~", .style = tbsCheck,
     .picture = "continuous-pen", .groups = kDrawingGroup, .run = Tool<&R::LongPenButton>},
    {.button = &R::LineButton, .tip = "Line", .letter = "L", .picture = "line", .groups = kDrawingGroup,
     .run = Tool<&R::LineButton>},
    {.button = &R::QuadButton, .tip = "Rectangle", .letter = "Q", .style = tbsCheck, .picture = "rectangle",
     .groups = kDrawingGroup, .run = Tool<&R::QuadButton>},
    {.button = &R::EllipseButton, .tip = "Ellipse", .letter = "O", .style = tbsCheck, .picture = "ellipse",
     .groups = kDrawingGroup, .run = Tool<&R::EllipseButton>},
    {.button = &R::FillButton, .hint = "Flood fill", .tip = "Fill", .letter = "F", .picture = "fill",
     .groups = kDrawingGroup, .run = Tool<&R::FillButton>},
    {.button = &R::TextButton, .tip = "Text", .letter = "T", .picture = "text", .groups = kDrawingGroup,
     .hidden = true},
};

}  // namespace

// The span refers to the table itself, which lasts as long as the program, so pointers to its
// entries may be kept, as TCommandClick does. It includes the menus and lines as well, so a caller
// has to look at kind before it uses item or run.
std::span<const TCommand> MainCommands() { return kCommands; }

// The comparison is between pointers to members, not between controls, so it works before the
// buttons have been made. button must not be null: menus, lines and commands without a button hold
// null there, so a null argument would match the File menu, the first entry. A caller that walks a
// bar's buttons therefore handles the separators before it asks.
const TCommand* ButtonCommand(TToolButton* TRozora::*button) {
  // The search runs in table order and the first match wins, so a button should fill one entry
  // only; a second entry with the same button would never be found.
  for (const TCommand& command : kCommands)
    if (command.button == button) return &command;
  // Each button listed in MainCommandBars has an entry in the table. A button added to a bar needs
  // one too, or its lookup ends here and the caller gets no caption, hint or action for it.
  return nullptr;
}

// The bars name only the buttons and their order; what a button shows and does comes from its
// entry, found with ButtonCommand. Bar order is thus free of menu order. The third bar carries
// kProjectGroup itself, which also covers buttons whose entries have no group, such as
// ExtensButton and GlobalOption. The other two have 0 and leave the switching to their buttons'
// own groups.
std::span<const TCommandBar> MainCommandBars() {
  // The array must be static because the returned span only points to it; an ordinary local would
  // be gone on return. Its vectors are filled once, at the first call, and later calls reuse them.
  // A nullptr among the buttons is a separator, so the length of a list is not its number of
  // buttons.
  static const TCommandBar bars[] = {
      // The file and edit commands.
      {&R::ToolBar1, 0,
       {&R::CreateButton, &R::OpenButton, &R::SaveButton, nullptr, &R::WizardButton, &R::ImportButton, nullptr,
        &R::UndoButton, &R::RedoButton, nullptr, &R::CutButton, &R::CopyButton, &R::PasteButton,
        &R::DeleteButton, nullptr, &R::ToolButton2, &R::CloseButton}},
      // The drawing tools.
      {&R::ToolBar4, 0,
       {&R::CursorlButton, &R::SelectButton, &R::GetColorButton, nullptr, &R::PenButton, &R::LongPenButton,
        &R::LineButton, &R::QuadButton, &R::EllipseButton, &R::FillButton, &R::TextButton}},
      // The GIF tools.
      {&R::ToolBar3, kProjectGroup,
       {&R::GlobalOption, &R::ExtensButton, &R::OptimizeButton, nullptr, &R::ImportFrameButton,
        &R::ExportFrameButton, nullptr, &R::ScanButton}},
  };
  // The array converts to a span of its three bars with nothing copied, so callers all see the
  // same vectors, and the const element type keeps them from changing the lists.
  return bars;
}
