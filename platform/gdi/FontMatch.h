// Finding the installed font file for a font name, weight and slant.
#pragma once

#include <string>

// The file and face index that fontconfig matches best for a font family
// (the classic Windows names map to the metric-compatible Liberation faces;
// an empty name means Liberation Sans), a fontconfig weight (FC_WEIGHT_*)
// and slant, among scalable fonts. False when nothing matches.
bool MatchFontFile(const std::string& family, int fcWeight, bool italic, std::string& file,
                   int& index);
