// compose: both animations read from memory and every frame composed on a
// bitmap of the logical screen, as the buffered painter composes into the
// image's composed bitmap (an unthreaded painter, its delays passed at once
// by a clock of the benchmark's own), against giflib's DGifSlurp and the
// benchmark's own compositor on one thread. Both must end on the same
// picture.
// compose_NAME_pool reads with the worker pool; compose_NAME_1core with a
// pool of no workers, the path that one core takes.
// compose_wuffs_KIND_1core: each kind of file (Kinds.h) read and played the
// same way on one core into a 32-bit bitmap, against Wuffs decoding and
// composing every frame into a screen of 32-bit pixels. Both screens start
// at 0 and "background" disposal clears to 0 on both (the painter, playing
// transparently, puts back what the bitmap held before, which is 0), so
// every frame shown must have the same colours on both, pixel by pixel (the
// fourth byte, our unused one and Wuffs' alpha, is not compared). Without
// Wuffs beside the checkout these lines are not registered and say so.
#include "bench/Comparisons.h"
#include "bench/Fixtures.h"
#include "bench/Giflib.h"
#include "bench/Kinds.h"
#include "bench/Summary.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "platform/classes/Clock.h"
#include "platform/classes/WorkerPool.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#ifdef PELISKO_WUFFS
#include "bench/wuffs/WuffsPeer.h"
#endif

namespace bench {

namespace {

// Time in which a painter's delays pass at once. The painter plays on the
// benchmark's own thread, and no other thread moves this clock, so its time
// moves by a plain store: the tests' fake clock, which serves many threads,
// moves it by a locked instruction, a cost of the benchmark that would be
// counted against the painter.
class TPassingClock : public TClock {
public:
  Cardinal Now() override { return now_.load(std::memory_order_relaxed); }
  void Sleep(Cardinal milliseconds) override {
    if (milliseconds == 0) {
      std::this_thread::yield();
      return;
    }
    now_.store(Now() + milliseconds, std::memory_order_relaxed);
  }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
                 const std::function<bool()>& ready, Cardinal timeout) override {
    if (ready()) return true;
    if (timeout == INFINITE) {
      signal.wait(lock, ready);
      return true;
    }
    Sleep(timeout);
    return ready();
  }

private:
  std::atomic<Cardinal> now_{0};
};

// Reads the file and plays it once onto `target`, which gets the screen's
// size; `afterFrame` (may be none) is called after each frame is shown.
void ReadAndPlay(TMemoryStream& file, TBitmap& target, const TNotifyEvent& afterFrame = nullptr) {
  file.SetPosition(0);
  TGIFImage image;
  image.LoadFromStream(file);
  image.OnAfterFrame = afterFrame;
  target.SetSize(image.GetWidth(), image.GetHeight());
  TGIFPainter* painter = nullptr;
  image.LaunchPainter(painter, *target.Canvas(), afAnimate | afTransparent,
                      Rect(0, 0, image.GetWidth(), image.GetHeight()));
}

bool SamePicture(TBitmap& ours, const std::vector<std::uint32_t>& peer) {
  ours.SetPixelFormat(pf32bit);
  for (int y = 0; y < ours.GetHeight(); ++y) {
    const auto* row = static_cast<const std::uint32_t*>(ours.ScanLine(y));
    for (int x = 0; x < ours.GetWidth(); ++x)
      if ((row[x] & 0xFFFFFF) != peer[static_cast<std::size_t>(y) * ours.GetWidth() + x]) return false;
  }
  return true;
}

#ifdef PELISKO_WUFFS
// A screen of 32-bit pixels, their colours only.
using Screen = std::vector<std::uint32_t>;

// Every picture that our painter shows of the file, in 32-bit colour.
std::vector<Screen> OursShown(const Bytes& bytes) {
  TMemoryStream file(bytes);
  TBitmap target;
  target.SetPixelFormat(pf32bit);
  std::vector<Screen> shown;
  ReadAndPlay(file, target, [&](TPersistent*) {
    Screen& screen = shown.emplace_back();
    for (int y = 0; y < target.GetHeight(); ++y) {
      const auto* row = static_cast<const std::uint32_t*>(target.ScanLine(y));
      for (int x = 0; x < target.GetWidth(); ++x) screen.push_back(row[x] & 0xFFFFFF);
    }
  });
  return shown;
}

// Wuffs' pictures held against ours, one after another: the first
// difference, or "" when every picture is the same.
struct Against {
  const std::vector<Screen>& ours;
  std::size_t count = 0;
  std::string differs;
};

void CompareShown(void* context, const std::uint8_t* screen, int width, int height) {
  auto& against = *static_cast<Against*>(context);
  const std::size_t index = against.count++;
  if (!against.differs.empty() || index >= against.ours.size()) return;
  const Screen& ours = against.ours[index];
  const std::size_t n = std::size_t(width) * std::size_t(height);
  if (ours.size() != n) {
    against.differs = "frame " + std::to_string(index) + ": another screen size";
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t pixel;
    std::memcpy(&pixel, screen + 4 * i, 4);
    if ((pixel & 0xFFFFFF) != ours[i]) {
      against.differs = "frame " + std::to_string(index) + ": other colour at (" +
                        std::to_string(i % width) + ", " + std::to_string(i / width) + ")";
      return;
    }
  }
}

Case OursComposing(const std::string& kind) {
  return [kind](benchmark::State& state) {
    const Bytes& bytes = KindFile(kind);
    TWorkerPool none(0);
    TWorkerPool::TSharedPool scope(none);
    TPassingClock clock;
    TClockScope clockScope(clock);
    TMemoryStream file(bytes);
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    for (auto _ : state) ReadAndPlay(file, target);
    const std::vector<Screen> ours = OursShown(bytes);
    Against against{ours, 0, ""};
    const char* error = nullptr;
    if (WuffsCompose(bytes.data(), bytes.size(), CompareShown, &against, &error) != 0)
      against.differs = std::string("Wuffs: ") + error;
    else if (against.differs.empty() && against.count != ours.size())
      against.differs = std::to_string(ours.size()) + " frames shown against " + std::to_string(against.count);
    if (!against.differs.empty()) state.SkipWithError(against.differs.c_str());
  };
}

Case WuffsComposing(const std::string& kind) {
  return [kind](benchmark::State& state) {
    const Bytes& bytes = KindFile(kind);
    for (auto _ : state) {
      const char* error = nullptr;
      if (WuffsCompose(bytes.data(), bytes.size(), nullptr, nullptr, &error) != 0) {
        state.SkipWithError((std::string("Wuffs: ") + error).c_str());
        return;
      }
    }
  };
}
#endif

}  // namespace

void RegisterComposeKinds() {
#ifdef PELISKO_WUFFS
  for (const std::string& kind : KindNames())
    AddTimedPair("compose_wuffs_" + kind + "_1core", OursComposing(kind), WuffsComposing(kind));
#else
  SaySkipped("compose_wuffs_*", "Wuffs is not beside the checkout (../shared/peers/wuffs)");
#endif
}

void RegisterCompose() {
  for (int which : {0, 1})
    for (bool oneCore : {false, true})
      AddTimedPair(
          std::string("compose_") + AnimationName(which) + (oneCore ? "_1core" : "_pool"),
          [which, oneCore](benchmark::State& state) {
            const Input& input = AnimationInput(which);
            TWorkerPool none(0);
            std::optional<TWorkerPool::TSharedPool> pool;
            if (oneCore) pool.emplace(none);
            TPassingClock clock;
            TClockScope scope(clock);
            TMemoryStream file(input.file);
            TBitmap target;
            for (auto _ : state) ReadAndPlay(file, target);
            GiflibFile gif(input.file);
            if (!SamePicture(target, Compositor(gif.Gif()).ShowAll()))
              state.SkipWithError("ends on another picture");
          },
          [which](benchmark::State& state) {
            const Input& input = AnimationInput(which);
            for (auto _ : state) {
              GiflibFile gif(input.file);
              benchmark::DoNotOptimize(Compositor(gif.Gif()).ShowAll().data());
            }
          });
}

}  // namespace bench
