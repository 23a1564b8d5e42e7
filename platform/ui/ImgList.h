// The programs' own pictures, found by name, and TImageList, the list of
// pictures that tool bars, menus and trees draw their images from.
#pragma once

#include <string>
#include <vector>

#include <QIcon>

#include "platform/ui/Controls.h"

class TBitmap;

// The picture called name in the programs' picture set: sharp at every size
// and scale, greyed by the style where it shows disabled. A null icon when
// the set has no picture of that name.
QIcon NamedPicture(const std::string& name);
// Draws the picture called name over the whole of bitmap (made 24 bits),
// on background. False, and the bitmap unchanged, when the set has none.
bool DrawNamedPicture(const std::string& name, TBitmap& bitmap, TColorValue background);

// ---------------------------------------------------------------------------
// TImageList: pictures of one size addressed by index, each taken from the
// picture set by name. A name the set lacks keeps its place as an empty
// picture, so that the indices of the others stay as they are.
// ---------------------------------------------------------------------------
class TImageList : public TComponent {
public:
  TImageList() = default;
  explicit TImageList(const std::vector<std::string>& names);
  Integer Width() const { return 16; }
  Integer Height() const { return 16; }
  Integer Count() const { return static_cast<Integer>(names_.size()); }
  // Appends the picture called name; answers its index.
  Integer Add(const std::string& name);
  // The index of the picture called name; -1 when the list has none.
  Integer IndexOf(const std::string& name) const;
  // The name at index; empty outside the list.
  std::string Name(Integer index) const;
  // The picture at index; a null icon outside the list or for a name
  // without a picture.
  QIcon Icon(Integer index) const;

private:
  std::vector<std::string> names_;
  std::vector<QIcon> icons_;
};
