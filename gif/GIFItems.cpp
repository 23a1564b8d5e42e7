/*
 * Keeps each item's pointer to its list in step with who owns the item. Items leave a list through
 * Extract or FreeItems, which clear that pointer before the item can be freed, so its destructor
 * does not try to leave again. Storing to a file wraps the stream methods that derived items
 * supply.
 */
#include "gif/GIFItems.h"

#include "gif/GIFImage.h"
#include "gif/ItemBlocks.h"

// ---------------------------------------------------------------------------
// TGIFItem
// ---------------------------------------------------------------------------

void* TGIFItem::operator new(std::size_t size) { return itemblocks::Allocate(size); }

// The destructor is virtual, so size is that of the whole derived object, as operator new received
// it.
void TGIFItem::operator delete(void* block, std::size_t size) noexcept {
  itemblocks::Release(block, size);
}

void TGIFItem::LeaveList() { list_->Remove(this); }

TGIFFormatVersion TGIFItem::RequiredVersion() { return fv87a; }

void TGIFItem::ReportWarning(Byte severity, const std::string& message) {
  // Without an image the warning is dropped.
  if (image_) image_->ReportWarning(this, severity, message);
}

void TGIFItem::StoreToFile(const std::string& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TGIFItem::RestoreFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

// ---------------------------------------------------------------------------
// TGIFList
// ---------------------------------------------------------------------------

Integer TGIFList::AddFromList(std::unique_ptr<TGIFItem> item) {
  // The old list must let go first, or two owners would free the item. Adding item 0 of three to
  // its own list again moves it to the end and answers 2.
  item->LeaveList();
  return Add(std::move(item));
}

std::unique_ptr<TGIFItem> TGIFList::Extract(Integer index) {
  std::unique_ptr<TGIFItem> item = items_.Extract(index);
  item->list_ = nullptr;
  return item;
}

void TGIFList::Delete(Integer index) { Extract(index).reset(); }

void TGIFList::FreeItems() {
  while (!items_.Empty()) {
    std::unique_ptr<TGIFItem> item = items_.TakeFirst();
    item->list_ = nullptr;
  }
}

void TGIFList::Exchange(Integer index1, Integer index2) { items_.Exchange(index1, index2); }

void TGIFList::Move(Integer currentIndex, Integer newIndex) {
  // Both indexes are checked before anything moves.
  (void)items_[currentIndex];
  (void)items_[newIndex];
  items_.Move(currentIndex, newIndex);
}

// Releases the pointer instead of freeing, because LeaveList calls this from a destructor that is
// already running.
Integer TGIFList::Remove(TGIFItem* item) {
  Integer index = items_.IndexOf(item);
  if (index < 0) return -1;
  (void)Extract(index).release();
  return index;
}

void TGIFList::ReportWarning(Byte severity, const std::string& message) {
  if (image_) image_->ReportWarning(this, severity, message);
}

void TGIFList::SaveToStream(TStream& stream) {
  for (auto& item : items_) item->SaveToStream(stream);
}
