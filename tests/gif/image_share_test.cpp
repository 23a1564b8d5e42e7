// A copy of an image shares its frames' pixels and its colour tables with
// the original until one of the two writes, and copies the extensions as
// writing and reading them back would: every way of writing, on either
// side, leaves the other side as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "platform/classes/WorkerPool.h"

namespace {

using Bytes = std::vector<Byte>;

TGIFSubImage* AddFrame(TGIFImage& image, Integer width, Integer height) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* raw = frame.get();
  image.Images->Add(std::move(frame));
  raw->SetPlacement(0, 0, Word(width), Word(height));
  return raw;
}

template <class T>
T* AddExtension(TGIFSubImage* frame) {
  auto extension = std::make_unique<T>(frame);
  T* raw = extension.get();
  frame->ExtensionList->Add(std::move(extension));
  return raw;
}

// Three frames over a 16-colour global table: frame 0 carries a looping
// extension and a comment; frame 1 repeats most of frame 0, is transparent
// (index 15) and carries an application's data; frame 2 has a transparent
// border, a local table, a plain text and a comment of two lines.
void MakeImage(TGIFImage& image) {
  for (int i = 0; i < 16; ++i) image.GlobalColorTable().AppendColor(TColor(0x111111 * (i % 15) + i));
  TGIFSubImage* first = AddFrame(image, 12, 8);
  for (Integer i = 0; i < first->PixelBufferSize; ++i) first->Pixels()[i] = Byte((i * 7) % 13);
  AddExtension<TGIFAppExtNSLoop>(first)->LoopCount = 3;
  AddExtension<TGIFCommentExtension>(first)->CommentLines.Add("first");
  TGIFSubImage* second = AddFrame(image, 12, 8);
  for (Integer i = 0; i < second->PixelBufferSize; ++i) second->Pixels()[i] = i % 5 == 0 ? 3 : first->Pixels()[i];
  TGIFGraphicControlExtension* c = AddExtension<TGIFGraphicControlExtension>(second);
  c->StoreTransparentFlag(true);
  c->StoreTransparentIndex(15);
  c->StoreDisposal(1);
  c->StoreDelay(7);
  auto* data = AddExtension<TGIFUnknownAppExtension>(second);
  std::memcpy(data->AppIdentifier.data(), "PELISKOX", 8);
  std::memcpy(data->AppAuthCode.data(), "1.0", 3);
  for (Byte n : {Byte(4), Byte(200)}) {
    auto block = std::make_unique<TGIFBlock>(n);
    for (Byte k = 0; k < n; ++k) block->Bytes()[k] = Byte(k * 3 + n);
    data->RawBlocks.Add(std::move(block));
  }
  TGIFSubImage* third = AddFrame(image, 10, 6);
  for (int i = 0; i < 6; ++i) third->LocalTable->AppendColor(TColor(0x203040 * i));
  TGIFGraphicControlExtension* t = AddExtension<TGIFGraphicControlExtension>(third);
  t->StoreTransparentFlag(true);
  t->StoreTransparentIndex(5);
  for (Integer y = 0; y < 6; ++y)
    for (Integer x = 0; x < 10; ++x)
      third->RowAt(y)[x] = (x < 2 || y < 1 || y > 4) ? 5 : Byte((x + y) % 5);
  auto* text = AddExtension<TGIFTextExtension>(third);
  text->TextLines.Add("plain");
  text->TextGridWidth = 40;
  text->TextForeground = 2;
  auto* comment = AddExtension<TGIFCommentExtension>(third);
  comment->CommentLines.Add("two");
  comment->CommentLines.Add("lines");
}

Bytes Saved(TGIFItem& item) {
  TMemoryStream stream;
  item.SaveToStream(stream);
  return stream.Bytes();
}

void AddTable(Bytes& into, const TGIFColorMap& table) {
  into.push_back(Byte(table.UsedEntries()));
  into.push_back(table.SortedByUse() ? 1 : 0);
  if (table.UsedEntries() > 0)
    into.insert(into.end(), table.RGBEntries(), table.RGBEntries() + 3 * table.UsedEntries());
}

void AddText(Bytes& into, const std::string& text) { into.insert(into.end(), text.begin(), text.end()); }

void AddLines(Bytes& into, const TStrings& lines) {
  into.push_back(Byte(lines.Count()));
  for (const std::string& line : lines) {
    AddText(into, line);
    into.push_back('|');
  }
}

// What a frame's extensions are: each one's class, bytes and the fields that
// writing does not show, which of them is the frame's control extension, and
// the transparency mirror.
Bytes ExtensionsOf(TGIFSubImage& frame) {
  Bytes bytes = {Byte(frame.TransparencyOn ? 1 : 0), Byte(0xFF)};
  for (Integer i = 0; i < frame.ExtensionList->GetCount(); ++i) {
    TGIFExtension* extension = frame.ExtensionList->GetExtension(i);
    if (extension == frame.ControlExtension) bytes[1] = Byte(i);
    AddText(bytes, typeid(*extension).name());
    const Bytes saved = Saved(*extension);
    bytes.insert(bytes.end(), saved.begin(), saved.end());
    if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
      bytes.push_back(control->BlockSize);
      bytes.push_back(control->BlockTerminator);
    } else if (auto* comment = dynamic_cast<TGIFCommentExtension*>(extension)) {
      AddLines(bytes, comment->CommentLines);
    } else if (auto* text = dynamic_cast<TGIFTextExtension*>(extension)) {
      AddLines(bytes, text->TextLines);
    }
  }
  return bytes;
}

// Everything that a copy holds: the screen and global table, and each
// frame's place, packed byte, local table, extensions and pixels.
std::vector<Bytes> ModelOf(TGIFImage& image) {
  Bytes header = {Byte(image.GetWidth()), Byte(image.GetHeight())};
  AddTable(header, image.GlobalColorTable());
  std::vector<Bytes> result = {header};
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage* frame = image.Images->FrameAt(i);
    Bytes bytes = {Byte(frame->Left()), Byte(frame->Top()), Byte(frame->Width()), Byte(frame->Height()),
                   frame->Descriptor.Packed};
    AddTable(bytes, *frame->LocalTable);
    const Bytes extensions = ExtensionsOf(*frame);
    bytes.insert(bytes.end(), extensions.begin(), extensions.end());
    if (frame->ReadPixels() != nullptr)
      bytes.insert(bytes.end(), frame->ReadPixels(), frame->ReadPixels() + frame->PixelBufferSize);
    result.push_back(bytes);
  }
  return result;
}

template <class T>
T* Extension(TGIFImage& image, Integer frame, Integer index) {
  return dynamic_cast<T*>(image.Images->FrameAt(frame)->ExtensionList->GetExtension(index));
}

TGIFGraphicControlExtension* Control(TGIFImage& image, Integer frame) {
  return image.Images->FrameAt(frame)->ControlExtension;
}

struct Write {
  const char* name;
  std::function<void(TGIFImage&)> act;
};

const std::vector<Write>& Writes() {
  static const std::vector<Write> writes = {
      {"writes through Pixels", [](TGIFImage& image) { image.Images->FrameAt(0)->Pixels()[5] ^= 1; }},
      {"writes a row through RowAt", [](TGIFImage& image) { image.Images->FrameAt(1)->RowAt(2)[3] = 9; }},
      {"blanks what did not change",
       [](TGIFImage& image) { image.Images->FrameAt(1)->BlankUnchanged(image.Images->FrameAt(0)); }},
      {"crops a transparent border", [](TGIFImage& image) { image.Images->FrameAt(2)->TrimTransparentBorder(); }},
      {"merges the colour tables", [](TGIFImage& image) { image.MergeColorTables(); }},
      {"is streamlined", [](TGIFImage& image) { image.Streamline(0x1F, rdTrueColor, dtNearest, 8); }},
      {"takes transparency from a mask",
       [](TGIFImage& image) {
         // White (transparent) in the top left corner, black elsewhere.
         TBitmap mask;
         mask.SetSize(12, 8);
         mask.SetPixelFormat(pf24bit);
         for (Integer y = 3; y < 8; ++y) std::memset(mask.ScanLine(y), 0, 36);
         for (Integer y = 0; y < 3; ++y) std::memset(static_cast<Byte*>(mask.ScanLine(y)) + 12, 0, 24);
         image.Images->FrameAt(2)->TransparencyFromMask(mask);
       }},
      {"imports a bitmap",
       [](TGIFImage& image) {
         TBitmap bitmap;
         bitmap.SetWidth(5);
         bitmap.SetHeight(4);
         image.Images->FrameAt(0)->ReplaceBitmap(&bitmap);
       }},
      {"takes a new size", [](TGIFImage& image) { image.Images->FrameAt(1)->SetPlacement(0, 0, 11, 8); }},
      {"is reset", [](TGIFImage& image) { image.Images->FrameAt(2)->Reset(); }},
      {"sets a local colour", [](TGIFImage& image) { image.Images->FrameAt(2)->LocalTable->SetEntry(1, 0x123456); }},
      {"appends a local colour",
       [](TGIFImage& image) { image.Images->FrameAt(2)->LocalTable->AppendColor(0xABCDEF); }},
      {"removes a local colour", [](TGIFImage& image) { image.Images->FrameAt(2)->LocalTable->RemoveAt(0); }},
      {"sorts a local table by use", [](TGIFImage& image) { image.Images->FrameAt(2)->LocalTable->SortByUse(); }},
      {"loads a local table",
       [](TGIFImage& image) {
         TRGBTable table{};
         table[0] = {9, 8, 7};
         image.Images->FrameAt(2)->LocalTable->LoadRGBTable(table, 2);
       }},
      {"sets a global colour", [](TGIFImage& image) { image.GlobalColorTable().SetEntry(2, 0x654321); }},
      {"appends a global colour", [](TGIFImage& image) { image.GlobalColorTable().AppendColor(0x010203); }},
      {"sorts the global table by use", [](TGIFImage& image) { image.GlobalColorTable().SortByUse(); }},
      {"clears a transparency flag", [](TGIFImage& image) { Control(image, 1)->StoreTransparentFlag(false); }},
      {"sets a transparent index", [](TGIFImage& image) { Control(image, 1)->StoreTransparentIndex(4); }},
      {"sets a delay", [](TGIFImage& image) { Control(image, 1)->StoreDelay(250); }},
      {"sets user input", [](TGIFImage& image) { Control(image, 2)->StoreUserInput(true); }},
      {"sets a disposal", [](TGIFImage& image) { Control(image, 2)->StoreDisposal(3); }},
      {"edits a comment",
       [](TGIFImage& image) { Extension<TGIFCommentExtension>(image, 2, 2)->CommentLines[1] = "changed"; }},
      {"edits a plain text",
       [](TGIFImage& image) {
         auto* text = Extension<TGIFTextExtension>(image, 2, 1);
         text->TextLines.Add("more");
         text->TextCellHeight = 9;
       }},
      {"changes the loop count",
       [](TGIFImage& image) {
         auto* loop = Extension<TGIFAppExtNSLoop>(image, 0, 0);
         loop->LoopCount = 0;
         loop->BufferBytes = 4096;
       }},
      {"edits an application's data",
       [](TGIFImage& image) {
         auto* data = Extension<TGIFUnknownAppExtension>(image, 1, 1);
         data->RawBlocks[1]->Bytes()[7] ^= 0x40;
         data->AppAuthCode[2] = '1';
       }},
      {"deletes the control extension", [](TGIFImage& image) { image.Images->FrameAt(1)->ExtensionList->Delete(0); }},
      {"clears the extensions", [](TGIFImage& image) { image.Images->FrameAt(2)->ExtensionList->Clear(); }},
      {"adds a comment",
       [](TGIFImage& image) {
         AddExtension<TGIFCommentExtension>(image.Images->FrameAt(1))->CommentLines.Add("new");
       }},
  };

  return writes;
}

}  // namespace

TEST(ImageShare, ACopySharesEveryFramesPixels) {
  TGIFImage original, copy;
  MakeImage(original);
  copy.Assign(&original);
  ASSERT_EQ(copy.Images->GetCount(), 3);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.Images->FrameAt(i)->ReadPixels(), original.Images->FrameAt(i)->ReadPixels()) << i;
    // Reading does not part them.
    EXPECT_EQ(copy.Images->FrameAt(i)->PixelAt(1, 1), original.Images->FrameAt(i)->PixelAt(1, 1));
    copy.Images->FrameAt(i)->ReadRow(2);
    EXPECT_EQ(copy.Images->FrameAt(i)->ReadPixels(), original.Images->FrameAt(i)->ReadPixels()) << i;
  }
  // Saving and rendering the copy read only.
  TMemoryStream stream;
  copy.SaveToStream(stream);
  copy.Images->FrameAt(0)->RenderedBitmap();
  EXPECT_EQ(copy.Images->FrameAt(0)->ReadPixels(), original.Images->FrameAt(0)->ReadPixels());
  // The first write parts that frame only.
  copy.Images->FrameAt(1)->Pixels()[0] = 7;
  EXPECT_NE(copy.Images->FrameAt(1)->ReadPixels(), original.Images->FrameAt(1)->ReadPixels());
  EXPECT_EQ(copy.Images->FrameAt(0)->ReadPixels(), original.Images->FrameAt(0)->ReadPixels());
  EXPECT_EQ(copy.Images->FrameAt(2)->ReadPixels(), original.Images->FrameAt(2)->ReadPixels());
  EXPECT_EQ(original.Images->FrameAt(1)->PixelAt(0, 0), 3);
  EXPECT_EQ(copy.Images->FrameAt(1)->PixelAt(0, 0), 7);
}

// Large frames keep their pixels apart from their reference count and at a
// page boundary: parting, writing and freeing either side keeps every pixel.
TEST(ImageShare, LargeFramesPartWithEveryPixel) {
  TGIFImage original;
  for (int i = 0; i < 16; ++i) original.GlobalColorTable().AppendColor(TColor(0x111111 * (i % 15) + i));
  TGIFSubImage* frame = AddFrame(original, 401, 203);
  ASSERT_GE(frame->PixelBufferSize, 65536);
  for (Integer i = 0; i < frame->PixelBufferSize; ++i) frame->Pixels()[i] = Byte((i * 7 + i / 401) % 16);
  const Bytes before(frame->ReadPixels(), frame->ReadPixels() + frame->PixelBufferSize);
  auto copy = std::make_unique<TGIFImage>();
  copy->Assign(&original);
  TGIFSubImage* copied = copy->Images->FrameAt(0);
  copied->Pixels()[frame->PixelBufferSize - 1] ^= 1;
  EXPECT_NE(copied->ReadPixels(), frame->ReadPixels());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copied->ReadPixels()) % 4096, 0u);
  Bytes expected = before;
  expected.back() ^= 1;
  EXPECT_EQ(Bytes(copied->ReadPixels(), copied->ReadPixels() + copied->PixelBufferSize), expected);
  // A copy of the copy stays whole when the original and the copy are freed.
  TGIFImage second;
  second.Assign(copy.get());
  original.Reset();
  copy.reset();
  EXPECT_EQ(Bytes(second.Images->FrameAt(0)->ReadPixels(),
                  second.Images->FrameAt(0)->ReadPixels() + second.Images->FrameAt(0)->PixelBufferSize),
            expected);
}

TEST(ImageShare, ACopySharesTheColourTables) {
  TGIFImage original, copy;
  MakeImage(original);
  copy.Assign(&original);
  TGIFColorMap& local = *copy.Images->FrameAt(2)->LocalTable;
  TGIFColorMap& originalLocal = *original.Images->FrameAt(2)->LocalTable;
  EXPECT_EQ(copy.GlobalColorTable().RGBEntries(), original.GlobalColorTable().RGBEntries());
  EXPECT_EQ(local.RGBEntries(), originalLocal.RGBEntries());
  local.SetEntry(0, 0x0A0B0C);
  EXPECT_NE(local.RGBEntries(), originalLocal.RGBEntries());
  EXPECT_EQ(local.GetEntry(0), TColor(0x0A0B0C));
  EXPECT_EQ(originalLocal.GetEntry(0), TColor(0));
  EXPECT_EQ(copy.GlobalColorTable().RGBEntries(), original.GlobalColorTable().RGBEntries());
}

// Each write, on the copy and on the original: the writer ends as an image
// of its own would after the same write, and the other is untouched.
TEST(ImageShare, EveryWriteOnEitherSideLeavesTheOtherAsItWas) {
  for (const Write& write : Writes()) {
    for (bool onCopy : {true, false}) {
      SCOPED_TRACE(std::string(onCopy ? "the copy " : "the original ") + write.name);
      TGIFImage original, copy, alone;
      MakeImage(original);
      MakeImage(alone);
      copy.Assign(&original);
      TGIFImage& writer = onCopy ? copy : original;
      TGIFImage& other = onCopy ? original : copy;
      const std::vector<Bytes> before = ModelOf(other);
      ASSERT_EQ(ModelOf(writer), before);
      write.act(writer);
      write.act(alone);
      EXPECT_EQ(ModelOf(other), before);
      EXPECT_EQ(ModelOf(writer), ModelOf(alone));
      EXPECT_NE(ModelOf(alone), before) << "the write changes nothing";
    }
  }
}

// Loading into a copy, or freeing one side, leaves the other side whole.
TEST(ImageShare, LoadingOrFreeingOneSide) {
  TGIFImage original;
  MakeImage(original);
  TMemoryStream saved;
  original.SaveToStream(saved);
  // Writing repacks the descriptors; the model is taken as written.
  const std::vector<Bytes> before = ModelOf(original);
  {
    TGIFImage copy;
    copy.Assign(&original);
    saved.SetPosition(0);
    copy.LoadFromStream(saved);
    copy.Images->FrameAt(0)->Pixels()[0] = 12;
    TGIFImage second;
    second.Assign(&copy);
  }
  EXPECT_EQ(ModelOf(original), before);
  auto copy = std::make_unique<TGIFImage>();
  copy->Assign(&original);
  original.Reset();
  EXPECT_EQ(ModelOf(*copy), before);
}

// A copy's extensions are what writing the original's and reading them back
// makes of them, also where that is not the same: other classes, lines cut
// into pieces, and data that ends early and takes the rest with it.
TEST(ImageShare, ExtensionsCopyAsTheyReadBack) {
  const auto block = [](TGIFUnknownAppExtension* data, const std::string& bytes) {
    auto b = std::make_unique<TGIFBlock>(Byte(bytes.size()));
    if (!bytes.empty()) std::memcpy(b->Bytes(), bytes.data(), bytes.size());
    data->RawBlocks.Add(std::move(b));
  };
  const auto application = [&](TGIFSubImage* frame, const char* identifier,
                               std::initializer_list<std::string> blocks) {
    auto* data = AddExtension<TGIFUnknownAppExtension>(frame);
    std::memcpy(data->AppIdentifier.data(), identifier, 8);
    std::memcpy(data->AppAuthCode.data(), identifier + 8, 3);
    for (const std::string& bytes : blocks) block(data, bytes);
  };
  struct Case {
    const char* name;
    std::function<void(TGIFSubImage*)> add;
  };
  const std::vector<Case> cases = {
      {"two control extensions, the second transparent, odd size and terminator",
       [](TGIFSubImage* frame) {
         auto* first = AddExtension<TGIFGraphicControlExtension>(frame);
         first->BlockSize = 7;
         first->BlockTerminator = 3;
         first->StoreDelay(9);
         first->StoreDisposal(2);
         auto* second = AddExtension<TGIFGraphicControlExtension>(frame);
         second->StoreTransparentFlag(true);
         second->StoreTransparentIndex(2);
         second->StoreUserInput(true);
       }},
      {"looping extensions of both names",
       [](TGIFSubImage* frame) {
         auto* loop = AddExtension<TGIFAppExtNSLoop>(frame);
         loop->LoopCount = 5;
         loop->BufferBytes = 4096;
         auto* other = AddExtension<TGIFAppExtNSLoop>(frame);
         std::memcpy(other->AppIdentifier.data(), "ANIMEXTS1.0", 8);
         std::memcpy(other->AppAuthCode.data(), "1.0", 3);
       }},
      {"a looping extension renamed",
       [](TGIFSubImage* frame) {
         auto* loop = AddExtension<TGIFAppExtNSLoop>(frame);
         std::memcpy(loop->AppIdentifier.data(), "OTHERAPP", 8);
         loop->LoopCount = 2;
       }},
      {"application data named as looping",
       [&](TGIFSubImage* frame) { application(frame, "NETSCAPE2.0", {std::string("\x01\x07\x00", 3)}); }},
      {"application data whose first block has eleven bytes",
       [&](TGIFSubImage* frame) { application(frame, "PELISKOX1.0", {"NETSCAPE2.0", "tail"}); }},
      {"application data with an empty block, then a comment",
       [&](TGIFSubImage* frame) {
         application(frame, "PELISKOX1.0", {"abc", "", "de"});
         AddExtension<TGIFCommentExtension>(frame)->CommentLines.Add("after");
       }},
      {"application data of ten and of many bytes",
       [&](TGIFSubImage* frame) { application(frame, "PELISKOX1.0", {"0123456789", std::string(255, 'x')}); }},
      {"comment lines that are long, empty or hold a zero",
       [](TGIFSubImage* frame) {
         auto* comment = AddExtension<TGIFCommentExtension>(frame);
         comment->CommentLines.Add(std::string(300, 'a'));
         comment->CommentLines.Add("");
         comment->CommentLines.Add(std::string("ab\0cd", 5));
         AddExtension<TGIFCommentExtension>(frame)->CommentLines.Add("plain");
       }},
      {"plain text before a transparent control extension",
       [](TGIFSubImage* frame) {
         auto* text = AddExtension<TGIFTextExtension>(frame);
         text->TextBlockSize = 9;
         text->TextGridLeft = 300;
         text->TextGridHeight = 12;
         text->TextCellWidth = 8;
         text->TextBackground = 3;
         text->TextLines.Add("hello");
         text->TextLines.Add(std::string(256, 'z'));
         AddExtension<TGIFGraphicControlExtension>(frame)->StoreTransparentFlag(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings, expectedWarnings;
    TGIFImage original, copy, expected;
    for (int i = 0; i < 4; ++i) original.GlobalColorTable().AppendColor(TColor(0x404040 * i));
    TGIFSubImage* frame = AddFrame(original, 2, 2);
    c.add(frame);
    // The way copies went before: the extensions written and read back.
    TGIFSubImage* read = AddFrame(expected, 2, 2);
    expected.OnWarningMessage = [&](TPersistent*, Byte, const std::string& m) { expectedWarnings.push_back(m); };
    read->TransparencyOn = frame->TransparencyOn;
    TMemoryStream stream;
    frame->ExtensionList->SaveToStream(stream);
    stream.SetPosition(0);
    read->ExtensionList->LoadFromStream(stream, read);
    original.OnWarningMessage = [&](TPersistent*, Byte, const std::string& m) { warnings.push_back(m); };
    copy.Assign(&original);
    EXPECT_EQ(ExtensionsOf(*copy.Images->FrameAt(0)), ExtensionsOf(*read));
    EXPECT_EQ(warnings, expectedWarnings);
    EXPECT_EQ(copy.Images->FrameAt(0)->ExtensionList->GetExtension(0)->OwnerFrame(), copy.Images->FrameAt(0));
  }
}

// Frames read from a file, on one thread or side by side, each own their
// pixels and the image data they were read from, however the reading laid
// them out in memory (small frames and large ones are packed with their
// siblings, those between are not): freeing, writing or replacing one
// frame's leaves its siblings and every copy as they were, also after the
// image that read them is gone, and a copy still writes what was read.
TEST(ImageShare, FramesReadFromAFileOwnTheirPixelsApart) {
  struct Size {
    Integer width, height;
  };
  for (const Size size : {Size{300, 300}, Size{32, 32}, Size{150, 150}}) {
    const Integer kFrames = 6, kWidth = size.width, kHeight = size.height;
    SCOPED_TRACE(std::to_string(kWidth) + " x " + std::to_string(kHeight));
    TGIFImage made;
    for (int i = 0; i < 16; ++i) made.GlobalColorTable().AppendColor(TColor(0x111111 * (i % 15) + i));
    std::vector<Bytes> pixels;
    for (Integer f = 0; f < kFrames; ++f) {
      TGIFSubImage* frame = AddFrame(made, kWidth, kHeight);
      for (Integer i = 0; i < frame->PixelBufferSize; ++i) frame->Pixels()[i] = Byte((i / (f + 1) + i / kWidth) % 16);
      pixels.emplace_back(frame->ReadPixels(), frame->ReadPixels() + frame->PixelBufferSize);
    }
    TMemoryStream saved;
    made.SaveToStream(saved);
    const auto pixelsOf = [](TGIFSubImage* frame) {
      return Bytes(frame->ReadPixels(), frame->ReadPixels() + frame->PixelBufferSize);
    };
    for (Integer workers : {0, 2}) {
      SCOPED_TRACE("workers " + std::to_string(workers));
      TWorkerPool pool(workers);
      TWorkerPool::TSharedPool scope(pool);
      auto read = std::make_unique<TGIFImage>();
      saved.SetPosition(0);
      read->LoadFromStream(saved);
      ASSERT_EQ(read->Images->GetCount(), kFrames);
      TGIFImage copy;
      copy.Assign(read.get());
      // Frame 1 goes, frame 0 is written, frame 2 gets pixels of a new size,
      // and frame 3 is copied into an image of its own.
      read->Images->Delete(1);
      read->Images->FrameAt(0)->Pixels()[5] = 15;
      read->Images->FrameAt(1)->SetPlacement(0, 0, 10, 10);
      TGIFImage single;
      single.Images->Add(std::make_unique<TGIFSubImage>(&single, *read->Images->FrameAt(2)));
      EXPECT_EQ(pixelsOf(read->Images->FrameAt(2)), pixels[3]);
      EXPECT_EQ(pixelsOf(read->Images->FrameAt(3)), pixels[4]);
      EXPECT_EQ(pixelsOf(read->Images->FrameAt(4)), pixels[5]);
      Bytes written = pixels[0];
      written[5] = 15;
      EXPECT_EQ(pixelsOf(read->Images->FrameAt(0)), written);
      read.reset();
      for (Integer f = 0; f < kFrames; ++f) EXPECT_EQ(pixelsOf(copy.Images->FrameAt(f)), pixels[size_t(f)]) << f;
      EXPECT_EQ(pixelsOf(single.Images->FrameAt(0)), pixels[3]);
      TMemoryStream again;
      copy.SaveToStream(again);
      EXPECT_EQ(again.Bytes(), saved.Bytes());
      // Writing the copy's frames parts them from each other and the single one.
      copy.Images->FrameAt(3)->Pixels()[0] ^= 1;
      copy.Images->FrameAt(4)->Pixels()[kWidth * kHeight - 1] ^= 1;
      EXPECT_EQ(pixelsOf(single.Images->FrameAt(0)), pixels[3]);
      EXPECT_EQ(pixelsOf(copy.Images->FrameAt(5)), pixels[5]);
      EXPECT_NE(pixelsOf(copy.Images->FrameAt(4)), pixels[4]);
    }
  }
}
