// What the tests of side-by-side coding share: the GIF files the tests keep.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/classes/Classes.h"

// Every GIF that the tests keep or make: the fuzz corpus of the image
// reader, GIFs made with the peers, and the shared conformance and damaged
// files where they are there, in name order.
std::vector<std::filesystem::path> KeptFiles();
std::vector<Byte> ReadBytes(const std::filesystem::path& path);
