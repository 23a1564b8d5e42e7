/*
 * Keeps heap blocks behind handles checked against a registry, and a clipboard that owns the
 * handles put on it. The calling sequence is open, then empty, set, get or enumerate, then close;
 * the thread that opened is remembered, and calls needing an open clipboard fail on other threads.
 * Contents, registered names and the backend pointer share one state object under one mutex, while
 * the block registry has its own. Opening lets the backend bring in contents, and closing after a
 * change bumps the sequence number and lets the backend publish.
 */
#include "platform/gdi/Clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/gdi/GdiObjects.h"

// ---------------------------------------------------------------------------
// Global memory blocks
// ---------------------------------------------------------------------------
struct GdiGlobalBlock {
  std::unique_ptr<Byte, FreeDeleter> bytes;
  size_t size = 0;
  Integer locks = 0;
};

namespace {
std::mutex& BlockLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_set<const GdiGlobalBlock*>& Blocks() {
  static std::unordered_set<const GdiGlobalBlock*> blocks;
  return blocks;
}
// Looks the pointer up without dereferencing it, so a handle already freed or never issued can be
// tested.
bool Live(HGLOBAL block) {
  std::lock_guard guard(BlockLock());
  return block && Blocks().count(block);
}
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  auto block = std::make_unique<GdiGlobalBlock>();
  // A request for 0 bytes still allocates 1, because malloc(0) may return null and would look like
  // a failure. The recorded size stays 0.
  const size_t size = bytes ? bytes : 1;
  block->bytes.reset(static_cast<Byte*>((flags & GMEM_ZEROINIT) ? std::calloc(size, 1) : std::malloc(size)));
  if (!block->bytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block->size = bytes;
  std::lock_guard guard(BlockLock());
  Blocks().insert(block.get());
  // Ownership leaves the unique_ptr only after the insert, so an insert that throws still frees
  // the block.
  return block.release();
}

void* GlobalLock(HGLOBAL block) {
  if (!Live(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++block->locks;
  return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (!Live(block) || block->locks == 0) return FALSE;
  // TRUE means the block is still locked: after two locks, the first unlock answers TRUE and the
  // second FALSE.
  return --block->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL block) { return Live(block) ? block->size : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!block) return nullptr;
  {
    std::lock_guard guard(BlockLock());
    // Erasing under the lock claims the block, so of two concurrent calls with one handle only one
    // reaches the delete.
    if (!Blocks().erase(block)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return block;
    }
  }
  delete block;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The clipboard
// ---------------------------------------------------------------------------
namespace {
struct Item {
  UINT format;
  HANDLE data;
};

// The format alone picks the freeing function, so this split must match the kinds that Fits
// accepts.
void Release(const Item& item) {
  if (item.format == CF_BITMAP || item.format == CF_PALETTE)
    DeleteObject(static_cast<HGDIOBJ>(item.data));
  else
    GlobalFree(static_cast<HGLOBAL>(item.data));
}

// What is on the clipboard at exit is freed with it. The block list and the
// handle table (made with the stock objects) are made first, so that they
// are still there then.
struct ClipboardState {
  // Function-local statics are destroyed in reverse order of construction, hence the calls made
  // only for their effect.
  ClipboardState() {
    BlockLock();
    Blocks();
    StockDefaultPalette();
  }
  ~ClipboardState() {
    for (const Item& item : items) Release(item);
  }
  std::mutex lock;
  std::thread::id opener;
  bool open = false;
  // Set by emptying or setting data; decides whether closing counts and publishes.
  bool changed = false;
  // Holds at most one item per format, in the order the formats were first set.
  std::vector<Item> items;
  std::vector<std::string> names;  // format 0xC000 + i
  DWORD sequence = 0;
  // Not owned: nothing here deletes it, so it must outlive its use.
  ClipboardBackend* backend = nullptr;
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

bool OpenedHere(ClipboardState& s) { return s.open && s.opener == std::this_thread::get_id(); }

bool Fits(UINT format, HANDLE data) {
  if (!data) return false;
  if (format == CF_BITMAP) return GetObjectType(static_cast<HGDIOBJ>(data)) == OBJ_BITMAP;
  if (format == CF_PALETTE) return GetObjectType(static_cast<HGDIOBJ>(data)) == OBJ_PAL;
  return Live(static_cast<HGLOBAL>(data));
}
}  // namespace

BOOL OpenClipboard(HWND) {
  ClipboardState& s = State();
  ClipboardBackend* backend = nullptr;
  {
    std::lock_guard guard(s.lock);
    if (s.open && s.opener != std::this_thread::get_id()) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
    // Opening again on the same thread succeeds but is not counted; a single close ends it.
    if (s.open) return TRUE;
    s.open = true;
    s.changed = false;
    s.opener = std::this_thread::get_id();
    backend = s.backend;
  }
  // Called with the mutex released, since Refresh may call SetClipboardData, which takes the same
  // non-recursive mutex. The clipboard is already marked open for this thread, so such calls pass.
  if (backend) {
    backend->Refresh();
    std::lock_guard guard(s.lock);
    s.changed = false;  // what the backend brought is not a change of ours
  }
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& s = State();
  ClipboardBackend* backend = nullptr;
  {
    std::lock_guard guard(s.lock);
    if (!OpenedHere(s)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    if (s.changed) {
      ++s.sequence;
      backend = s.backend;
    }
  }
  // Runs before open is cleared and without the mutex, so the backend can read the contents while
  // other threads still get ERROR_BUSY.
  if (backend) backend->Published();
  std::lock_guard guard(s.lock);
  s.open = false;
  s.changed = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& s = State();
  std::vector<Item> items;
  {
    std::lock_guard guard(s.lock);
    if (!OpenedHere(s)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    // Items are detached under the mutex and freed after it is dropped.
    items.swap(s.items);
    s.changed = true;
  }
  for (const Item& item : items) Release(item);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& s = State();
  // On failure the caller still owns the data, as nothing has been stored.
  if (!Fits(format, data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Item replaced{0, nullptr};
  {
    std::lock_guard guard(s.lock);
    if (!OpenedHere(s)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    auto it = std::find_if(s.items.begin(), s.items.end(), [&](const Item& i) { return i.format == format; });
    if (it != s.items.end()) {
      replaced = *it;
      // Replacing in place keeps the format's position in the enumeration.
      it->data = data;
    } else {
      s.items.push_back({format, data});
    }
    s.changed = true;
  }
  // Setting the same handle again must not free it, as the item still holds it.
  if (replaced.data && replaced.data != data) Release(replaced);
  return data;
}

// The handle stays the clipboard's: the caller must not free it, and replacing or emptying that
// format ends its life.
HANDLE GetClipboardData(UINT format) {
  ClipboardState& s = State();
  std::lock_guard guard(s.lock);
  if (!OpenedHere(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  for (const Item& item : s.items)
    if (item.format == format) return item.data;
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& s = State();
  std::lock_guard guard(s.lock);
  for (const Item& item : s.items)
    if (item.format == format) return TRUE;
  return FALSE;
}

Integer CountClipboardFormats() {
  ClipboardState& s = State();
  std::lock_guard guard(s.lock);
  return Integer(s.items.size());
}

UINT EnumClipboardFormats(UINT format) {
  ClipboardState& s = State();
  std::lock_guard guard(s.lock);
  if (!OpenedHere(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  // The flag marks that the previous item matched. With formats 1 and 8 set, 0 gives 1, 1 gives 8,
  // and 8 runs off the end to give 0.
  bool next = format == 0;
  for (const Item& item : s.items) {
    if (next) return item.format;
    next = item.format == format;
  }
  // Tells the end of the list from the failure above, which also answers 0.
  SetLastError(ERROR_SUCCESS);
  return 0;
}

UINT RegisterClipboardFormatA(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ClipboardState& s = State();
  std::lock_guard guard(s.lock);
  for (size_t i = 0; i < s.names.size(); ++i)
    if (SameText(s.names[i], name)) return UINT(0xC000 + i);
  // Names are only ever appended, so a number stays valid once given; the third name gets 0xC002.
  s.names.push_back(name);
  return UINT(0xC000 + s.names.size() - 1);
}

Integer GetClipboardFormatNameA(UINT format, char* name, Integer size) {
  ClipboardState& s = State();
  std::lock_guard guard(s.lock);
  // The lower bound is tested first because the unsigned subtraction would wrap for smaller
  // formats.
  if (format < 0xC000 || format - 0xC000 >= s.names.size() || !name || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string& n = s.names[format - 0xC000];
  // One byte is kept for the terminator: a 9-character name with size 4 is cut to 3 characters,
  // and 3 is returned.
  const size_t length = std::min(n.size(), size_t(size - 1));
  std::memcpy(name, n.data(), length);
  name[length] = 0;
  return Integer(length);
}

DWORD GetClipboardSequenceNumber() {
  ClipboardState& s = State();
  std::lock_guard guard(s.lock);
  return s.sequence;
}

void SetClipboardBackend(ClipboardBackend* backend) {
  ClipboardState& s = State();
  std::lock_guard guard(s.lock);
  s.backend = backend;
}
