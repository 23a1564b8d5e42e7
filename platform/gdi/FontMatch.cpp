/*
 * Turns a font name, weight and slant into a file path and face index by building a fontconfig
 * pattern and taking its best match. One configuration, guarded by a mutex, serves every call. On
 * failure the caller's file and index stay untouched.
 */
#include "platform/gdi/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <utility>

#include "platform/rtl/SysUtils.h"

namespace {
// Classic Windows names that fontconfig does not know.
constexpr std::pair<const char*, const char*> kAliases[] = {
    {"MS Sans Serif", "Liberation Sans"}, {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"}, {"System", "Liberation Sans"},
    {"Small Fonts", "Liberation Sans"},   {"MS Serif", "Liberation Serif"}};

// fontconfig's configuration, loaded on first use and freed at exit.
struct TFontConfig {
  std::mutex Lock;
  FcConfig* Config = nullptr;
  ~TFontConfig() {
    if (Config) FcConfigDestroy(Config);
  }
};
TFontConfig fontConfig;
}  // namespace

bool MatchFontFile(const std::string& familyName, int fcWeight, bool italic, std::string& file,
                   int& index) {
  std::string family = familyName.empty() ? std::string("Liberation Sans") : familyName;
  // No replacement face is itself a listed name, so running on after a hit changes nothing:
  // "System" ends as "Liberation Sans".
  for (const auto& [name, face] : kAliases)
    if (SameText(family, name)) family = face;
  std::lock_guard<std::mutex> guard(fontConfig.Lock);
  FcConfig*& config = fontConfig.Config;
  // A failed load leaves the pointer null, so the next call tries again.
  if (!config && !(config = FcInitLoadConfigAndFonts())) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration's rules run first; the defaults then fill only what is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = false;
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // The path belongs to match, so it is copied before match is destroyed.
    file = reinterpret_cast<const char*>(path);
    found = true;
  }
  FcPatternDestroy(match);
  return found;
}
