// TColor: the class library's colour value. Red is in bits 0-7, green in
// 8-15, blue in 16-23; a value with the high byte 0xFF names a system colour
// by its index (ColorToRGB resolves it).
#pragma once

#include <string>

#include "platform/gdi/Gdi.h"

using TColor = Integer;

// Makes a signed colour from an unsigned literal that is too large for Integer: 0xFF000000 becomes
// -16777216. ColorToRGB relies on that negative sign.
constexpr TColor TColorOf(Cardinal value) { return static_cast<TColor>(value); }

// The literals read blue, green, red from left to right, the reverse of the usual web notation:
// clNavy, 0x800000, is half-strength blue, and clMaroon, 0x000080, half-strength red.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
// The same values as clSilver and clGray, so ColorToString answers those names for them.
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
// clNone and clDefault lie above the 24 bits of an RGB value but are not negative. ColorToRGB
// therefore passes them through unchanged, and code that needs a real colour must test for them
// first.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The base of the system colours. The index is joined into the low byte: COLOR_WINDOW is 5, so
// clWindow is 0xFF000005.
inline constexpr TColor clSystemColor = TColorOf(0xFF000000);
inline constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
inline constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
inline constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
inline constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
inline constexpr TColor clMenu = clSystemColor | COLOR_MENU;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
inline constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
inline constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
inline constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
inline constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
inline constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
inline constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
inline constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
inline constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
inline constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
inline constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
inline constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
inline constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;

// The RGB value of a colour: system colours resolved, others unchanged.
inline Integer ColorToRGB(TColor color) {
  // The sign alone marks a system colour, and the mask recovers its index, 5 for clWindow.
  // GetSysColor answers with red in the low byte too, so no bytes need swapping.
  return color < 0 ? static_cast<Integer>(GetSysColor(color & 0xFF)) : color;
}

// The class library's text for a colour: the name of one of the sixteen
// basic colours ("clRed"), else "$" and eight upper-case hexadecimal digits
// ("$00FF8000").
inline std::string ColorToString(TColor color) {
  // Values are compared unresolved, so a system colour matches no entry even when it currently
  // looks the same as a basic one; clWindow gives "$FF000005".
  static constexpr struct {
    TColor color;
    const char* name;
  } kNames[] = {{clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
                {clNavy, "clNavy"},   {clPurple, "clPurple"}, {clTeal, "clTeal"},   {clGray, "clGray"},
                {clSilver, "clSilver"}, {clRed, "clRed"},     {clLime, "clLime"},   {clYellow, "clYellow"},
                {clBlue, "clBlue"},   {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"}};
  for (const auto& entry : kNames)
    if (entry.color == color) return entry.name;
  std::string text = "$";
  // Takes four bits at a time from the top, so leading zeros are kept: for 0x00FF8000 shifts 28
  // and 24 give 0, 20 and 16 give F, and 12 gives 8.
  for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(static_cast<unsigned>(color) >> shift) & 0xF];
  return text;
}
