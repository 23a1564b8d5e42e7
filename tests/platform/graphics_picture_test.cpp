// TGraphic and TPicture: change notification, files, and the registries of
// picture formats by file extension and clipboard format.
#include <gtest/gtest.h>

#include <filesystem>

#include "gdi_support.h"
#include "platform/gdi/Clipboard.h"
#include "platform/graphics/Graphics.h"

namespace {
// A picture class of the tests: its stream is one byte, its value.
class TTestGraphic : public TGraphic {
public:
  // Serves as the width as well, and 0 means empty, so tests that need a picture set another
  // value.
  Byte value = 0;
  bool failSave = false;
  bool GetEmpty() override { return value == 0; }
  Integer GetWidth() override { return value; }
  Integer GetHeight() override { return 1; }
  // Changes the value without calling Changed; a test that wants the notification has to call it
  // itself.
  void SetWidth(Integer v) override { value = Byte(v); }
  void SetHeight(Integer) override {}
  void Draw(TCanvas&, const TRect&) override {}
  void LoadFromStream(TStream& stream) override {
    // Changed follows only a complete read, so a failed load sends no notification.
    if (stream.Read(&value, 1) != 1) throw EInvalidGraphic("empty test picture");
    Changed(this);
  }
  void SaveToStream(TStream& stream) override {
    // The byte is written before the error is raised, so a failed save has already put data into
    // the stream, as a full disk would.
    stream.WriteBuffer(&value, 1);
    if (failSave) throw EWriteError("disk full");
  }
  void Assign(TPersistent* source) override {
    if (auto* g = dynamic_cast<TTestGraphic*>(source)) {
      value = g->value;
      Changed(this);
      return;
    }
    // Sources of other classes go to the base class, which decides whether to refuse them.
    TGraphic::Assign(source);
  }
};

// Returns the message of the Exception that the call raises. The fixed text for "nothing raised"
// matches no expected message, so a missing error fails the comparison.
std::string MessageOf(auto&& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

constexpr Word kTestFormat = 0xC123;
}  // namespace

TEST(TGraphic, ChangesSetModifiedAndNotify) {
  TTestGraphic g;
  int notes = 0;
  g.OnChange = [&](TPersistent* sender) {
    EXPECT_EQ(sender, &g);
    ++notes;
  };
  g.SetTransparent(true);
  // Setting the same value again must stay silent, so one notification is expected for the two
  // calls.
  g.SetTransparent(true);
  EXPECT_EQ(notes, 1);
  EXPECT_TRUE(g.Modified());
  g.SetModified(false);
  EXPECT_FALSE(g.Modified());
  // The count of 2 covers both calls: setting Modified notifies, clearing it just before did not.
  g.SetModified(true);
  EXPECT_EQ(notes, 2);
  std::string reported;
  g.OnProgress = [&](TPersistent*, TProgressStage stage, Byte percent, bool, const TRect&, const std::string& m) {
    reported = m + " " + std::to_string(int(stage)) + " " + std::to_string(percent);
  };
  g.Progress(&g, psRunning, 40, false, TRect{}, "Loading...");
  EXPECT_EQ(reported, "Loading... 1 40");
  TTestGraphic same, other;
  g.value = same.value = 7, other.value = 8;
  EXPECT_TRUE(g.Equals(&same));
  EXPECT_FALSE(g.Equals(&other));
  // Graphics of different classes are never equal here, whatever they hold.
  TBitmap bitmap;
  EXPECT_FALSE(g.Equals(&bitmap));
}

TEST(TGraphic, SaveToFileLeavesTheOldFileWhenSavingFails) {
  const std::string dir = TempFolder("graphic-save");
  const std::string file = dir + "/picture.tst";
  TTestGraphic g;
  g.value = 5;
  g.SaveToFile(file);
  EXPECT_EQ(ReadFile(file), (std::vector<Byte>{5}));
  g.value = 6;
  // The save now writes the 6 and then fails. The file must still hold 5 and be alone in the
  // folder, so the new data may not go straight into the old file and anything written beside it
  // has to be removed.
  g.failSave = true;
  EXPECT_THROW(g.SaveToFile(file), EWriteError);
  EXPECT_EQ(ReadFile(file), (std::vector<Byte>{5})) << "the old file stays";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";
  TTestGraphic loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.value, 5);
  EXPECT_THROW(loaded.LoadFromFile(dir + "/missing.tst"), EFOpenError);
}

TEST(TPicture, FilesPickTheirClassByExtension) {
  const std::string dir = TempFolder("picture-files");
  TTestGraphic g;
  g.value = 9;
  g.SaveToFile(dir + "/a.TsT");
  TBitmap bitmap;
  bitmap.SetSize(3, 2);
  bitmap.SaveToFile(dir + "/b.Bmp");
  // This file exists, so the error expected for it below can only come from its extension.
  g.SaveToFile(dir + "/c.xyz");

  TPicture picture;
  EXPECT_EQ(MessageOf([&] { picture.LoadFromFile(dir + "/a.TsT"); }), "Unknown picture file extension (.tst)");
  // Registered in capitals and without a dot, yet it has to match a.TsT and the lookups of ".tst"
  // and "tst" further down.
  TPicture::RegisterFileFormat("TST", "Test pictures", GraphicClassOf<TTestGraphic>());
  int changes = 0;
  picture.OnChange = [&](TPersistent*) { ++changes; };
  picture.LoadFromFile(dir + "/a.TsT");
  ASSERT_NE(dynamic_cast<TTestGraphic*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 9);
  EXPECT_EQ(changes, 1);
  static_cast<TTestGraphic*>(picture.Graphic())->SetWidth(4);
  // SetWidth of the test class does not notify, so Changed is called by hand to see whether it
  // reaches the picture's OnChange.
  picture.Graphic()->Changed(picture.Graphic());
  EXPECT_EQ(changes, 2) << "the graphic's changes reach the picture";
  picture.LoadFromFile(dir + "/b.Bmp");
  EXPECT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr) << "bitmaps are known from the start";
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(MessageOf([&] { picture.LoadFromFile(dir + "/c.xyz"); }), "Unknown picture file extension (.xyz)");
  EXPECT_EQ(picture.Width(), 3) << "a failed load keeps the picture";
  EXPECT_TRUE(bool(TPicture::FileFormatClass(".tst")));
  // The registry is shared by all pictures, so the class is taken out again; removing the class
  // removes its extension as well.
  TPicture::UnregisterGraphicClass(GraphicClassOf<TTestGraphic>());
  EXPECT_FALSE(bool(TPicture::FileFormatClass("tst")));
  EXPECT_EQ(MessageOf([&] { picture.LoadFromFile(dir + "/a.TsT"); }), "Unknown picture file extension (.tst)");
}

TEST(TPicture, ClipboardFormatsAndCopies) {
  TPicture picture;
  HANDLE data = nullptr;
  // No class is registered for the format yet, so the picture refuses it without needing the null
  // data.
  EXPECT_EQ(MessageOf([&] { picture.LoadFromClipboardFormat(kTestFormat, data, nullptr); }),
            "Unsupported clipboard format");
  TPicture::RegisterClipboardFormat(kTestFormat, GraphicClassOf<TTestGraphic>());
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(kTestFormat));
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_BITMAP));
  // The format now has a class, but TTestGraphic overrides no clipboard method, so the same text
  // comes from what it inherits.
  EXPECT_EQ(MessageOf([&] { picture.LoadFromClipboardFormat(kTestFormat, data, nullptr); }),
            "Unsupported clipboard format")
      << "the class's own refusal";
  TPicture::UnregisterGraphicClass(GraphicClassOf<TTestGraphic>());
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(kTestFormat));

  // Assigning a graphic copies it; a bitmap through the clipboard form too.
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf8bit);
  bitmap.SetSize(2, 2);
  bitmap.Canvas()->SetPixels(1, 1, clRed);
  picture.Assign(&bitmap);
  ASSERT_NE(picture.Bitmap(), &bitmap);
  EXPECT_EQ(picture.Bitmap()->Canvas()->Pixels(1, 1), clRed);
  Word format = 0;
  HPALETTE palette = nullptr;
  // Fills in the format and two handles that belong to the caller. They are deleted only after the
  // second picture has loaded from them, and that picture is still used afterwards.
  picture.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_BITMAP);
  TPicture pasted;
  pasted.LoadFromClipboardFormat(format, data, palette);
  EXPECT_EQ(pasted.Bitmap()->Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(pasted.Bitmap()->PixelFormat(), pf8bit);
  DeleteObject(static_cast<HGDIOBJ>(data));
  DeleteObject(palette);
  TBitmap copy;
  // A bitmap accepts a whole picture as its source and takes over the graphic inside it.
  copy.Assign(&pasted);
  EXPECT_EQ(copy.Width(), 2);
  pasted.Assign(nullptr);
  EXPECT_EQ(pasted.Graphic(), nullptr);
}
