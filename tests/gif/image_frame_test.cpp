// The frame model: placement and the logical screen, pixel access, the
// descriptor's packed byte, the block order of one frame, copying, and
// freeing frames safely.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFStreams.h"
#include "image_support.h"

using gifcheck::Bytes;

namespace {

struct WarningLog {
  std::vector<std::string> messages;
  void Attach(TGIFImage& image) {
    image.OnWarningMessage = [this](TPersistent*, Byte severity, const std::string& message) {
      EXPECT_EQ(severity, gsWarning);
      messages.push_back(message);
    };
  }
};

TGIFSubImage* AddFrame(TGIFImage& image) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* result = frame.get();
  image.Images->Add(std::move(frame));
  return result;
}

template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// A frame of a two-colour image: "GIF89a", a 4 x 2 screen, a global table of
// 2 colours, then the given blocks.
Bytes SmallFile(const Bytes& blocks) {
  static const Byte header[] = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  Bytes file(std::begin(header), std::end(header));
  file.reserve(file.size() + blocks.size());
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

// Image data of code size 2 that spells the pixels as literal codes: a
// clear code, the literals, the end code, each at the width that a decoder
// expects (it grows when the next table slot reaches 2^width).
Bytes Literals(const std::vector<int>& pixels) {
  Bytes packed;
  unsigned accumulator = 0, bits = 0, width = 3, next = 6;
  auto emit = [&](unsigned code) {
    accumulator |= code << bits;
    bits += width;
    while (bits >= 8) {
      packed.push_back(Byte(accumulator));
      accumulator >>= 8;
      bits -= 8;
    }
  };
  emit(4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    emit(unsigned(pixels[i]));
    if (i > 0 && ++next >= (1u << width)) ++width;
  }
  emit(5);
  if (bits > 0) packed.push_back(Byte(accumulator));
  Bytes data = {2, Byte(packed.size())};
  data.insert(data.end(), packed.begin(), packed.end());
  data.push_back(0);
  return data;
}

}  // namespace

TEST(ImageFrame, NewFrameIsEmptyAndRefusesPixelAccess) {
  TGIFImage image;
  TGIFSubImage* frame = AddFrame(image);
  EXPECT_TRUE(frame->IsEmptyFrame());
  EXPECT_EQ(MessageOf<GIFException>([&] { frame->RowAt(0); }), gifmsg::BadPixelCoordinates);
  frame->SetPlacement(0, 0, 5, 0);
  EXPECT_EQ(MessageOf<GIFException>([&] { frame->RequirePixels(); }), gifmsg::EmptyImage);
  frame->SetPlacement(0, 0, 5, 3);
  EXPECT_EQ(MessageOf<GIFException>([&] { frame->PixelAt(5, 0); }), gifmsg::BadPixelCoordinates);
  EXPECT_EQ(MessageOf<GIFException>([&] { frame->PixelAt(-1, 0); }), gifmsg::BadPixelCoordinates);
  EXPECT_EQ(MessageOf<GIFException>([&] { frame->RowAt(3); }), gifmsg::BadPixelCoordinates);
  EXPECT_EQ(frame->PixelAt(4, 2), 0);
}

TEST(ImageFrame, PlacementPartsAndReallocation) {
  TGIFImage image;
  TGIFSubImage* frame = AddFrame(image);
  frame->SetPlacement(1, 2, 3, 4);
  EXPECT_EQ(frame->GetPlacement(ppLeft), 1);
  EXPECT_EQ(frame->GetPlacement(ppTop), 2);
  EXPECT_EQ(frame->GetPlacement(ppWidth), 3);
  EXPECT_EQ(frame->GetPlacement(ppHeight), 4);
  EXPECT_EQ(frame->GetPlacement(0), 0);
  EXPECT_EQ(frame->GetPlacement(5), 0);
  EXPECT_EQ(frame->FrameRect(), (TRect{1, 2, 4, 6}));
  frame->SetPlacementPart(5, 99);
  EXPECT_EQ(frame->FrameRect(), (TRect{1, 2, 4, 6}));

  // Moving keeps the pixels; a new width (old height) gives fresh zeros, as
  // a new height does.
  std::memset(frame->RowAt(0), 7, 12);
  frame->SetPlacementPart(ppLeft, 0);
  EXPECT_EQ(frame->PixelAt(2, 3), 7);
  for (int part : {ppWidth, ppHeight}) {
    std::memset(frame->RowAt(0), 7, size_t(frame->PixelBufferSize));
    frame->SetPlacementPart(part, 5);
    EXPECT_EQ(frame->PixelBufferSize, frame->Width() * frame->Height());
    for (Integer i = 0; i < frame->PixelBufferSize; ++i) ASSERT_EQ(frame->Pixels()[i], 0);
  }
}

TEST(ImageFrame, PlacementGrowsTheScreenWithWarnings) {
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  TGIFSubImage* frame = AddFrame(image);
  frame->SetPlacement(3, 4, 10, 20);
  EXPECT_EQ(image.GetWidth(), 13);
  EXPECT_EQ(image.GetHeight(), 24);
  EXPECT_TRUE(log.messages.empty());
  frame->SetPlacement(5, 4, 10, 20);
  EXPECT_EQ(image.GetWidth(), 15);
  EXPECT_EQ(image.GetHeight(), 24);
  EXPECT_EQ(log.messages, (std::vector<std::string>{gifmsg::WidthTooSmall, gifmsg::ExceedsScreen}));
  log.messages.clear();
  frame->SetPlacement(5, 5, 10, 20);
  EXPECT_EQ(log.messages, (std::vector<std::string>{gifmsg::HeightTooSmall, gifmsg::ExceedsScreen}));
  // The screen never shrinks for a frame.
  frame->SetPlacement(0, 0, 1, 1);
  EXPECT_EQ(image.GetWidth(), 15);
  EXPECT_EQ(image.GetHeight(), 25);
}

// A frame with a local table is written without the interlace bit and with
// rows in plain order; without a local table the interlace and reserved
// bits survive and the rows go out interlaced. giflib checks the data.
TEST(ImageFrame, PackedByteOnWriting) {
  for (bool local : {true, false}) {
    SCOPED_TRACE(local ? "local table" : "global table");
    TGIFImage image;
    image.GlobalColorTable().AppendColor(0x000000);
    image.GlobalColorTable().AppendColor(0xFFFFFF);
    TGIFSubImage* frame = AddFrame(image);
    frame->SetPlacement(0, 0, 3, 5);
    for (Integer y = 0; y < 5; ++y)
      for (Integer x = 0; x < 3; ++x) frame->RowAt(y)[x] = Byte((x + y) % 2);
    if (local) {
      frame->LocalTable->AppendColor(0x0000FF);
      frame->LocalTable->AppendColor(0x00FF00);
      frame->LocalTable->AppendColor(0xFF0000);
    }
    frame->Descriptor.Packed = idInterlaced | idReserved;
    Bytes pixels(frame->Pixels(), frame->Pixels() + 15);

    TMemoryStream out;
    image.SaveToStream(out);
    const Bytes& bytes = out.Bytes();
    size_t descriptor = 13 + 3 * 2;
    ASSERT_EQ(bytes[descriptor], 0x2C);
    Byte packed = bytes[descriptor + 9];
    if (local)
      EXPECT_EQ(packed, 0x81);  // table, 4 entries, no interlace, no reserved bits
    else
      EXPECT_EQ(packed, idInterlaced | idReserved);

    gifcheck::Image decoded;
    std::string error;
    ASSERT_TRUE(gifcheck::DecodeWithGiflib(bytes, decoded, error)) << error;
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.frames[0].interlaced, !local);
    EXPECT_EQ(decoded.frames[0].pixels, pixels);
  }
}

// The code size is the table's bit depth, grown to cover a larger index
// (optimisers give a full table one more, most often the transparent one);
// only a frame without any colour table refuses an index beyond 2^code size.
// giflib reads the code size and the pixels back.
TEST(ImageFrame, CodeSizeCoversEveryIndex) {
  struct Case {
    const char* what;
    int global, local, otherLocal;  // colour counts, 0: no table
    int largest;                    // the largest pixel value
    int codeSize;                   // 0: refused with "Color not in color table"
  };
  const Case cases[] = {
      {"2-colour local table", 0, 2, 0, 1, 2},
      {"16-colour local table", 0, 16, 0, 15, 4},
      {"global table of 100, another frame's of 256", 100, 0, 256, 200, 8},
      {"index 4 of a 4-colour local table", 0, 4, 0, 4, 3},
      {"index 3 of a 3-colour local table", 0, 3, 0, 3, 2},
      {"index 64 of a 64-colour local table", 0, 64, 0, 64, 7},
      {"index 255 of a 2-colour local table", 0, 2, 0, 255, 8},
      {"index 64 of a 64-colour global table", 64, 0, 0, 64, 7},
      {"no table at all, index 0", 0, 0, 0, 0, 2},
      {"no table at all, index 1", 0, 0, 0, 1, 0},
      {"no table of its own, another frame's of 4, index 3", 0, 0, 4, 3, 2},
      {"no table of its own, another frame's of 4, index 4", 0, 0, 4, 4, 0},
  };
  for (const Case& c : cases) {
    for (TCodeKind coder : {ckLZW, ckRunLength}) {
      SCOPED_TRACE(std::string(c.what) + (coder == ckLZW ? ", LZW" : ", run-length"));
      TGIFImage image;
      image.CodeKind = coder;
      for (int i = 0; i < c.global; ++i) image.GlobalColorTable().AppendColor(TColor(i * 0x010203));
      TGIFSubImage* frame = AddFrame(image);
      frame->SetPlacement(0, 0, 7, 3);
      for (int i = 0; i < c.local; ++i) frame->LocalTable->AppendColor(TColor(i * 0x030201));
      for (Integer i = 0; i < frame->PixelBufferSize; ++i) frame->Pixels()[i] = Byte(i * 5 % (c.largest + 1));
      frame->Pixels()[11] = Byte(c.largest);
      const Bytes pixels(frame->Pixels(), frame->Pixels() + frame->PixelBufferSize);
      if (c.otherLocal > 0) {
        TGIFSubImage* other = AddFrame(image);
        other->SetPlacement(0, 0, 1, 1);
        for (int i = 0; i < c.otherLocal; ++i) other->LocalTable->AppendColor(TColor(i));
      }
      TMemoryStream out;
      if (c.codeSize == 0) {
        EXPECT_EQ(MessageOf<GIFException>([&] { image.SaveToStream(out); }), gifmsg::ColorNotInTable);
        continue;
      }
      image.SaveToStream(out);
      std::vector<int> sizes;
      gifcheck::Image decoded;
      std::string error;
      ASSERT_TRUE(gifcheck::CodeSizesWithGiflib(out.Bytes(), sizes, error)) << error;
      ASSERT_TRUE(gifcheck::DecodeWithGiflib(out.Bytes(), decoded, error)) << error;
      ASSERT_FALSE(sizes.empty());
      EXPECT_EQ(sizes[0], c.codeSize);
      // Tables go out as they are, filled up to a power of two.
      EXPECT_EQ(decoded.frames[0].localCount, c.local > 0 ? 1 << BitsForColors(c.local) : 0);
      EXPECT_EQ(decoded.globalCount, c.global > 0 ? 1 << BitsForColors(c.global) : 0);
      EXPECT_EQ(decoded.frames[0].pixels, pixels);
    }
  }
}

TEST(ImageFrame, ExtensionsBeforeTheTrailerMakeAnEmptyFrame) {
  TGIFImage image;
  TGIFSubImage* frame = AddFrame(image);
  TMemoryStream stream{Bytes{0x21, 0xFE, 2, 'h', 'i', 0, 0x21, 0xF9, 4, 0, 5, 0, 0, 0, 0x3B}};
  frame->LoadFromStream(stream);
  EXPECT_TRUE(frame->IsEmptyFrame());
  EXPECT_EQ(frame->ExtensionList->GetCount(), 2);
  EXPECT_EQ(stream.Position(), 14);
  EXPECT_EQ(GetByte(stream), 0x3B);

  // Written again, the frame is its extension blocks alone.
  TMemoryStream out;
  frame->SaveToStream(out);
  EXPECT_EQ(out.Bytes(), (Bytes{0x21, 0xFE, 2, 'h', 'i', 0, 0x21, 0xF9, 4, 0, 5, 0, 0, 0}));
}

TEST(ImageFrame, ZeroSizeDescriptorTakesTheScreenSize) {
  for (int which : {0, 1}) {
    Bytes descriptor = {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0};
    descriptor[5 + 2 * which] = 0;  // width or height 0
    Bytes file = SmallFile(descriptor);
    Bytes data = Literals({1, 0, 1, 1, 0, 0, 1, 0});
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0x3B);
    TGIFImage image;
    WarningLog log;
    log.Attach(image);
    TMemoryStream stream{file};
    image.LoadFromStream(stream);
    ASSERT_EQ(image.Images->GetCount(), 1);
    TGIFSubImage& frame = *image.Images->FrameAt(0);
    EXPECT_EQ(frame.Width(), 4);
    EXPECT_EQ(frame.Height(), 2);
    EXPECT_EQ(log.messages, std::vector<std::string>{gifmsg::ExceedsScreen});
    EXPECT_EQ(Bytes(frame.Pixels(), frame.Pixels() + 8), (Bytes{1, 0, 1, 1, 0, 0, 1, 0}));
  }
}

// Pixels that the image data does not reach keep the transparent index of
// a transparent frame, else 0.
TEST(ImageFrame, PixelsBeyondShortDataKeepTheFillValue) {
  for (bool transparent : {true, false}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    Bytes blocks;
    if (transparent) blocks = {0x21, 0xF9, 4, 0x01, 0, 0, 1, 0};
    Bytes descriptor = {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0};
    Bytes data = Literals({0, 0, 0});
    blocks.insert(blocks.end(), descriptor.begin(), descriptor.end());
    blocks.insert(blocks.end(), data.begin(), data.end());
    blocks.push_back(0x3B);
    TGIFImage image;
    TMemoryStream stream{SmallFile(blocks)};
    image.LoadFromStream(stream);
    ASSERT_EQ(image.Images->GetCount(), 1);
    TGIFSubImage& frame = *image.Images->FrameAt(0);
    Byte fill = transparent ? 1 : 0;
    EXPECT_EQ(Bytes(frame.Pixels(), frame.Pixels() + 8), (Bytes{0, 0, 0, fill, fill, fill, fill, fill}));
  }
}

TEST(ImageFrame, SortedLocalTableLoadsUnsorted) {
  Bytes blocks = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0xA0, 1, 2, 3, 4, 5, 6};
  Bytes data = Literals({1, 0});
  blocks.insert(blocks.end(), data.begin(), data.end());
  blocks.push_back(0x3B);
  TGIFImage image;
  TMemoryStream stream{SmallFile(blocks)};
  image.LoadFromStream(stream);
  ASSERT_EQ(image.Images->GetCount(), 1);
  TGIFSubImage& frame = *image.Images->FrameAt(0);
  EXPECT_FALSE(frame.LocalTable->SortedByUse());
  EXPECT_EQ(frame.RequiredVersion(), fv87a);
  TMemoryStream out;
  image.SaveToStream(out);
  EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().begin() + 6), "GIF87a");
}

// Frames above 2^28 pixels are refused before their pixels are allocated.
TEST(ImageFrame, HugeFrameIsRefused) {
  Bytes blocks = {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  Bytes data = Literals({1});
  blocks.insert(blocks.end(), data.begin(), data.end());
  blocks.push_back(0x3B);
  TGIFImage image;
  TMemoryStream stream{SmallFile(blocks)};
  EXPECT_EQ(MessageOf<GIFException>([&] { image.LoadFromStream(stream); }).rfind(gifmsg::ImageTooLarge, 0),
            0u);
  EXPECT_EQ(image.Images->GetCount(), 0);
}

TEST(ImageFrame, CopyOfAFrame) {
  TGIFImage image;
  TGIFSubImage* source = AddFrame(image);
  source->SetPlacement(2, 1, 2, 2);
  source->LocalTable->AppendColor(0x112233);
  source->LocalTable->AppendColor(0x445566);
  source->RowAt(1)[1] = 1;
  auto* control = new TGIFGraphicControlExtension(source);
  source->ExtensionList->Add(std::unique_ptr<TGIFExtension>(control));
  control->StoreTransparentFlag(true);
  control->StoreTransparentIndex(1);
  control->StoreDelay(40);

  TGIFSubImage* copy = AddFrame(image);
  copy->Assign(source);
  EXPECT_EQ(copy->FrameRect(), source->FrameRect());
  EXPECT_EQ(Bytes(copy->Pixels(), copy->Pixels() + 4), (Bytes{0, 0, 0, 1}));
  EXPECT_EQ(copy->LocalTable->UsedEntries(), 2);
  EXPECT_EQ(copy->LocalTable->GetEntry(1), 0x445566);
  ASSERT_EQ(copy->ExtensionList->GetCount(), 1);
  ASSERT_NE(copy->ControlExtension, nullptr);
  EXPECT_NE(copy->ControlExtension, control);
  EXPECT_EQ(copy->ControlExtension->QueryDelay(), 40);
  EXPECT_TRUE(copy->TransparencyOn);

  // Copying an empty frame leaves the target empty; a frame copied onto
  // itself stays as it is.
  TGIFSubImage* empty = AddFrame(image);
  copy->Assign(empty);
  EXPECT_TRUE(copy->IsEmptyFrame());
  EXPECT_EQ(copy->ExtensionList->GetCount(), 0);
  source->Assign(source);
  EXPECT_EQ(source->PixelAt(1, 1), 1);
}

// Freeing a frame that reaches beyond the logical screen reports warnings
// (and grows the screen); a handler that raises must not end the program,
// neither when the frame is freed alone nor with its image.
TEST(ImageFrame, FreeingFramesWithARaisingWarningHandler) {
  Bytes blocks;
  for (int i = 0; i < 2; ++i) {
    Bytes descriptor = {0x2C, Byte(3 * i), 0, 0, 0, 4, 0, 2, 0, 0};
    Bytes data = Literals({1, 0, 1, 1, 0, 0, 1, 0});
    blocks.insert(blocks.end(), descriptor.begin(), descriptor.end());
    blocks.insert(blocks.end(), data.begin(), data.end());
  }
  blocks.push_back(0x3B);
  for (bool alone : {true, false}) {
    auto image = std::make_unique<TGIFImage>();
    TMemoryStream stream{SmallFile(blocks)};
    image->LoadFromStream(stream);
    ASSERT_EQ(image->Images->GetCount(), 2);
    int warnings = 0;
    image->OnWarningMessage = [&warnings](TPersistent*, Byte, const std::string& message) {
      ++warnings;
      throw GIFException(message);
    };
    if (alone) {
      image->Images->Delete(1);
      EXPECT_EQ(image->Images->GetCount(), 1);
      EXPECT_GE(warnings, 1);
    }
    image.reset();
  }
}
