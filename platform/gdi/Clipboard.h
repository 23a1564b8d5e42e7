// The clipboard, its formats, and the movable global memory blocks that
// carry clipboard data. The contents live in memory; a backend can mirror
// them to and from another clipboard (the desktop's, in the programs).
#pragma once

#include <cstddef>

#include "platform/gdi/WinTypes.h"

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_PALETTE = 9;
inline constexpr UINT CF_ENHMETAFILE = 14;

// ---------------------------------------------------------------------------
// Global memory blocks
// ---------------------------------------------------------------------------
struct GdiGlobalBlock;
using HGLOBAL = GdiGlobalBlock*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of at least `bytes` bytes (nullptr when memory fails).
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
// The block's size; 0 for a handle that is no block.
size_t GlobalSize(HGLOBAL block);
// Answers nullptr when the block was freed, the handle otherwise.
HGLOBAL GlobalFree(HGLOBAL block);

// ---------------------------------------------------------------------------
// The clipboard. One thread at a time has it open. Data set on it belongs
// to it: CF_BITMAP and CF_PALETTE take a bitmap and a palette handle, every
// other format a global memory block.
// ---------------------------------------------------------------------------
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees everything on the clipboard (it must be open).
BOOL EmptyClipboard();
// Answers data, or nullptr (last error set) when the clipboard is not open
// or data is not of the kind the format takes.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's own data of a format (the clipboard must be open).
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
Integer CountClipboardFormats();
// The format after `format` in the order they were set (0: the first);
// 0 after the last one.
UINT EnumClipboardFormats(UINT format);
// The same number (0xC000 and up) for the same name, without regard to
// case; 0 for an empty name.
UINT RegisterClipboardFormatA(const char* name);
inline UINT RegisterClipboardFormat(const char* name) { return RegisterClipboardFormatA(name); }
Integer GetClipboardFormatNameA(UINT format, char* name, Integer size);
// Counts the changes of the clipboard's contents.
DWORD GetClipboardSequenceNumber();

// Another clipboard that the contents are mirrored with. Both calls come
// on the thread that has the clipboard open.
class ClipboardBackend {
public:
  virtual ~ClipboardBackend() = default;
  // When the clipboard is opened: may put newer contents on it.
  virtual void Refresh() = 0;
  // When a change is closed: the contents to publish (GetClipboardData).
  virtual void Published() = 0;
};
// Puts a backend in place (nullptr: contents stay in memory only).
void SetClipboardBackend(ClipboardBackend* backend);
