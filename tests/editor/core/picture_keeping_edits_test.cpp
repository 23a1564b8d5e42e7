// Deleting, moving and exchanging frames of optimised GIFs keeps what every
// remaining frame shows, and so do the edits of frames: the effects, storing
// a frame, and frames whose pictures need more than one colour table. The files are made here by the peers: an FFmpeg
// test clip optimised by gifsicle -O2, and a screen-recording-like clip (a
// still picture with a small moving and changing area) optimised by
// ImageMagick's -layers optimize. Every result is saved, composed by
// ImageMagick's -coalesce and compared, frame by frame, with the original's
// composed frames in the new order; giflib reads which frames kept their
// bytes.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "editor/core/FrameEdit.h"
#include "editor/core/PictureKeepingEdits.h"
#include "editor/core/Project.h"
#include "editor/core/effects/Transitions.h"
#include "editor/gif_support.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Random.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kGifsicle = "/usr/bin/gifsicle";
constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";
constexpr int kWidth = 160, kHeight = 120;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string MissingPeer() {
  for (const char* peer : {kConvert, kGifsicle, kFfmpeg})
    if (!fs::exists(peer)) return std::string(peer) + " is not installed";
  return "";
}

// The composed frames as ImageMagick shows them: red, green, blue, alpha.
std::vector<std::string> Coalesced(const fs::path& gif, const TempDir& dir, int width = kWidth,
                                   int height = kHeight) {
  const fs::path raw = dir / "coalesced.rgba";
  EXPECT_TRUE(Shell(std::string(kConvert) + " " + Quoted(gif) + " -coalesce -depth 8 rgba:" + Quoted(raw)));
  const std::string bytes = ReadFile(raw.string());
  const size_t size = size_t(width) * size_t(height) * 4;
  std::vector<std::string> frames;
  for (size_t at = 0; at + size <= bytes.size(); at += size) frames.push_back(bytes.substr(at, size));
  EXPECT_EQ(bytes.size() % size, 0u);
  return frames;
}

// Pixels that differ; two pixels that show nothing are the same whatever
// their colour bytes.
long DifferingPixels(const std::string& a, const std::string& b) {
  long count = 0;
  for (size_t at = 0; at + 4 <= std::min(a.size(), b.size()); at += 4) {
    if (a[at + 3] == 0 && b[at + 3] == 0) continue;
    if (a.compare(at, 4, b, at, 4) != 0) ++count;
  }
  return count;
}

// Every frame as giflib reads it: placement, interlacing, local colours,
// extensions and pixels, one string per frame.
std::vector<std::string> FrameBytes(const fs::path& gif) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
  EXPECT_NE(file, nullptr) << gif;
  if (file == nullptr) return {};
  EXPECT_EQ(DGifSlurp(file), GIF_OK);
  std::vector<std::string> frames;
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    std::string bytes = std::to_string(d.Left) + "," + std::to_string(d.Top) + "," + std::to_string(d.Width) +
                        "," + std::to_string(d.Height) + "," + std::to_string(d.Interlace) + ";";
    if (d.ColorMap != nullptr)
      bytes.append(reinterpret_cast<const char*>(d.ColorMap->Colors), size_t(d.ColorMap->ColorCount) * 3);
    for (int k = 0; k < image.ExtensionBlockCount; ++k) {
      const ExtensionBlock& block = image.ExtensionBlocks[k];
      bytes += "!" + std::to_string(block.Function) + ":";
      bytes.append(reinterpret_cast<const char*>(block.Bytes), size_t(block.ByteCount));
    }
    bytes.append(reinterpret_cast<const char*>(image.RasterBits), size_t(d.Width) * size_t(d.Height));
    frames.push_back(std::move(bytes));
  }
  DGifCloseFile(file, &error);
  return frames;
}

// A frame's bytes without its looping extension (the application block and
// its one sub-block), which stays with the first place, not with the frame.
std::string WithoutLoop(std::string bytes) {
  const size_t at = bytes.find("!255:NETSCAPE2.0");
  if (at != std::string::npos) bytes.erase(at, 16 + 6);
  return bytes;
}

// The test files, made by the peers.
struct Clip {
  const char* name;
  std::function<bool(const TempDir&, const fs::path&)> make;
};

void PrintTo(const Clip& clip, std::ostream* out) { *out << clip.name; }

// An FFmpeg test clip of 24 frames, optimised by gifsicle -O2.
bool MakeGifsicleClip(const TempDir& dir, const fs::path& out) {
  const fs::path plain = dir / "testsrc.gif";
  return Shell(std::string(kFfmpeg) + " -v error -f lavfi -i testsrc=size=" + std::to_string(kWidth) + "x" +
               std::to_string(kHeight) + ":rate=10 -frames:v 24 -y " + Quoted(plain)) &&
         Shell(std::string(kGifsicle) + " -O2 " + Quoted(plain) + " -o " + Quoted(out));
}

// A still picture with a square that moves and a bar that grows, 20
// frames, optimised by ImageMagick's -layers optimize.
bool MakeScreenClip(const TempDir& dir, const fs::path& out) {
  const fs::path still = dir / "still.png";
  if (!Shell(std::string(kConvert) + " -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
             " gradient:'#3060a0'-'#f0e0c0' -fill '#202020' -draw 'rectangle 10,10 150,20' " + Quoted(still)))
    return false;
  std::string command = std::string(kConvert) + " -delay 8";
  for (int i = 0; i < 20; ++i) {
    const int x = 20 + 5 * i, y = 60 + (i % 4) * 3;
    command += " \\( " + Quoted(still) + " -fill '#e02020' -draw 'rectangle " + std::to_string(x) + "," +
               std::to_string(y) + " " + std::to_string(x + 12) + "," + std::to_string(y + 9) + "'" +
               " -fill '#20c040' -draw 'rectangle 12,100 " + std::to_string(14 + 6 * (i % 7)) + ",108' \\)";
  }
  return Shell(command + " -layers optimize " + Quoted(out));
}

// Every frame whole, as a plain writer makes them.
bool MakeUnoptimisedClip(const TempDir& dir, const fs::path& out) {
  const fs::path optimised = dir / "optimised.gif";
  return MakeGifsicleClip(dir, optimised) &&
         Shell(std::string(kGifsicle) + " --unoptimize " + Quoted(optimised) + " -o " + Quoted(out));
}

// A frame operation through the project, and the new order of the old
// frames for a clip of `count` frames.
struct Operation {
  const char* name;
  std::function<void(TProject&, int count)> apply;
  std::function<std::vector<int>(int count)> order;
};

std::vector<int> Without(int count, const std::vector<int>& deleted) {
  std::vector<int> order;
  for (int i = 0; i < count; ++i)
    if (std::find(deleted.begin(), deleted.end(), i) == deleted.end()) order.push_back(i);
  return order;
}

std::vector<int> Identity(int count) { return Without(count, {}); }

std::vector<Integer> EverySecond(int count) {
  std::vector<Integer> frames;
  for (int i = 1; i < count; i += 2) frames.push_back(i);
  return frames;
}

Operation Delete(const char* name, std::function<std::vector<Integer>(int)> frames) {
  return Operation{name, [frames](TProject& p, int count) { p.DeleteFrames(frames(count)); },
                   [frames](int count) {
                     const auto deleted = frames(count);
                     return Without(count, std::vector<int>(deleted.begin(), deleted.end()));
                   }};
}

Operation Move(const char* name, int from, int to) {
  return Operation{name, [=](TProject& p, int) { p.MoveFrame(from, to); }, [=](int count) {
                     std::vector<int> order = Identity(count);
                     order.erase(order.begin() + from);
                     order.insert(order.begin() + to, from);
                     return order;
                   }};
}

Operation Exchange(const char* name, int a, int b) {
  return Operation{name, [=](TProject& p, int) { p.ExchangeFrames(a, b); }, [=](int count) {
                     std::vector<int> order = Identity(count);
                     std::swap(order[size_t(a)], order[size_t(b)]);
                     return order;
                   }};
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      Delete("delete every second", EverySecond),
      Delete("delete one", [](int) { return std::vector<Integer>{7}; }),
      Delete("delete first", [](int) { return std::vector<Integer>{0}; }),
      Delete("delete last", [](int count) { return std::vector<Integer>{count - 1}; }),
      Delete("delete a run", [](int) { return std::vector<Integer>{3, 4, 5, 6}; }),
      Move("move forward", 2, 11),
      Move("move back", 12, 1),
      Move("move first to last", 0, 19),
      Exchange("exchange neighbours", 5, 6),
      Exchange("exchange far", 1, 17),
  };
  return operations;
}

std::unique_ptr<TProject> Open(const fs::path& gif) {
  auto image = std::make_unique<TGIFImage>();
  image->LoadFromFile(gif.string());
  auto project = std::make_unique<TProject>();
  project->Replace(std::move(image), gif.string());
  return project;
}

// The position of the first frame whose place in the order changed.
size_t FirstChanged(const std::vector<int>& order) {
  size_t k = 0;
  while (k < order.size() && order[k] == int(k)) ++k;
  return k;
}

class PictureKeepingEditsTest : public ::testing::TestWithParam<Clip> {};

TEST_P(PictureKeepingEditsTest, EveryFrameShowsWhatItShowedBefore) {
  const std::string missing = MissingPeer();
  if (!missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  const fs::path original = dir / "original.gif";
  ASSERT_TRUE(GetParam().make(dir, original)) << "the peers could not make the clip";
  const std::vector<std::string> before = Coalesced(original, dir);
  const std::vector<std::string> originalBytes = FrameBytes(original);
  const int count = int(before.size());
  ASSERT_GE(count, 20);
  // Our own saving of the unchanged file, to compare frames with.
  const fs::path resaved = dir / "resaved.gif";
  Open(original)->Image()->SaveToFile(resaved.string());
  const std::vector<std::string> ownBytes = FrameBytes(resaved);
  ASSERT_EQ(ownBytes.size(), size_t(count));
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    auto project = Open(original);
    operation.apply(*project, count);
    const fs::path saved = dir / "saved.gif";
    project->Image()->SaveToFile(saved.string());
    const std::vector<int> order = operation.order(count);
    const std::vector<std::string> after = Coalesced(saved, dir);
    ASSERT_EQ(after.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(DifferingPixels(after[k], before[size_t(order[k])]), 0) << "frame " << k << " (was " << order[k] << ")";
    // Frames before the first one that changed place keep their bytes.
    const std::vector<std::string> bytes = FrameBytes(saved);
    ASSERT_EQ(bytes.size(), order.size());
    for (size_t k = 0; k < FirstChanged(order); ++k) EXPECT_EQ(bytes[k], ownBytes[k]) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, PictureKeepingEditsTest,
                         ::testing::Values(Clip{"gifsicle", MakeGifsicleClip}, Clip{"imagemagick", MakeScreenClip},
                                           Clip{"unoptimised", MakeUnoptimisedClip}),
                         [](const auto& info) { return std::string(info.param.name); });

// After one frame of a clip whose frames leave what they draw goes, only the
// frame that built on it changes; the others keep their bytes. On a clip of
// whole frames no operation changes any frame's bytes.
TEST(PictureKeepingEdits, FramesThatDidNotDependOnTheChangeKeepTheirBytes) {
  const std::string missing = MissingPeer();
  if (!missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  const fs::path optimised = dir / "optimised.gif", plain = dir / "plain.gif";
  ASSERT_TRUE(MakeGifsicleClip(dir, optimised));
  ASSERT_TRUE(MakeUnoptimisedClip(dir, plain));
  {
    auto project = Open(optimised);
    const fs::path resaved = dir / "resaved.gif";
    project->Image()->SaveToFile(resaved.string());
    const std::vector<std::string> ownBytes = FrameBytes(resaved);
    std::vector<TProjectChange> heard;
    const TProjectSubscription listening = project->AddListener([&](const TProjectChange& c) { heard.push_back(c); });
    project->DeleteFrames({7});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Rewritten, std::vector<Integer>{7}) << "the listeners hear which frame was rewritten";
    const fs::path saved = dir / "saved.gif";
    project->Image()->SaveToFile(saved.string());
    const std::vector<std::string> bytes = FrameBytes(saved);
    ASSERT_EQ(bytes.size() + 1, ownBytes.size());
    for (size_t k = 0; k < bytes.size(); ++k) {
      const size_t old = k < 7 ? k : k + 1;
      if (k == 7)
        EXPECT_NE(bytes[k], ownBytes[old]) << "the frame after the deleted one builds on it";
      else
        EXPECT_EQ(bytes[k], ownBytes[old]) << "frame " << k;
    }
  }
  const std::vector<std::string> plainBytes = FrameBytes(plain);
  const fs::path plainResaved = dir / "plain-resaved.gif";
  Open(plain)->Image()->SaveToFile(plainResaved.string());
  const std::vector<std::string> resaved = FrameBytes(plainResaved);
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    auto project = Open(plain);
    std::vector<TProjectChange> heard;
    const TProjectSubscription listening = project->AddListener([&](const TProjectChange& c) { heard.push_back(c); });
    operation.apply(*project, int(plainBytes.size()));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].Rewritten.empty()) << "whole frames need no rewriting";
    const fs::path saved = dir / "saved.gif";
    project->Image()->SaveToFile(saved.string());
    const std::vector<std::string> bytes = FrameBytes(saved);
    const std::vector<int> order = operation.order(int(plainBytes.size()));
    ASSERT_EQ(bytes.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(WithoutLoop(bytes[k]), WithoutLoop(resaved[size_t(order[k])])) << "frame " << k;
  }
}

// Frames that show nothing where the frame now before them leaves a colour:
// the frame before clears its area, grown where it has to be.
TEST(PictureKeepingEdits, AFrameThatShowsLessThanTheFrameBeforeLeavesIsCleared) {
  if (!fs::exists(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
  giftest::GifSpec spec;
  spec.width = 20;
  spec.height = 12;
  spec.global = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {0, 0, 0}, {9, 9, 9}, {7, 7, 7}, {8, 8, 8}};
  const auto frame = [&](int width, int height, int disposal, int color) {
    spec.frames.push_back(giftest::FrameSpec{width, height, {}, {giftest::Control(disposal, false, false, 5, 0)}});
    spec.pixels.push_back(giftest::Bytes(size_t(width) * height, std::uint8_t(color)));
  };
  frame(20, 12, 2, 0);  // red, then cleared
  frame(4, 4, 1, 1);    // a blue square, left
  frame(20, 12, 1, 1);  // placeholder, made a green square below
  frame(20, 12, 2, 3);  // yellow, then cleared
  frame(20, 12, 1, 4);  // placeholder, made a black square below
  // The green square at (10, 5) and the black one at (15, 8): frames that
  // are smaller than the screen at an offset.
  giftest::Bytes data = giftest::WriteGif(spec);
  TempDir dir;
  const fs::path original = dir / "original.gif";
  WriteFile(original.string(), std::string(data.begin(), data.end()));
  {
    auto image = std::make_unique<TGIFImage>();
    image->LoadFromFile(original.string());
    TGIFSubImage& green = *image->Images->FrameAt(2);
    green.SetPlacement(10, 5, 4, 4);
    std::fill(green.Pixels(), green.Pixels() + green.PixelBufferSize, Byte(2));
    TGIFSubImage& black = *image->Images->FrameAt(4);
    black.SetPlacement(15, 8, 2, 2);
    std::fill(black.Pixels(), black.Pixels() + black.PixelBufferSize, Byte(4));
    image->SaveToFile(original.string());
  }
  const std::vector<std::string> before = Coalesced(original, dir, 20, 12);
  ASSERT_EQ(before.size(), 5u);
  // The black square alone, after blue and green that nothing cleared.
  for (const Operation& operation : {Move("black before yellow", 4, 3), Exchange("green and blue", 1, 2)}) {
    SCOPED_TRACE(operation.name);
    auto project = Open(original);
    operation.apply(*project, 5);
    const fs::path saved = dir / "saved.gif";
    project->Image()->SaveToFile(saved.string());
    const std::vector<std::string> after = Coalesced(saved, dir, 20, 12);
    const std::vector<int> order = operation.order(5);
    ASSERT_EQ(after.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(DifferingPixels(after[k], before[size_t(order[k])]), 0) << "frame " << k;
  }
}

// Deleting or moving the first frame keeps the animation looping: the
// looping extension goes with the place, not with the frame.
TEST(PictureKeepingEdits, TheLoopStaysOnTheFirstFrame) {
  const auto image = [] {
    auto made = std::make_unique<TGIFImage>();
    for (int i = 0; i < 3; ++i) {
      auto frame = std::make_unique<TGIFSubImage>(made.get());
      frame->SetPlacement(0, 0, 2, 2);
      frame->LocalTable->AppendColor(clRed);
      frame->LocalTable->AppendColor(clBlue);
      std::fill(frame->Pixels(), frame->Pixels() + frame->PixelBufferSize, Byte(i % 2));
      made->AppendFrame(frame.release());
    }
    TGIFSubImage& first = *made->Images->FrameAt(0);
    auto loop = std::make_unique<TGIFAppExtNSLoop>(&first);
    loop->LoopCount = 3;
    first.ExtensionList->Add(std::move(loop));
    return made;
  };
  const auto loops = [](TGIFImage& gif) {
    std::vector<int> counts;
    for (Integer i = 0; i < gif.Images->Count(); ++i) {
      TGIFExtensionList& list = *gif.Images->FrameAt(i)->ExtensionList;
      int count = -1;
      for (Integer k = 0; k < list.GetCount(); ++k)
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list.GetExtension(k))) count = loop->LoopCount;
      counts.push_back(count);
    }
    return counts;
  };
  for (const Operation& operation : {Delete("the first", [](int) { return std::vector<Integer>{0}; }),
                                     Move("the first to the end", 0, 2), Exchange("the first and last", 0, 2),
                                     Move("the last to the front", 2, 0)}) {
    SCOPED_TRACE(operation.name);
    TProject project;
    project.Replace(image(), "");
    operation.apply(project, 3);
    const std::vector<int> counts = loops(*project.Image());
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), 3);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), -1), Integer(counts.size()) - 1) << "one loop, first";
  }
}

}  // namespace

namespace {

// gifdump's --delete, --move and --exchange, applied in the order given
// before --save, make the file that the project's operations make; a bad
// list or pair is a usage error, a frame that the file lacks an error, and
// so is deleting every frame.
TEST(PictureKeepingEdits, GifdumpEditsFramesThroughTheProject) {
  const std::string missing = MissingPeer();
  if (!missing.empty()) GTEST_SKIP() << missing;
  const fs::path gifdump = fs::path(PELISKO_BIN) / "gifdump";
  ASSERT_TRUE(fs::exists(gifdump)) << gifdump;
  TempDir dir;
  const fs::path original = dir / "original.gif", saved = dir / "saved.gif", errors = dir / "errors.txt";
  ASSERT_TRUE(MakeGifsicleClip(dir, original));
  const std::string run = Quoted(gifdump) + " " + Quoted(original);
  ASSERT_TRUE(Shell(run + " --delete 1,3 --move 0:5 --exchange 2:7 --save " + Quoted(saved)));

  auto project = Open(original);
  project->DeleteFrames({1, 3});
  project->MoveFrame(0, 5);
  project->ExchangeFrames(2, 7);
  const fs::path expected = dir / "expected.gif";
  project->Image()->SaveToFile(expected.string());
  EXPECT_EQ(ReadFile(saved.string()), ReadFile(expected.string()));
  std::vector<int> order = Without(24, {1, 3});
  const int moved = order.front();
  order.erase(order.begin());
  order.insert(order.begin() + 5, moved);
  std::swap(order[2], order[7]);
  const std::vector<std::string> before = Coalesced(original, dir), after = Coalesced(saved, dir);
  ASSERT_EQ(after.size(), order.size());
  for (size_t k = 0; k < order.size(); ++k)
    EXPECT_EQ(DifferingPixels(after[k], before[size_t(order[k])]), 0) << "frame " << k;

  for (const char* bad : {"--delete 1,,2", "--delete ''", "--delete 1,x", "--move 3", "--move 1:2:3", "--exchange a:b",
                          "--exchange 1-2"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(std::system((run + " " + bad + " 2>" + Quoted(errors) + " >/dev/null").c_str()) >> 8, 2);
    EXPECT_EQ(ReadFile(errors.string()).substr(0, 6), "usage:");
  }
  EXPECT_EQ(std::system((run + " --move 2:24 2>" + Quoted(errors) + " >/dev/null").c_str()) >> 8, 1);
  EXPECT_EQ(ReadFile(errors.string()), "frame 24 does not exist\n");

  // Deleting every frame is refused and writes nothing.
  std::string all;
  for (int k = 0; k < 24; ++k) all += (k ? "," : "") + std::to_string(k);
  const fs::path emptied = dir / "emptied.gif";
  EXPECT_EQ(std::system((run + " --delete " + all + " --save " + Quoted(emptied) + " 2>" + Quoted(errors) +
                         " >/dev/null")
                            .c_str()) >>
                8,
            1);
  EXPECT_EQ(ReadFile(errors.string()), "cannot delete every frame: a GIF image without frames cannot be saved\n");
  EXPECT_FALSE(fs::exists(emptied));
}

}  // namespace

namespace {

// The peak signal-to-noise ratio of picture a against b (red, green, blue
// of the pixels that either shows); 99 for the same pictures.
double Psnr(const std::string& a, const std::string& b) {
  double sum = 0;
  long count = 0;
  for (size_t at = 0; at + 4 <= std::min(a.size(), b.size()); at += 4) {
    if (a[at + 3] == 0 && b[at + 3] == 0) continue;
    for (size_t c = 0; c < 3; ++c) {
      const double d = double(Byte(a[at + c])) - double(Byte(b[at + c]));
      sum += d * d;
    }
    count += 3;
  }
  if (sum == 0 || count == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

// A picture as Coalesced gives it: red, green, blue, alpha of every pixel.
std::string Rgba(TBitmap& picture) {
  std::string rgba;
  for (Integer y = 0; y < picture.GetHeight(); ++y)
    for (Integer x = 0; x < picture.GetWidth(); ++x) {
      const TColor c = picture.Canvas()->Pixels(x, y);
      rgba += {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), char(0xFF)};
    }
  return rgba;
}

// A deterministic random source for the rain, while it lives.
struct FixedRandom {
  TRandomSource previous;
  unsigned state = 12345;
  FixedRandom() {
    previous = SetRandomSource([this](Integer range) {
      state = state * 1103515245u + 12345u;
      return Integer((state >> 8) % unsigned(range));
    });
  }
  ~FixedRandom() { SetRandomSource(previous); }
};

struct EffectCase {
  const char* name;
  std::function<bool(const TempDir&, const fs::path&)> make;
  bool rain;
  Integer first, count;  // 0-based, as the effect dialogs pass them
};

// Fall wall and rain on optimised files, run as the Effect menu runs them
// (drawing on a copy, each picture stored into the project): the frames of
// the run show the pictures the effect drew, every other frame what it
// showed before.
TEST(FrameEdits, EffectsChangeOnlyTheirRunAndDrawWhatTheFramesShow) {
  const std::string missing = MissingPeer();
  if (!missing.empty()) GTEST_SKIP() << missing;
  const EffectCase cases[] = {
      {"fall wall, ImageMagick", MakeScreenClip, false, 9, 5},
      {"fall wall, gifsicle", MakeGifsicleClip, false, 9, 5},
      {"rain, gifsicle", MakeGifsicleClip, true, 2, 4},
      {"rain, ImageMagick", MakeScreenClip, true, 2, 4},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path original = dir / "original.gif", saved = dir / "saved.gif";
    ASSERT_TRUE(c.make(dir, original));
    const std::vector<std::string> before = Coalesced(original, dir);
    auto project = Open(original);
    TGIFImage copy;
    copy.Assign(project->Image());
    TTransitionRun run;
    run.First = c.first;
    run.Last = c.first + c.count - 1;
    run.SizeFrame = run.Last;
    run.Divisor = c.count - 1;
    std::map<Integer, std::string> drawn;
    FixedRandom random;
    project->EditPixels([&](TGIFImage& image) {
      const TStoreFrameCallback store = [&](Integer index, TBitmap& picture) {
        drawn[index] = Rgba(picture);
        ShowFramePictures(image, index, {&picture});
      };
      if (c.rain)
        RunRain(copy, run, store);
      else
        RunFallWall(copy, run, {fdUpToDown, false, false}, store);
    });
    ASSERT_EQ(drawn.size(), size_t(c.count - 1));
    project->Image()->SaveToFile(saved.string());
    const std::vector<std::string> after = Coalesced(saved, dir);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) {
      auto picture = drawn.find(Integer(k));
      if (picture == drawn.end())
        EXPECT_EQ(DifferingPixels(after[k], before[k]), 0) << "frame " << k << " is not in the run";
      else
        EXPECT_GE(Psnr(after[k], picture->second), 40) << "frame " << k << " of the run";
    }
    // The last frame of the run was only read; the wall shows its top.
    EXPECT_NE(DifferingPixels(after[size_t(run.Last - 1)], before[size_t(run.Last - 1)]), 0);
  }
}

struct StoreCase {
  const char* name;
  std::function<bool(const TempDir&, const fs::path&)> make;
  bool frameEditor;  // else the import wizard's store: a whole opaque picture
  Integer frame;
  bool restores;  // the frame's disposal restores what was before it
};

// The FFmpeg test clip optimised by ImageMagick's -layers optimize, whose
// frame 5 restores what was before it.
bool MakeImageMagickClip(const TempDir& dir, const fs::path& out) {
  const fs::path plain = dir / "testsrc.gif";
  return Shell(std::string(kFfmpeg) + " -v error -f lavfi -i testsrc=size=" + std::to_string(kWidth) + "x" +
               std::to_string(kHeight) + ":rate=10 -frames:v 24 -y " + Quoted(plain)) &&
         Shell(std::string(kConvert) + " " + Quoted(plain) + " -layers optimize " + Quoted(out));
}

// Storing a frame, from the frame editor (a rectangle drawn on it, its
// transparent pixels kept) or as the import wizard stores a picture,
// changes what that frame shows inside its rectangle and nothing else, on
// files whose frame leaves its picture in place (gifsicle, ImageMagick) or
// restores what was before it (ImageMagick).
TEST(FrameEdits, AStoreChangesWhatOnlyItsFrameShows) {
  const std::string missing = MissingPeer();
  if (!missing.empty()) GTEST_SKIP() << missing;
  const StoreCase cases[] = {
      {"frame editor, ImageMagick", MakeScreenClip, true, 3, false},
      {"frame editor, gifsicle", MakeGifsicleClip, true, 3, false},
      {"frame editor, ImageMagick restoring", MakeImageMagickClip, true, 5, true},
      {"import, ImageMagick", MakeScreenClip, false, 3, false},
      {"import, gifsicle", MakeGifsicleClip, false, 3, false},
      {"import, ImageMagick restoring", MakeImageMagickClip, false, 5, true},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Integer stored = c.frame;
    TempDir dir;
    const fs::path original = dir / "original.gif", saved = dir / "saved.gif";
    ASSERT_TRUE(c.make(dir, original));
    const std::vector<std::string> before = Coalesced(original, dir);
    auto project = Open(original);
    TGIFSubImage& frame = *project->Image()->Images->FrameAt(stored);
    ASSERT_NE(frame.ControlExtension, nullptr);
    ASSERT_EQ(frame.ControlExtension->QueryDisposal() == 3, c.restores);
    const TRect place = frame.FrameRect();
    ASSERT_GE(place.Width(), 3);
    ASSERT_GE(place.Height(), 3);
    if (c.frameEditor) {
      TFrameEdit edit;
      edit.Open(*frame.RenderedBitmap(), stored, TransparentPixels(frame));
      edit.Snapshot();
      edit.Canvas().Brush()->SetColor(edit.Canvas().Pixels(0, 0));
      edit.Canvas().Pen()->SetColor(0x000000);
      edit.Canvas().Rectangle(0, 0, place.Width() - 1, place.Height() - 1);
      edit.Transparency().Open(edit.Frame(), {});
      edit.SetModified(true);
      edit.Store(project.get());
    } else {
      TBitmap page;
      page.SetPixelFormat(pf24bit);
      page.SetSize(place.Width(), place.Height());
      page.Canvas()->Brush()->SetColor(0x000000);
      page.Canvas()->FillRect(Rect(0, 0, place.Width(), place.Height()));
      const TPixelMask opaque;
      project->StoreFrame(stored, page, &opaque);
    }
    project->Image()->SaveToFile(saved.string());
    const std::vector<std::string> after = Coalesced(saved, dir);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) {
      if (k == size_t(stored)) continue;
      EXPECT_EQ(DifferingPixels(after[k], before[k]), 0) << "frame " << k;
    }
    long inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const size_t at = 4 * (size_t(y) * kWidth + size_t(x));
        if (after[stored].compare(at, 4, before[stored], at, 4) == 0) continue;
        (x >= place.Left && x < place.Right && y >= place.Top && y < place.Bottom ? inside : outside) += 1;
      }
    EXPECT_GT(inside, 0) << "the stored frame shows what was stored";
    EXPECT_EQ(outside, 0) << "the stored frame changed outside its rectangle";
  }
}

// Writes a GIF with giflib: a logical screen and frames placed anywhere on
// or past it, each of one colour of its own table, with a disposal.
struct PlacedFrame {
  int left, top, width, height;
  GifColorType color;
  int disposal;
  // A table and pixels of its own instead of the one colour; none: the colour.
  std::vector<GifColorType> table = {};
  std::vector<GifPixelType> pixels = {};
  int transparent = NO_TRANSPARENT_COLOR;
};

void WritePlacedGif(const fs::path& path, int width, int height, const std::vector<PlacedFrame>& frames) {
  int error = 0;
  GifFileType* file = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(file, nullptr);
  EGifSetGifVersion(file, true);
  GifColorType black[2] = {{0, 0, 0}, {255, 255, 255}};
  ColorMapObject* global = GifMakeMapObject(2, black);
  ASSERT_EQ(EGifPutScreenDesc(file, width, height, 1, 0, global), GIF_OK);
  GifFreeMapObject(global);
  for (const PlacedFrame& frame : frames) {
    GraphicsControlBlock control{frame.disposal, false, 10, frame.transparent};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    ASSERT_EQ(EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, block), GIF_OK);
    std::vector<GifColorType> colors = frame.table;
    if (colors.empty()) colors = {frame.color, {0, 0, 0}};
    ColorMapObject* local = GifMakeMapObject(int(colors.size()), colors.data());
    ASSERT_EQ(EGifPutImageDesc(file, frame.left, frame.top, frame.width, frame.height, false, local), GIF_OK);
    GifFreeMapObject(local);
    std::vector<GifPixelType> pixels = frame.pixels;
    pixels.resize(size_t(frame.width) * size_t(frame.height), 0);
    for (int y = 0; y < frame.height; ++y)
      ASSERT_EQ(EGifPutLine(file, pixels.data() + size_t(y) * size_t(frame.width), frame.width), GIF_OK);
  }
  ASSERT_EQ(EGifCloseFile(file, &error), GIF_OK);
}

// Deleting a frame next to one that reaches past the logical screen (where
// the frame before has to clear more) leaves the screen as it was; every
// frame shows what it showed.
TEST(FrameEdits, DeletingAFrameNextToOnePastTheScreenKeepsTheScreen) {
  if (!fs::exists(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
  struct Case {
    const char* name;
    std::vector<PlacedFrame> frames;
    Integer deleted;
  };
  const Case cases[] = {
      {"far past",
       {{0, 0, 100, 100, {200, 0, 0}, 1},
        {40, 40, 1000, 1000, {0, 200, 0}, 1},
        {0, 0, 100, 100, {0, 0, 200}, 2},
        {10, 10, 20, 20, {200, 200, 0}, 1}},
       2},
      {"a little past",
       {{0, 0, 100, 100, {200, 0, 0}, 2},
        {60, 0, 90, 100, {0, 200, 0}, 1},
        {0, 0, 50, 50, {0, 0, 200}, 1},
        {10, 10, 20, 20, {200, 200, 0}, 1}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path original = dir / "original.gif", saved = dir / "saved.gif";
    WritePlacedGif(original, 100, 100, c.frames);
    const std::vector<std::string> before = Coalesced(original, dir, 100, 100);
    ASSERT_EQ(before.size(), c.frames.size());
    auto project = Open(original);
    project->DeleteFrames({c.deleted});
    EXPECT_EQ(project->Image()->GetWidth(), 100);
    EXPECT_EQ(project->Image()->GetHeight(), 100);
    project->Image()->SaveToFile(saved.string());
    TGIFImage reopened;
    reopened.LoadFromFile(saved.string());
    EXPECT_EQ(reopened.GetWidth(), 100);
    EXPECT_EQ(reopened.GetHeight(), 100);
    const std::vector<std::string> after = Coalesced(saved, dir, 100, 100);
    const std::vector<int> order = Without(int(c.frames.size()), {int(c.deleted)});
    ASSERT_EQ(after.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(DifferingPixels(after[k], before[size_t(order[k])]), 0) << "frame " << k;
  }
}

// A red frame, then a grey one with a table of its own (grey and black),
// given a picture of red and blue stripes: the rewritten frame draws only
// the blue (a table of blue and transparency) and lets the red through.
// The red pixels that follow a blue one must stay transparent: written in
// "their" colour, they would be drawn in the table's nearest, blue.
TEST(FrameEdits, AStoredPictureKeepsTheColoursItLetsThroughFromTheFrameBefore) {
  if (!fs::exists(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
  constexpr int kW = 16, kH = 4;
  TempDir dir;
  const fs::path original = dir / "original.gif", saved = dir / "saved.gif";
  WritePlacedGif(original, kW, kH, {{0, 0, kW, kH, {255, 0, 0}, 1}, {0, 0, kW, kH, {128, 128, 128}, 1}});
  TGIFImage image;
  image.LoadFromFile(original.string());
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) picture.Canvas()->SetPixels(x, y, (x + y) % 2 == 0 ? TColor(0xFF0000) : TColor(0x0000FF));
  const std::string wanted = Rgba(picture);
  ShowFramePictures(image, 1, {&picture});
  EXPECT_EQ(Rgba(*ShownPictures(image, 1, 1).front()), wanted);
  image.SaveToFile(saved.string());
  const std::vector<std::string> after = Coalesced(saved, dir, kW, kH);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(DifferingPixels(after[1], wanted), 0) << "as ImageMagick shows it";
}

// Two frames of 16 x 16 side by side on a screen of 32 x 16, each of 256
// colours of its own, the second leaving the first in place. Without the
// first, the second shows both halves: 512 colours in one table, reduced
// to a picture close to what it showed.
TEST(FrameEdits, AFrameThatNowCarriesMoreColoursThanOneTableStaysClose) {
  if (!fs::exists(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
  const auto half = [](int left) {
    PlacedFrame frame{left, 0, 16, 16, {0, 0, 0}, 1};
    for (int i = 0; i < 256; ++i) {
      const int x = left + i % 16, y = i / 16;
      frame.table.push_back({GifByteType(30 + x * 4), GifByteType(20 + y * 8), GifByteType(60 + (x + y) * 2)});
      frame.pixels.push_back(GifPixelType(i));
    }
    return frame;
  };
  TempDir dir;
  const fs::path original = dir / "original.gif", saved = dir / "saved.gif";
  WritePlacedGif(original, 32, 16, {half(0), half(16)});
  const std::vector<std::string> before = Coalesced(original, dir, 32, 16);
  ASSERT_EQ(before.size(), 2u);
  auto project = Open(original);
  project->DeleteFrames({0});
  project->Image()->SaveToFile(saved.string());
  const std::vector<std::string> after = Coalesced(saved, dir, 32, 16);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_GE(Psnr(after[0], before[1]), 40);
}

// A picture of 256 colours, then patches of 255 colours of their own that
// move over it, their corners transparent and leaving the picture in place
// (as an optimiser writes a clip of many colours), written with giflib.
void WritePatchClip(const fs::path& path) {
  PlacedFrame still{0, 0, 96, 64, {0, 0, 0}, 1};
  for (int i = 0; i < 256; ++i)
    still.table.push_back({GifByteType(30 + (i % 16) * 12), GifByteType(40 + (i / 16) * 10), GifByteType(100)});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) still.pixels.push_back(GifPixelType(x / 6 + (y / 4) * 16));
  std::vector<PlacedFrame> frames{still};
  for (int k = 1; k < 12; ++k) {
    PlacedFrame patch{4 + 6 * k, 8 + 2 * (k % 3), 20, 20, {0, 0, 0}, 1};
    patch.transparent = 255;
    for (int i = 0; i < 255; ++i)
      patch.table.push_back({GifByteType(200 - i / 8), GifByteType(20 * k), GifByteType(100 + i / 4)});
    patch.table.push_back({0, 0, 0});
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int dx = x - 10, dy = y - 10;
        patch.pixels.push_back(dx * dx + dy * dy > 90 ? 255 : GifPixelType(x * 12 + y));
      }
    frames.push_back(patch);
  }
  WritePlacedGif(path, 96, 64, frames);
}

// Moving the last frame of such a clip to the front, or deleting its first:
// the frame that now has to show the whole picture stays close to it, and
// the frames that did not build on the change keep their bytes.
TEST(FrameEdits, FramesWithTablesOfTheirOwnStayCloseAndOnlyTheDependentOneIsRewritten) {
  if (!fs::exists(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
  TempDir dir;
  const fs::path original = dir / "original.gif", resaved = dir / "resaved.gif", saved = dir / "saved.gif";
  WritePatchClip(original);
  const std::vector<std::string> before = Coalesced(original, dir, 96, 64);
  ASSERT_EQ(before.size(), 12u);
  Open(original)->Image()->SaveToFile(resaved.string());
  const std::vector<std::string> ownBytes = FrameBytes(resaved);
  for (const Operation& operation :
       {Move("last to front", 11, 0), Delete("first", [](int) { return std::vector<Integer>{0}; })}) {
    SCOPED_TRACE(operation.name);
    auto project = Open(original);
    ASSERT_GT(project->Image()->Images->FrameAt(5)->LocalTable->UsedEntries(), 0) << "tables of their own";
    operation.apply(*project, 12);
    project->Image()->SaveToFile(saved.string());
    const std::vector<int> order = operation.order(12);
    const std::vector<std::string> after = Coalesced(saved, dir, 96, 64);
    ASSERT_EQ(after.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k)
      EXPECT_GE(Psnr(after[k], before[size_t(order[k])]), 40) << "frame " << k;
    const std::vector<std::string> bytes = FrameBytes(saved);
    for (size_t k = 1; k < order.size(); ++k)
      EXPECT_EQ(WithoutLoop(bytes[k]), WithoutLoop(ownBytes[size_t(order[k])])) << "frame " << k;
    EXPECT_LT(fs::file_size(saved), fs::file_size(resaved) * 3 / 2);
  }
}

}  // namespace
