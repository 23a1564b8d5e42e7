// Reading a file that is to become the project: the picture class of its
// extension reads it, as the picture loader does, and a GIF file whose data
// stops before its end still gives the frames it holds.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Graphic.h"

// What the user is told of a GIF file that ends before its data does.
inline constexpr const char* kEndedEarlyMessage = "File ended early";

struct TProjectPicture {
  std::unique_ptr<TGraphic> Graphic;
  // The file is a GIF file whose data stops before its trailer: Graphic
  // holds the frames there are, the last perhaps only in part.
  bool EndedEarly = false;
};

// Reads the file. A GIF file that ends early gives its frames also when
// its reading failed for the missing data; one that holds no frame then
// fails as it did. Every other failure passes on.
TProjectPicture ReadProjectPicture(const std::string& fileName);

// "File ended early: <the file's name without its folder>: <n> frames read".
std::string EndedEarlyText(const std::string& fileName, Integer frames);
