// The main window's pictures: the order of its image list (the commands name
// theirs in MainCommands.cpp).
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
