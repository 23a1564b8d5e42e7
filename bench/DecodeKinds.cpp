// decode_wuffs_KIND_1core_warm and _cold: every frame of each kind of file
// (Kinds.h) read from memory and kept, our TGIFImage with a pool of no
// workers against Wuffs decoding every frame and copying its rectangle into
// memory of its own; decode_wuffs_KIND_1core_stream puts ours beside Wuffs
// decoding into one reused screen buffer, the limit of streaming; and
// decode_giflib_KIND_1core_warm and _cold against giflib's DGifSlurp. Warm:
// freed memory is reused, as when one file is opened after another; cold:
// every large block comes fresh from the kernel, as in a new process. Both
// hold for the rest of the process, so these lines run last.
// Every line checks that the three give the same frames.
#include <malloc.h>

#include <stdexcept>

#include "bench/Comparisons.h"
#include "bench/Giflib.h"
#include "bench/Kinds.h"
#include "bench/Summary.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "platform/classes/WorkerPool.h"
#include "platform/rtl/Memory.h"

#ifdef PELISKO_WUFFS
#include "bench/wuffs/WuffsPeer.h"
#endif

namespace bench {

namespace {

// Warm: freed blocks are kept for reuse, as the programs keep them. Cold:
// every large block comes fresh from the kernel and goes back when freed.
// Either holds from now on in this process.
void SetMemory(bool cold) {
  if (!cold) {
    KeepFreedMemoryForReuse();
    return;
  }
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  mallopt(M_TRIM_THRESHOLD, 0);
}

struct View {
  int left, top, width, height;
  const std::uint8_t* pixels;
};

std::string ViewsDiffer(const std::vector<View>& a, const std::vector<View>& b) {
  if (a.size() != b.size())
    return std::to_string(a.size()) + " frames against " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const View& x = a[i];
    const View& y = b[i];
    const std::string at = "frame " + std::to_string(i);
    if (x.left != y.left || x.top != y.top || x.width != y.width || x.height != y.height)
      return at + ": other place or size";
    const std::size_t n = std::size_t(x.width) * std::size_t(x.height);
    if (n > 0 && (x.pixels == nullptr || y.pixels == nullptr || std::memcmp(x.pixels, y.pixels, n) != 0))
      return at + ": other indices";
  }
  return "";
}

std::vector<View> ViewsOf(TGIFImage& image) {
  std::vector<View> views;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage* f = image.Images->FrameAt(i);
    views.push_back({f->Left(), f->Top(), f->Width(), f->Height(), f->Pixels()});
  }
  return views;
}

std::vector<View> ViewsOf(const GifFileType& gif) {
  std::vector<View> views;
  for (int i = 0; i < gif.ImageCount; ++i) {
    const GifImageDesc& d = gif.SavedImages[i].ImageDesc;
    views.push_back({d.Left, d.Top, d.Width, d.Height, gif.SavedImages[i].RasterBits});
  }
  return views;
}

void LoadOneCore(TGIFImage& image, TMemoryStream& stream) {
  stream.SetPosition(0);
  image.LoadFromStream(stream);
}

#ifdef PELISKO_WUFFS
// Wuffs' frames of a file, kept until the object goes.
class WuffsFrames {
public:
  explicit WuffsFrames(const Bytes& file, bool keep) {
    const char* error = nullptr;
    const int result = WuffsDecode(file.data(), file.size(), keep ? &frames_ : nullptr, &count_, &error);
    if (result != 0) {
      WuffsFreeFrames(frames_, count_);
      throw std::runtime_error(std::string("Wuffs: ") + error);
    }
  }
  ~WuffsFrames() { WuffsFreeFrames(frames_, count_); }
  WuffsFrames(const WuffsFrames&) = delete;
  WuffsFrames& operator=(const WuffsFrames&) = delete;
  std::size_t Count() const { return count_; }
  std::vector<View> Views() const {
    std::vector<View> views;
    for (std::size_t i = 0; i < count_; ++i) {
      const WuffsFrame& f = frames_[i];
      views.push_back({f.left, f.top, f.width, f.height, f.pixels});
    }
    return views;
  }

private:
  WuffsFrame* frames_ = nullptr;
  std::size_t count_ = 0;
};
#endif

// Our side: the image read on one core, then checked against both peers.
Case Ours(const std::string& kind, bool cold) {
  return [kind, cold](benchmark::State& state) {
    const Bytes& file = KindFile(kind);
    SetMemory(cold);
    TWorkerPool none(0);
    TWorkerPool::TSharedPool scope(none);
    TMemoryStream stream(file);
    for (auto _ : state) {
      TGIFImage image;
      LoadOneCore(image, stream);
      benchmark::DoNotOptimize(image.Images->GetCount());
    }
    TGIFImage image;
    LoadOneCore(image, stream);
    const std::vector<View> ours = ViewsOf(image);
    GiflibFile gif(file);
    std::string differs = ViewsDiffer(ours, ViewsOf(gif.Gif()));
    if (!differs.empty()) differs = "giflib: " + differs;
#ifdef PELISKO_WUFFS
    if (differs.empty()) {
      WuffsFrames wuffs(file, true);
      differs = ViewsDiffer(ours, wuffs.Views());
      if (!differs.empty()) differs = "Wuffs: " + differs;
    }
#endif
    if (!differs.empty()) state.SkipWithError(differs.c_str());
  };
}

Case Giflib(const std::string& kind, bool cold) {
  return [kind, cold](benchmark::State& state) {
    const Bytes& file = KindFile(kind);
    SetMemory(cold);
    for (auto _ : state) {
      GiflibFile gif(file);
      benchmark::DoNotOptimize(gif.Gif().ImageCount);
    }
  };
}

#ifdef PELISKO_WUFFS
Case Wuffs(const std::string& kind, bool cold, bool keep) {
  return [kind, cold, keep](benchmark::State& state) {
    const Bytes& file = KindFile(kind);
    SetMemory(cold);
    for (auto _ : state) {
      WuffsFrames frames(file, keep);
      benchmark::DoNotOptimize(frames.Count());
    }
  };
}
#endif

void RegisterKinds(bool cold) {
  const std::string state = cold ? "_1core_cold" : "_1core_warm";
#ifndef PELISKO_WUFFS
  SaySkipped("decode_wuffs_*" + state + (cold ? "" : " and _stream"),
             "Wuffs is not beside the checkout (../shared/peers/wuffs)");
#endif
  for (const std::string& kind : KindNames()) {
#ifdef PELISKO_WUFFS
    AddTimedPair("decode_wuffs_" + kind + state, Ours(kind, cold), Wuffs(kind, cold, true));
    if (!cold) AddTimedPair("decode_wuffs_" + kind + "_1core_stream", Ours(kind, cold), Wuffs(kind, cold, false));
#endif
    AddTimedPair("decode_giflib_" + kind + state, Ours(kind, cold), Giflib(kind, cold));
  }
}

}  // namespace

void RegisterDecodeKinds() { RegisterKinds(false); }
void RegisterDecodeKindsCold() { RegisterKinds(true); }

}  // namespace bench
