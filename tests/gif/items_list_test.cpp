// Items and their owning list: order, ownership, freeing and index errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/GIFItems.h"

namespace {

// An item that writes its name and records when it is freed.
class NamedItem : public TGIFItem {
public:
  // A null freed means that the item's end is not recorded. Otherwise the vector must outlive the
  // item, because the destructor writes to it.
  NamedItem(TGIFImage* image, std::string name, std::vector<std::string>* freed)
      : TGIFItem(image), name_(std::move(name)), freed_(freed) {}
  ~NamedItem() override {
    if (freed_) freed_->push_back(name_);
  }
  // Writes the bare characters, with no length or terminator, so items saved in turn run together
  // and the output shows their order.
  void SaveToStream(TStream& stream) override { stream.Write(name_.data(), Integer(name_.size())); }
  void LoadFromStream(TStream&) override {}
  const std::string& Name() const { return name_; }

private:
  std::string name_;
  std::vector<std::string>* freed_;
};

class NamedList : public TGIFList {
public:
  using TGIFList::TGIFList;
  void LoadFromStream(TStream&, TPersistent*) override {}
  // The cast is unchecked, so the list may hold nothing but NamedItem objects when this is called.
  // With one-letter names the result spells out the list order.
  std::string Names() const {
    std::string s;
    for (Integer i = 0; i < Count(); ++i) s += static_cast<NamedItem*>(GetItem(i))->Name();
    return s;
  }
};

struct ListFixture : ::testing::Test {
  void Fill(const std::string& names) {
    // Makes one item per character, so "ABC" puts A at index 0 and C at index 2.
    for (char c : names) list.Add(std::make_unique<NamedItem>(nullptr, std::string(1, c), &freed));
  }
  // Declared before list because members are destroyed in reverse order: the list frees its items
  // first, and they still append their names here.
  std::vector<std::string> freed;
  NamedList list{nullptr};
};

TEST_F(ListFixture, AddAnswersIndexesAndKeepsStreamOrder) {
  EXPECT_EQ(list.Add(std::make_unique<NamedItem>(nullptr, "A", &freed)), 0);
  EXPECT_EQ(list.Add(std::make_unique<NamedItem>(nullptr, "B", &freed)), 1);
  EXPECT_EQ(list.GetCount(), 2);
  TMemoryStream out;
  list.SaveToStream(out);
  EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), "AB");
}

TEST_F(ListFixture, EmptyListWritesNothing) {
  TMemoryStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(ListFixture, ReorderingOperations) {
  struct Case {
    const char* what;
    void (*op)(TGIFList&);
    const char* expected;
  };
  // Move takes the item out before it puts it back, so the target is its index in the finished
  // list: moving 0 to 2 turns ABC into BC and then BCA. Exchange swaps two items and leaves the
  // one between them alone.
  const Case cases[] = {
      {"move 0 to 2", [](TGIFList& l) { l.Move(0, 2); }, "BCA"},
      {"move 2 to 0", [](TGIFList& l) { l.Move(2, 0); }, "CAB"},
      {"move 1 to 1", [](TGIFList& l) { l.Move(1, 1); }, "ABC"},
      {"exchange 0 and 2", [](TGIFList& l) { l.Exchange(0, 2); }, "CBA"},
      {"delete 1", [](TGIFList& l) { l.Delete(1); }, "AC"},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh ABC, since the operations change the list and "delete 1" even
    // shortens it.
    list.Clear();
    Fill("ABC");
    c.op(list);
    EXPECT_EQ(list.Names(), c.expected) << c.what;
  }
}

TEST_F(ListFixture, IndexErrorsLeaveTheListUnchanged) {
  Fill("ABC");
  // With three items the valid indexes are 0 to 2, so 3 and -1 test both edges. Both arguments of
  // Exchange and Move have to be checked before anything changes. "move 5 to 5" must raise too:
  // equal indexes are no reason to skip the check.
  const std::pair<const char*, void (*)(TGIFList&)> cases[] = {
      {"get 3", [](TGIFList& l) { (void)l.GetItem(3); }},
      {"get -1", [](TGIFList& l) { (void)l.GetItem(-1); }},
      {"delete 3", [](TGIFList& l) { l.Delete(3); }},
      {"exchange 0 and 3", [](TGIFList& l) { l.Exchange(0, 3); }},
      {"exchange -1 and 0", [](TGIFList& l) { l.Exchange(-1, 0); }},
      {"move 3 to 0", [](TGIFList& l) { l.Move(3, 0); }},
      {"move 0 to 3", [](TGIFList& l) { l.Move(0, 3); }},
      {"move 5 to 5", [](TGIFList& l) { l.Move(5, 5); }},
  };
  for (const auto& [what, op] : cases) {
    EXPECT_THROW(op(list), EListError) << what;
    EXPECT_EQ(list.Names(), "ABC") << what;
  }
  try {
    list.GetItem(7);
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
  // A failed Delete must not have freed an item on its way to the error.
  EXPECT_TRUE(freed.empty());
}

TEST_F(ListFixture, ClearFreesFromIndexZero) {
  Fill("ABC");
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(freed, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ListFixture, DestroyingTheListFreesItsItems) {
  {
    NamedList local(nullptr);
    local.Add(std::make_unique<NamedItem>(nullptr, "X", &freed));
    local.Add(std::make_unique<NamedItem>(nullptr, "Y", &freed));
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"X", "Y"}));
}

TEST_F(ListFixture, RemoveTakesOutWithoutFreeing) {
  Fill("ABC");
  auto* b = list.GetItem(1);
  // Remove answers the index the item had and clears its owner, but leaves the object alive. From
  // here the raw pointer is the sole hold on it, until the unique_ptr below takes over.
  EXPECT_EQ(list.Remove(b), 1);
  EXPECT_EQ(list.Names(), "AC");
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(b->OwnerList(), nullptr);
  std::unique_ptr<TGIFItem> owned(b);  // the caller owns it now

  // Items that are not in the list, and null, answer -1 and change nothing. This one lives on the
  // stack, so the list must not free it either.
  NamedItem stranger(nullptr, "S", nullptr);
  EXPECT_EQ(list.Remove(&stranger), -1);
  EXPECT_EQ(list.Names(), "AC");
  EXPECT_EQ(list.Remove(nullptr), -1);
}

TEST_F(ListFixture, ItemFreedWhileListedLeavesTheList) {
  Fill("ABC");
  auto* b = list.GetItem(1);
  // Freed by someone else (as a frame or an extension can be): it leaves
  // the list, and the list does not free it again.
  std::unique_ptr<TGIFItem> taken(b);
  taken.reset();
  EXPECT_EQ(list.Names(), "AC");
  EXPECT_EQ(freed, (std::vector<std::string>{"B"}));
  list.Clear();
  // B appears just once, from its own destruction; Clear adds only the two items that were left.
  EXPECT_EQ(freed, (std::vector<std::string>{"B", "A", "C"}));
}

// An item whose destructor takes itself out of a given list, as frames and
// extensions do: when the list frees it, it finds itself already gone.
class SelfRemovingItem : public TGIFItem {
public:
  SelfRemovingItem(TGIFList* list, Integer* removeResult)
      : TGIFItem(nullptr), list_(list), result_(removeResult) {}
  // The list and the result variable must both outlive the item, since its destructor uses them.
  ~SelfRemovingItem() override { *result_ = list_->Remove(this); }
  void SaveToStream(TStream&) override {}
  void LoadFromStream(TStream&) override {}

private:
  TGIFList* list_;
  Integer* result_;
};

TEST_F(ListFixture, DeletedItemFindsItselfGone) {
  Fill("AB");
  // 99 is neither an index nor -1, so the final check also proves that the destructor ran. Were
  // the item still listed while being freed, Remove would answer 2.
  Integer result = 99;
  list.Add(std::make_unique<SelfRemovingItem>(&list, &result));
  list.Delete(2);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(list.Names(), "AB");
}

TEST_F(ListFixture, AddingAListedItemMovesIt) {
  Fill("AB");
  NamedList other(nullptr);
  auto* a = list.GetItem(0);
  // Remove comes first, so that the new unique_ptr is the only owner when the other list takes the
  // item. Adding it while still listed would put two owners on one object.
  list.Remove(a);
  other.Add(std::unique_ptr<TGIFItem>(a));
  EXPECT_EQ(a->OwnerList(), &other);
  EXPECT_EQ(list.Names(), "B");
  EXPECT_EQ(other.Names(), "A");
}

TEST(ItemWarnings, GoToTheImageWithTheirSender) {
  TGIFImage image;
  std::vector<std::pair<TPersistent*, std::string>> seen;
  // Collects the sender next to the text, because the item and the list must each name themselves
  // as the source, not the image that passes the warning on.
  image.OnWarningMessage = [&](TPersistent* sender, Byte severity, const std::string& message) {
    EXPECT_EQ(severity, gsWarning);
    seen.emplace_back(sender, message);
  };
  NamedList list(&image);
  NamedItem item(&image, "I", nullptr);
  item.ReportWarning(gsWarning, "from the item");
  list.ReportWarning(gsWarning, "from the list");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, &item);
  EXPECT_EQ(seen[0].second, "from the item");
  EXPECT_EQ(seen[1].first, &list);
  // NamedItem does not override RequiredVersion, so this checks the default of the base class.
  EXPECT_EQ(item.RequiredVersion(), fv87a);
}

TEST(ItemFiles, StoreAndRestoreThroughAFile) {
  std::string path = ::testing::TempDir() + "items_store_test.bin";
  NamedItem item(nullptr, "stored", nullptr);
  // The file must hold exactly what SaveToStream writes, with nothing added around it.
  item.StoreToFile(path);
  TMemoryStream back;
  back.LoadFromFile(path);
  EXPECT_EQ(std::string(back.Bytes().begin(), back.Bytes().end()), "stored");
  // Besides cleaning up, this makes the path missing, which the RestoreFromFile check on the next
  // line depends on.
  std::remove(path.c_str());
  EXPECT_THROW(item.RestoreFromFile(path), EFOpenError);
  EXPECT_THROW(item.StoreToFile("/nonexistent-dir/x.bin"), EFCreateError);
}

}  // namespace
