// The blocks of a GIF stream as objects (header, frames, extensions,
// trailer) and the owning list that holds them in stream order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "gif/ItemBlocks.h"
#include "platform/classes/Classes.h"

class TGIFImage;
class TGIFList;

// GIF versions, in order: a larger value is a later version. An image
// without frames has no version.
enum TGIFFormatVersion : Byte { fvUnknown = 0, fv87a = 1, fv89a = 2 };

// One block of a GIF stream. It belongs to one image, reads and writes
// itself, tells the version it needs and reports warnings to its image.
// An item that is freed while it is in a list takes itself out of it.
// Items live in the blocks of gif/ItemBlocks, as an image makes and frees
// them by the frame.
class TGIFItem : public TPersistent {
public:
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  explicit TGIFItem(TGIFImage* image) : image_(image) {}
  // Still in a list: leaves it without being freed a second time.
  ~TGIFItem() override {
    if (list_) [[unlikely]]
      LeaveList();
  }
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  TGIFImage* Image() const { return image_; }
  // The list that holds the item, or none.
  TGIFList* OwnerList() const { return list_; }

  // fv87a here.
  virtual TGIFFormatVersion RequiredVersion();
  // Passes (this item, severity, message) to the image's ReportWarning.
  virtual void ReportWarning(Byte severity, const std::string& message);
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;

  // Writes the item alone into a new (or truncated) file.
  void StoreToFile(const std::string& fileName);
  // Reads the item from a file, which others may not write meanwhile.
  void RestoreFromFile(const std::string& fileName);

private:
  friend class TGIFList;
  // Takes the item out of its list; kept apart from the destructor, which
  // seldom needs it.
  [[gnu::noinline]] void LeaveList();

  TGIFImage* image_;
  TGIFList* list_ = nullptr;
};

// The owning, ordered list of items. Deleting or clearing frees the items.
// Index errors raise EListError "List index out of bounds (%d)" and leave
// the list unchanged.
class TGIFList : public TPersistent {
public:
  explicit TGIFList(TGIFImage* image) : image_(image) {}
  // Clears the list.
  ~TGIFList() override { Clear(); }
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  TGIFImage* Image() const { return image_; }

  Integer GetCount() const { return items_.Count(); }
  Integer Count() const { return items_.Count(); }
  TGIFItem* GetItem(Integer index) const { return items_[index].get(); }
  // Appends the item, which the list then owns; answers its index. An item
  // that is in another list is taken out of that one first.
  Integer Add(std::unique_ptr<TGIFItem> item) {
    TGIFItem* raw = item.get();
    if (raw->list_) [[unlikely]]
      return AddFromList(std::move(item));
    const Integer index = items_.Add(std::move(item));
    raw->list_ = this;
    return index;
  }
  // Takes the item out of the list, then frees it.
  void Delete(Integer index);
  // Deletes the item at index 0 until the list is empty.
  void Clear() {
    if (!items_.Empty()) FreeItems();
  }
  // Makes room for n items in all, so that adding up to them moves none.
  void Reserve(Integer n) { items_.Reserve(n); }
  void Exchange(Integer index1, Integer index2);
  void Move(Integer currentIndex, Integer newIndex);
  // Takes the item out without freeing it: the caller owns it now. Answers
  // its former index, or -1 (and changes nothing) when it is not here.
  Integer Remove(TGIFItem* item);

  // Passes (this list, severity, message) to the image's ReportWarning.
  virtual void ReportWarning(Byte severity, const std::string& message);
  // Writes every item, from index 0 upwards.
  virtual void SaveToStream(TStream& stream);
  // Reads the list's items; the owner is the object they are read for.
  virtual void LoadFromStream(TStream& stream, TPersistent* owner) = 0;

private:
  // Clear for a list that holds items.
  void FreeItems();
  // Add for an item that another list holds.
  Integer AddFromList(std::unique_ptr<TGIFItem> item);
  // Takes the item at the index out and hands it to the caller.
  std::unique_ptr<TGIFItem> Extract(Integer index);

  TList<std::unique_ptr<TGIFItem>, itemblocks::Allocator<std::unique_ptr<TGIFItem>>> items_;
  TGIFImage* image_;
};
