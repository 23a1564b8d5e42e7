/*
 * Feeds small metafiles, built in memory, to ReadMetafile and checks what it returns: the kind,
 * the picture size in pixels and in hundredths of a millimetre, and the list of records. The
 * damaged files start as valid ones from the builders and are then shortened or patched at a fixed
 * byte offset, so they depend on the exact layout the builders write. A refusal has to arrive as
 * EInvalidGraphic, and its text is checked as well as its type.
 */
#include <gtest/gtest.h>

#include "platform/graphics/MetafileReader.h"
#include "platform/metafile_support.h"

namespace {

// Works on its own copy, so one valid file can serve several cases. The size has to be below the
// file's length, since resize would otherwise append zero bytes instead of cutting.
std::vector<Byte> Cut(std::vector<Byte> b, size_t size) {
  b.resize(size);
  return b;
}

// Overwrites four bytes in little-endian order and leaves the length alone: 1000 (0x3E8) becomes
// E8 03 00 00. There is no bounds check, so at + 4 must not exceed the file's size.
std::vector<Byte> Patch32(std::vector<Byte> b, size_t at, Cardinal v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = Byte(v >> (8 * i));
  return b;
}

}  // namespace

TEST(MetafileReader, PictureSizeFromPlaceableHeaderWindowOrFrame) {
  struct Case {
    const char* name;
    std::vector<Byte> file;
    TMetafileKind kind;
    Integer width, height, mmWidth, mmHeight;
  };
  // Pixels are counted at 96 per inch and millimetres in hundredths, 2540 per inch. A box of 1440
  // x 720 units at 1440 per inch is 1 x 0.5 inch, hence 96 x 48 and 2540 x 1270. With 300 units at
  // 96 per inch the result is 7937.5, which is rounded up to 7938. The plain file has no units per
  // inch, and its 200 window units count as 200 pixels.
  const Case cases[] = {
      {"placeable, 1440 per inch", TWmfBuilder().Placeable(0, 0, 1440, 720, 1440).Bytes(),
       TMetafileKind::Wmf, 96, 48, 2540, 1270},
      {"placeable, offset box", TWmfBuilder().Placeable(100, 200, 400, 500, 96).Bytes(),
       TMetafileKind::Wmf, 300, 300, 7938, 7938},
      {"placeable, box given right to left", TWmfBuilder().Placeable(400, 500, 100, 200, 96).Bytes(),
       TMetafileKind::Wmf, 300, 300, 7938, 7938},
      {"plain, from the window records", TWmfBuilder().Window(10, 10, 200, 100).Bytes(),
       TMetafileKind::Wmf, 200, 100, 5292, 2646},
      {"enhanced, from the frame", TEmfBuilder(2540, 1270).Bytes(), TMetafileKind::Emf, 96, 48, 2540, 1270},
  };
  for (const Case& c : cases) {
    const TMetafileContent m = ReadMetafile(c.file);
    EXPECT_EQ(m.Kind, c.kind) << c.name;
    EXPECT_EQ(m.Width, c.width) << c.name;
    EXPECT_EQ(m.Height, c.height) << c.name;
    EXPECT_EQ(m.MMWidth, c.mmWidth) << c.name;
    EXPECT_EQ(m.MMHeight, c.mmHeight) << c.name;
  }
}

TEST(MetafileReader, RecordsEndAtTheEndRecordOrTheFilesEnd) {
  TWmfBuilder b;
  b.Placeable(0, 0, 10, 10, 96).Rectangle(0, 0, 5, 5).Ellipse(0, 0, 5, 5);
  EXPECT_EQ(ReadMetafile(b.Bytes()).Records.size(), 2u);
  // Bytes after the end record are not records.
  std::vector<Byte> trailing = b.Bytes();
  // Read as a record, these bytes would claim a size of 0x04030201 words and run past the end, so
  // reading on after the end record would throw here.
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(ReadMetafile(trailing).Records.size(), 2u);
  // A file without end record ends with its last whole record.
  EXPECT_EQ(ReadMetafile(TWmfBuilder(b).NoEnd().Bytes()).Records.size(), 2u);

  const TMetafileContent e = ReadMetafile(TEmfBuilder(100, 100).Ints(43, {0, 0, 5, 5}).Bytes());
  // Neither the header nor the end record is listed, which leaves the single rectangle.
  ASSERT_EQ(e.Records.size(), 1u);
  EXPECT_EQ(e.Records[0].Type, 43u);
  // Size counts the parameters only: four 32-bit integers, without the 8 bytes of type and size in
  // front of them.
  EXPECT_EQ(e.Records[0].Size, 16u);
}

TEST(MetafileReader, DamagedFilesAreRefusedWithAClearMessage) {
  const std::vector<Byte> wmf = TWmfBuilder().Placeable(0, 0, 100, 100, 96).Rectangle(0, 0, 5, 5).Bytes();
  const std::vector<Byte> emf = TEmfBuilder(100, 100).Ints(43, {0, 0, 5, 5}).Bytes();
  // A placeable header of 22 bytes and the standard header of 18 come before the first WMF record;
  // the EMF header takes 88. A WMF record starts with its size, an EMF record with its type, so
  // the EMF size is patched 4 bytes further on.
  const size_t firstWmfRecord = 22 + 18, firstEmfRecord = 88;
  struct Case {
    const char* name;
    std::vector<Byte> file;
    const char* message;
  };
  // Each patch has to get past the checks that would give another message. 0x7FFFFFF0 is a
  // multiple of 4, so only its reach is wrong, while 13 fails on alignment. In the EMF header,
  // offset 8 is the left of the bounds, 32 and 36 are the right and bottom of the frame, and 72 is
  // the device's width in pixels. The bounds are inclusive, so all zeros would still be one pixel;
  // a left of 5 against a right of 0 makes them empty.
  const Case cases[] = {
      {"empty file", {}, "too short"},
      {"not a metafile", std::vector<Byte>(64, 0x41), "not a metafile"},
      {"header cut short", Cut(wmf, 30), "too short"},
      {"WMF record beyond the file", Patch32(wmf, firstWmfRecord, 1000), "runs past the end"},
      {"WMF record of size 0", Patch32(wmf, firstWmfRecord, 0), "less than its own header"},
      {"WMF record cut by the file's end", Cut(wmf, firstWmfRecord + 10), "runs past the end"},
      {"EMF record of size 0", Patch32(emf, firstEmfRecord + 4, 0), "invalid size of 0"},
      {"EMF record size not a multiple of 4", Patch32(emf, firstEmfRecord + 4, 13), "invalid size"},
      {"EMF record beyond the file", Patch32(emf, firstEmfRecord + 4, 0x7FFFFFF0), "runs past the end"},
      {"EMF header larger than the file", Patch32(emf, 4, 4096), "header has an invalid size"},
      {"EMF second header", Patch32(emf, firstEmfRecord, 1), "second header"},
      {"EMF reference device without size", Patch32(emf, 72, 0), "reference device"},
      {"EMF empty frame and bounds", Patch32(Patch32(emf, 32, 0), 8, 5), "frame is empty"},
      {"EMF absurd frame", Patch32(Patch32(emf, 32, 0x7FFFFFFF), 36, 0x7FFFFFFF), "too large"},
      {"zero units per inch", TWmfBuilder().Placeable(0, 0, 100, 100, 0).Bytes(), "0 units per inch"},
      {"absurd extent", TWmfBuilder().Placeable(-32768, -32768, 32767, 32767, 1).Bytes(), "too large"},
      {"empty box", TWmfBuilder().Placeable(0, 0, 0, 100, 96).Bytes(), "box is empty"},
      {"plain WMF without window", TWmfBuilder().Rectangle(0, 0, 5, 5).Bytes(), "window extent"},
  };
  for (const Case& c : cases) {
    try {
      ReadMetafile(c.file);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      // rfind with position 0 can match only at the very start, which makes this a test for the
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("Invalid metafile: ", 0), 0u) << c.name << ": " << e.what();
    }
  }
}

TEST(MetafileReader, ParameterReadsAreCheckedAgainstTheRecord) {
  // The record carries two words where a rectangle has four; reading the file accepts that, and
  // the shortage shows only when a parameter is fetched.
  const TMetafileContent m = ReadMetafile(TWmfBuilder().Placeable(0, 0, 10, 10, 96).Words(0x041B, {1, 2}).Bytes());
  const TMetafileParams p = m.Params(0);
  // Offsets count bytes, not words, so offset 2 is the second word.
  EXPECT_EQ(p.I16(2), 2);
  EXPECT_TRUE(p.Has(0, 4));
  EXPECT_FALSE(p.Has(2, 4));
  // 5 + size_t(-1) wraps round to 4, exactly the record's length, so a check that simply added
  // offset and count would say yes.
  EXPECT_FALSE(p.Has(5, size_t(-1)));  // no wrap-around
  try {
    p.U32(2);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Invalid metafile: record 0 (type 0x041B) needs 4 bytes at offset 2 but has 4");
  }
}

// A metafile's picture is as large as its header says, whatever few records
// follow: a huge box is refused when the file is read, before anything of
// that size is drawn.
TEST(MetafileReader, AHugeBoxIsRefusedWhenRead) {
  // 60 bytes: a placeable metafile whose box is 16384 x 16384 units at 96 an
  // inch, with one rectangle.
  const std::vector<Byte> huge = {
      0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x40, 0x60, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x71, 0x57, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x1B, 0x04, 0x64, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
  struct Case {
    const char* what;
    std::vector<Byte> file;
    bool read;
  };
  // At 96 units per inch a unit is one pixel. The last two cases enclose the limit: 8192 x 8192,
  // or 67108864 pixels, is still read, and one more row is refused.
  const Case cases[] = {
      {"16384 x 16384", huge, false},
      {"8192 x 8193", TWmfBuilder().Placeable(0, 0, 8192, 8193, 96).Rectangle(0, 0, 5, 5).Bytes(), false},
      {"8192 x 8192", TWmfBuilder().Placeable(0, 0, 8192, 8192, 96).Rectangle(0, 0, 5, 5).Bytes(), true},
  };
  for (const Case& c : cases) {
    try {
      const TMetafileContent m = ReadMetafile(c.file);
      EXPECT_TRUE(c.read) << c.what << ": read";
      EXPECT_EQ(m.Width, 8192) << c.what;
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.read) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("is too large"), std::string::npos) << c.what << ": " << e.what();
    }
  }
}
