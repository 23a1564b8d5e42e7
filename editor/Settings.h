// Where the editor keeps its settings: the key and the section of its options.
#pragma once

inline constexpr const char* kSettingsKey = "Software\\Tavrel\\Pelisko";
inline constexpr const char* kOptionSection = "Option";
