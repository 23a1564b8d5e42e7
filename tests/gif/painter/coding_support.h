// What the tests of side-by-side coding share: the GIF files the tests keep.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/classes/Classes.h"

// Every GIF that the tests keep: the shared conformance and damaged files
// and the fuzz corpus of the image reader, in name order.
std::vector<std::filesystem::path> KeptFiles();
std::vector<Byte> ReadBytes(const std::filesystem::path& path);
