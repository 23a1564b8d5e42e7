// Clipboard formats, the clipboard, and the movable global memory blocks
// that carry clipboard data.
#pragma once

#include "platform/gdi/WinTypes.h"

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_PALETTE = 9;
inline constexpr UINT CF_ENHMETAFILE = 14;
