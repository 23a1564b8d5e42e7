// The main window's pictures: the order of its image list, and the pictures
// of the menu items that have a button.
#include "editor/Main.h"

const std::vector<std::string>& MainImageNames() {
  // Index order of ImageList1. Windows ask for their pictures by name; the
  // extension explorer's tree draws its nodes by index: 0 a frame, 12 a
  // colour table (and an extension of no known kind), 24 to 28 the graphic
  // control, plain text, comment, looping and application extensions.
  static const std::vector<std::string> names = {
      "frame", "new", "open", "save", "wizard", "import", "undo", "redo", "cut", "copy", "paste", "delete",
      "palette", "about", "close", "cursor", "select", "picker", "pen", "continuous-pen", "line",
      "rectangle", "ellipse", "fill", "graphic-control", "plain-text", "comment", "loop", "application",
      "text", "extensions", "optimize", "import-frame", "export-frame", "scan", "first", "previous", "play",
      "stop", "next", "add-frame", "edit-frame", "delete-frame", "options", "pelisko"};
  return names;
}

void TRozora::ShowMenuPictures() {
  MainMenu1->SetImages(ImageList1);
  // Each item shows the picture of the button that runs the same command.
  const std::pair<TMenuItem*, const char*> items[] = {
      {Create1, "new"},         {Open1, "open"},
      {Save1, "save"},          {GIFWizard1, "wizard"},
      {MapofGIF1, "import"},    {Optimizepalette1, "optimize"},
      {Close1, "close"},        {Undo1, "undo"},
      {Redo1, "redo"},          {Cut1, "cut"},
      {Copy1, "copy"},          {Paste1, "paste"},
      {Delete2, "delete"},      {Addframe1, "add-frame"},
      {Edit1, "edit-frame"},    {Delete1, "delete-frame"},
      {Frameoption1, "options"}, {Insertfromfile1, "import-frame"},
      {Export1, "export-frame"}, {Scan1, "scan"},
      {Extensions1, "extensions"}, {Globalpalette1, "palette"},
      {About1, "about"}};
  for (const auto& [item, picture] : items) item->SetImageIndex(ImageList1->IndexOf(picture));
}
