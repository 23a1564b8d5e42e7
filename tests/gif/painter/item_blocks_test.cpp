// The blocks that frames and extensions live in: a thread reuses the blocks
// it frees, also those made on another thread, keeps a bounded number of
// them, and images made, copied and freed on several threads at once stay
// whole. The ThreadSanitizer build runs these too.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/ItemBlocks.h"

namespace {

using Extensions = std::vector<std::unique_ptr<TGIFGraphicControlExtension>>;

constexpr std::size_t kSize = sizeof(TGIFGraphicControlExtension);

// Extensions made on a thread of their own, handed to the caller.
Extensions MadeOnAnotherThread(std::size_t count) {
  Extensions made;
  std::thread maker([&] {
    for (std::size_t i = 0; i < count; ++i)
      made.push_back(std::make_unique<TGIFGraphicControlExtension>(nullptr));
  });
  maker.join();
  return made;
}

TEST(ItemBlocks, BlocksFreedHereServeThisThreadWhereverTheyWereMade) {
  if (!itemblocks::KeepsBlocks) GTEST_SKIP() << "every block goes to the heap in this build";
  // The blocks kept before are held out of the way meanwhile.
  Extensions held;
  while (itemblocks::KeptFor(kSize) > 0) held.push_back(std::make_unique<TGIFGraphicControlExtension>(nullptr));
  const std::size_t before = itemblocks::KeptFor(kSize);
  Extensions made = MadeOnAnotherThread(200);
  std::set<const void*> freed;
  for (const auto& extension : made) freed.insert(extension.get());
  made.clear();
  EXPECT_EQ(itemblocks::KeptFor(kSize), before + 200);
  // The next ones made here take exactly those blocks.
  Extensions again;
  for (int i = 0; i < 200; ++i) {
    again.push_back(std::make_unique<TGIFGraphicControlExtension>(nullptr));
    EXPECT_EQ(freed.count(again.back().get()), 1u) << i;
  }
  EXPECT_EQ(itemblocks::KeptFor(kSize), before);
}

TEST(ItemBlocks, AThreadKeepsABoundedNumberOfBlocks) {
  if (!itemblocks::KeepsBlocks) GTEST_SKIP() << "every block goes to the heap in this build";
  const std::size_t otherStep = itemblocks::KeptFor(kSize + 64);
  Extensions made;
  for (std::size_t i = 0; i < itemblocks::KeptPerSize + 300; ++i)
    made.push_back(std::make_unique<TGIFGraphicControlExtension>(nullptr));
  made.clear();
  EXPECT_EQ(itemblocks::KeptFor(kSize), itemblocks::KeptPerSize);
  // Blocks of another step are kept apart; larger objects are not kept.
  EXPECT_EQ(itemblocks::KeptFor(kSize + 64), otherStep);
  void* large = itemblocks::Allocate(100000);
  itemblocks::Release(large, 100000);
  EXPECT_EQ(itemblocks::KeptFor(100000), 0u);
}

// A small animation of distinct frames, each with a graphic control
// extension.
std::unique_ptr<TGIFImage> Animation(int frames, int seed) {
  auto image = std::make_unique<TGIFImage>();
  for (int f = 0; f < frames; ++f) {
    auto frame = std::make_unique<TGIFSubImage>(image.get());
    frame->SetPlacement(0, 0, 8, 4);
    frame->LocalTable->AppendColor(static_cast<TColor>(f * 16 + seed));
    frame->LocalTable->AppendColor(static_cast<TColor>(0xFFFFFF));
    Byte* pixels = frame->Pixels();
    for (int i = 0; i < 32; ++i) pixels[i] = static_cast<Byte>((i + f + seed) & 1);
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->StoreDelay(static_cast<Word>(f + seed));
    frame->ExtensionList->Add(std::move(control));
    image->AppendFrame(std::move(frame));
  }
  return image;
}

TEST(ItemBlocks, ImagesMadeCopiedAndFreedOnSeveralThreadsStayWhole) {
  constexpr int kThreads = 4, kRounds = 20, kFrames = 30;
  std::vector<int> faults(kThreads, 0);
  std::vector<std::unique_ptr<TGIFImage>> handedOver(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto source = Animation(kFrames, t);
      for (int round = 0; round < kRounds; ++round) {
        TGIFImage copy;
        copy.Assign(source.get());
        for (int f = 0; f < kFrames; ++f) {
          TGIFSubImage* frame = copy.Images->FrameAt(f);
          const bool same = frame->ControlExtension != nullptr &&
                            frame->ControlExtension->OwnerFrame() == frame &&
                            frame->ControlExtension->QueryDelay() == f + t &&
                            std::equal(frame->ReadPixels(), frame->ReadPixels() + 32,
                                       source->Images->FrameAt(f)->ReadPixels());
          if (!same) ++faults[size_t(t)];
        }
      }
      // The source goes to the main thread, which frees it there.
      handedOver[size_t(t)] = std::move(source);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;
  for (int t = 0; t < kThreads; ++t) {
    TGIFImage copy;
    copy.Assign(handedOver[size_t(t)].get());
    handedOver[size_t(t)].reset();
    ASSERT_EQ(copy.Images->GetCount(), kFrames);
    EXPECT_EQ(copy.Images->FrameAt(kFrames - 1)->ControlExtension->QueryDelay(), kFrames - 1 + t);
  }
}

}  // namespace
