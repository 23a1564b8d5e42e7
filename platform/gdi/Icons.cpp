// Icons: a pair of bitmaps behind one handle.
#include "platform/gdi/GdiObjects.h"

namespace {
// Builds icons from private copies of the caller's mask and optional colour bitmap, so the source
// bitmaps can be changed or deleted afterwards. Creation and query both go through Copied, which
// registers each copy as a bitmap of its own. The copies GetIconInfo hands out are the caller's to
// delete, while the icon's own pair is destroyed with it in DestroyIcon.
GdiBitmap* Copied(HBITMAP handle) {
  GdiBitmap* source = FindBitmap(handle);
  if (!source) return nullptr;
  auto copy = CopyBitmap(*source);
  return copy ? Register(std::move(copy)) : nullptr;
}
}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info || !FindBitmap(info->hbmMask) || (info->hbmColor && !FindBitmap(info->hbmColor))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_unique<GdiIcon>();
  icon->isIcon = info->fIcon != FALSE;
  icon->xHotspot = info->xHotspot;
  icon->yHotspot = info->yHotspot;
  icon->mask = Copied(info->hbmMask);
  icon->color = info->hbmColor ? Copied(info->hbmColor) : nullptr;
  // DestroyObject ignores null, so this frees whichever copy was made; the unregistered icon goes
  // with its unique_ptr.
  if (!icon->mask || (info->hbmColor && !icon->color)) {
    DestroyObject(icon->mask);
    DestroyObject(icon->color);
    return nullptr;
  }
  return Register(std::move(icon));
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
  auto* icon = LookupAs<GdiIcon>(handle, GdiKind::Icon);
  if (!icon || !info) return FALSE;
  info->fIcon = icon->isIcon ? TRUE : FALSE;
  info->xHotspot = icon->xHotspot;
  info->yHotspot = icon->yHotspot;
  info->hbmMask = Copied(icon->mask);
  info->hbmColor = icon->color ? Copied(icon->color) : nullptr;
  return info->hbmMask ? TRUE : FALSE;
}

BOOL DestroyIcon(HICON handle) {
  auto* icon = LookupAs<GdiIcon>(handle, GdiKind::Icon);
  if (!icon) return FALSE;
  DestroyObject(icon->mask);
  DestroyObject(icon->color);
  DestroyObject(icon);
  return TRUE;
}
