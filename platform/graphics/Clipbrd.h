// TClipboard: the class library's clipboard object over the clipboard
// functions. Pictures go on it in the clipboard forms that their classes
// give, and come back through the picture format registry.
#pragma once

#include "platform/gdi/Clipboard.h"
#include "platform/graphics/Graphic.h"

class TClipboard : public TPersistent {
public:
  // Open and Close nest; Open raises Exception "Cannot open clipboard".
  void Open();
  void Close();
  // Empties the clipboard.
  void Clear();
  bool HasFormat(Word format);
  // The clipboard's own data of a format (none when it has none).
  HANDLE GetAsHandle(Word format);
  // Puts data on the clipboard, which takes it.
  void SetAsHandle(Word format, HANDLE value);
  Integer FormatCount();
  Word Formats(Integer index);
  // A picture or graphic empties the clipboard and puts its clipboard form
  // (and palette) on it.
  void Assign(TPersistent* source) override;

protected:
  // Into a picture: the first format on the clipboard that a picture class
  // is registered for (EInvalidGraphic "Unsupported clipboard format" when
  // there is none); into a bitmap: CF_BITMAP with CF_PALETTE.
  void AssignTo(TPersistent* dest) override;

private:
  void PutGraphic(TGraphic& graphic);
  Integer openCount_ = 0;
  bool emptied_ = false;
};

// The application's clipboard object.
TClipboard* Clipboard();
