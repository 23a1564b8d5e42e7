/*
 * Builds the same plain Image model along two paths, from raw bytes through giflib and from a
 * TGIFImage, and names the first point where the two disagree. Both paths copy what they need, so
 * a model outlives the decoder or picture it came from. Extensions need the most care: giflib's
 * flat block list and our written bytes are each brought to a label with sub-blocks and hung on
 * the picture that follows them. The rest supplies input for that comparison: a hand-built file,
 * one made by outside programs through Run, and files from disk.
 */
#include "image_support.h"

#include <gif_lib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "lzw_support.h"
#include "SharedData.h"

// Declared outside the namespace so that it names the C library's variable; Run hands it to the
// child, which thus sees the test's own environment.
extern char** environ;

namespace gifcheck {

namespace {

// GifErrorString answers null for a code it does not know, so the number itself is then put into
// the text.
std::string ErrorText(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}

// The read state behind a giflib handle. It borrows the bytes, and position never passes their
// end, which keeps the subtraction in ReadFromMemory from wrapping around.
struct MemoryReader {
  const Bytes* data;
  std::size_t position;
};

// The input callback for DGifOpen. Near the end it hands over fewer bytes than asked: with 10
// bytes, position 8 and count 5 it copies 2 and returns 2, and giflib takes the short count as a
// read error.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  std::size_t left = reader->data->size() - reader->position;
  std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(count));
  std::memcpy(buffer, reader->data->data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

// A missing table gives count 0 and no colours, the same form a frame without a local table has in
// the model. The outputs are reset first, so nothing from an earlier call remains.
void ReadColors(const ColorMapObject* map, int& count, Bytes& colors) {
  count = 0;
  colors.clear();
  if (map == nullptr) return;
  count = map->ColorCount;
  for (int i = 0; i < map->ColorCount; ++i) {
    colors.push_back(map->Colors[i].Red);
    colors.push_back(map->Colors[i].Green);
    colors.push_back(map->Colors[i].Blue);
  }
}

// giflib keeps an extension as a first block carrying the label and
// continuation blocks after it.
std::vector<Extension> GroupExtensions(const ExtensionBlock* blocks, int count) {
  std::vector<Extension> result;
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& block = blocks[i];
    // A comment block "abc" followed by a continuation "def" becomes one Extension with two
    // sub-blocks. The empty() test keeps back() valid should the list start with a continuation.
    if (block.Function != CONTINUE_EXT_FUNC_CODE || result.empty())
      result.push_back(Extension{block.Function, {}});
    result.back().blocks.emplace_back(block.Bytes, block.Bytes + block.ByteCount);
  }
  return result;
}

// giflib's reader on the bytes; null, with giflib's reason, when giflib
// refuses them.
GifFileType* OpenWithGiflib(MemoryReader& reader, std::string& error) {
  int code = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &code);
  if (gif == nullptr) error = ErrorText(code);
  return gif;
}

}  // namespace

// On failure out keeps its earlier content, since it is reset and filled only after DGifSlurp has
// read the whole file.
bool DecodeWithGiflib(const Bytes& data, Image& out, std::string& error) {
  MemoryReader reader{&data, 0};
  int code = 0;
  GifFileType* gif = OpenWithGiflib(reader, error);
  if (gif == nullptr) return false;
  bool ok = DGifSlurp(gif) == GIF_OK;
  if (!ok) {
    // Taken before DGifCloseFile, which frees the handle that holds the code.
    error = ErrorText(gif->Error);
  } else {
    out = Image{};
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.background = gif->SBackGroundColor;
    out.aspect = gif->AspectByte;
    ReadColors(gif->SColorMap, out.globalCount, out.globalColors);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& saved = gif->SavedImages[i];
      Frame frame;
      frame.left = saved.ImageDesc.Left;
      frame.top = saved.ImageDesc.Top;
      frame.width = saved.ImageDesc.Width;
      frame.height = saved.ImageDesc.Height;
      frame.interlaced = saved.ImageDesc.Interlace;
      ReadColors(saved.ImageDesc.ColorMap, frame.localCount, frame.localColors);
      // Widened before the multiplication: two 16-bit sides of 65535 give 4294836225, more than an
      // int holds.
      std::size_t size = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
      if (saved.RasterBits != nullptr) frame.pixels.assign(saved.RasterBits, saved.RasterBits + size);
      frame.extensions = GroupExtensions(saved.ExtensionBlocks, saved.ExtensionBlockCount);
      out.frames.push_back(std::move(frame));
    }
    // Blocks read after the last picture belong to the file handle, not to a SavedImage.
    out.trailing = GroupExtensions(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  }
  DGifCloseFile(gif, &code);
  return ok;
}

// Walks the records one by one instead of slurping, because DGifSlurp does not pass on the code
// size. The compressed data is stepped over, not decoded.
bool CodeSizesWithGiflib(const Bytes& data, std::vector<int>& sizes, std::string& error) {
  MemoryReader reader{&data, 0};
  int code = 0;
  GifFileType* gif = OpenWithGiflib(reader, error);
  if (gif == nullptr) return false;
  sizes.clear();
  bool ok = true;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  // The assignment inside the condition lets ok tell the two ways out apart: it stays true at the
  // terminator record and is false after a failed read.
  while (ok && (ok = DGifGetRecordType(gif, &record) == GIF_OK) && record != TERMINATE_RECORD_TYPE) {
    GifByteType* block = nullptr;
    if (record == IMAGE_DESC_RECORD_TYPE) {
      int codeSize = 0;
      // DGifGetCode relies on the image descriptor having been read, so the order of the two calls
      // matters. It also delivers the first data block; the loop below must drain the others
      // before the next record can be read.
      ok = DGifGetImageDesc(gif) == GIF_OK && DGifGetCode(gif, &codeSize, &block) == GIF_OK;
      sizes.push_back(codeSize);
      while (ok && block != nullptr) ok = DGifGetCodeNext(gif, &block) == GIF_OK;
    } else if (record == EXTENSION_RECORD_TYPE) {
      int label = 0;
      ok = DGifGetExtension(gif, &label, &block) == GIF_OK;
      while (ok && block != nullptr) ok = DGifGetExtensionNext(gif, &block) == GIF_OK;
    }
  }
  if (!ok) error = ErrorText(gif->Error);
  DGifCloseFile(gif, &code);
  return ok;
}

// Counts up from 2 until 2^bits reaches count: 4 gives 2, 5 gives 3, 64 gives 6 and 65 gives 7.
int CodeSizeFor(int count) {
  int bits = 2;
  while ((1 << bits) < count) ++bits;
  return bits;
}

Bytes BeyondTableFixture() {
  // A screen of 5 x 2, sizes stored low byte first. The flags byte 0x00 announces no global table,
  // so the frames depend on their local ones.
  Bytes file = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 2, 0, 0x00, 0, 0};
  // Stands before the first control block, so giflib attaches it to the first frame.
  const Bytes comment = {0x21, 0xFE, 3, 'o', 'n', 'e', 0};
  file.insert(file.end(), comment.begin(), comment.end());
  const Bytes pictures[2] = {{0, 1, 2, 3, 4, 4, 3, 2, 1, 0}, {4, 4, 1, 2, 0, 3, 4, 4, 0, 1}};
  for (int k = 0; k < 2; ++k) {
    // Delay 10, kept in place, transparent index 4.
    const Bytes control = {0x21, 0xF9, 4, 0x05, 10, 0, 4, 0};
    file.insert(file.end(), control.begin(), control.end());
    // A local table of 4 colours (size code 1).
    const Bytes descriptor = {0x2C, 0, 0, 0, 0, 5, 0, 2, 0, 0x81};
    file.insert(file.end(), descriptor.begin(), descriptor.end());
    // The frame number k shifts red and blue, so the two local tables differ: entry 3 is 180, 80,
    // 90 in the first frame and 181, 80, 91 in the second.
    for (int i = 0; i < 4; ++i) file.insert(file.end(), {Byte(60 * i + k), Byte(200 - 40 * i), Byte(90 + k)});
    // Code size 3, though four colours would need only 2, because index 4 must be a literal code.
    // The result goes in directly after the colours, so it has to bring its own code size byte and
    // closing zero block.
    const Bytes data = lzwcheck::GiflibEncode(pictures[k], 5, 2, 3, false);
    file.insert(file.end(), data.begin(), data.end());
  }
  file.push_back(0x3B);
  return file;
}

// Missing programs give an empty result, which a caller can skip on; a program that is there but
// fails throws.
Bytes GifsicleOptimisedRecording(const std::string& level) {
  const char* const convert = "/usr/bin/convert";
  const char* const gifsicle = "/usr/bin/gifsicle";
  if (access(convert, X_OK) != 0 || access(gifsicle, X_OK) != 0) return {};
  TempDir dir;
  const std::string recording = (dir / "recording.gif").string();
  const std::string optimised = (dir / "optimised.gif").string();
  // Fixed seeds make the plasma pictures repeatable. Each is stored under an mpr: name and deleted
  // from the image list, so that only the composites below end up in the file.
  std::vector<std::string> argv = {convert, "-seed", "3", "-size", "120x80", "plasma:", "-write",
                                   "mpr:screen", "+delete", "-seed", "9", "-size", "40x30",
                                   "plasma:", "-write", "mpr:patch", "+delete"};
  // The patch moves across the screen and changes its hue.
  for (int i = 10; i < 22; ++i)
    argv.insert(argv.end(), {"(", "mpr:screen", "(", "mpr:patch", "-modulate",
                             "100,100," + std::to_string(7 * i), ")", "-geometry",
                             "+" + std::to_string(3 * i - 30) + "+" + std::to_string(2 * i - 20),
                             "-composite", ")"});
  // The loop above made 12 frames. The 40 x 30 patch goes from +0+0 to +33+22, so its far corner
  // reaches 73, 52 and stays inside the 120 x 80 screen.
  argv.insert(argv.end(), {"-delay", "5", "-loop", "0", "-colors", "64", recording});
  if (Run(argv) != 0) throw std::runtime_error("ImageMagick cannot make the recording");
  if (Run({gifsicle, "--no-warnings", level, recording, "-o", optimised}) != 0)
    throw std::runtime_error("gifsicle cannot optimise the recording");
  return ReadFile(optimised);
}

// For 21 FE 03 'o' 'n' 'e' 00 the walk starts at p = 2, takes three bytes and stops at p = 6 on
// the zero; p + 1 equals the size 7, so the block is whole.
Extension ParseExtensionBytes(const Bytes& block) {
  if (block.size() < 2 || block[0] != 0x21) throw std::runtime_error("not an extension block");
  Extension result{block[1], {}};
  std::size_t p = 2;
  while (p < block.size() && block[p] != 0) {
    std::size_t n = block[p];
    // A length that points past the end stops the walk before the copy; p then stays on the length
    // byte.
    if (p + 1 + n > block.size()) break;
    result.blocks.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(p + 1),
                               block.begin() + static_cast<std::ptrdiff_t>(p + 1 + n));
    p += 1 + n;
  }
  // A block that is not a sequence of sub-blocks (a damaged one kept as it
  // was read) is compared as its bytes under a label no block has.
  if (p + 1 != block.size()) return Extension{0x100 | block[1], {Bytes(block.begin() + 2, block.end())}};
  return result;
}

namespace {

// Takes the used entries only, three bytes each, to match what ReadColors produces from giflib's
// map.
void TableOf(TGIFColorMap& table, int& count, Bytes& colors) {
  count = table.UsedEntries();
  colors.assign(table.RGBEntries(), table.RGBEntries() + 3 * table.UsedEntries());
}

std::string Mismatch(const std::string& what, long ours, long theirs) {
  return what + ": ours " + std::to_string(ours) + ", giflib " + std::to_string(theirs);
}

// Sizes are compared first, so the loop can index both lists with i. An empty string means equal,
// which Difference relies on.
std::string ExtensionsDifference(const std::string& where, const std::vector<Extension>& ours,
                                 const std::vector<Extension>& theirs) {
  if (ours.size() != theirs.size())
    return Mismatch(where + " extension count", static_cast<long>(ours.size()),
                    static_cast<long>(theirs.size()));
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (!(ours[i] == theirs[i])) return where + " extension " + std::to_string(i) + " differs";
  return "";
}

}  // namespace

Image ModelOf(TGIFImage& image) {
  Image model;
  model.width = image.GetWidth();
  model.height = image.GetHeight();
  model.background = image.Header->BackgroundIndex();
  model.aspect = image.Header->AspectRatio();
  TableOf(image.GlobalColorTable(), model.globalCount, model.globalColors);
  // Lives across the frame loop: an empty frame leaves its extensions here, and the next frame
  // with pixels takes them ahead of its own. A comment on an empty frame followed by a picture
  // with a control block gives that picture both, comment first.
  std::vector<Extension> pending;
  for (Integer i = 0; i < image.Images->GetCount(); ++i) {
    TGIFSubImage& source = *image.Images->FrameAt(i);
    TGIFExtensionList& list = *source.ExtensionList;
    for (Integer k = 0; k < list.GetCount(); ++k) {
      TMemoryStream bytes;
      // The extension is compared through the bytes it writes, so the writing code is tested along
      // with the reading code.
      list.GetExtension(k)->SaveToStream(bytes);
      Extension extension = ParseExtensionBytes(bytes.Bytes());
      if (!extension.blocks.empty()) pending.push_back(std::move(extension));
    }
    if (source.IsEmptyFrame()) continue;
    Frame frame;
    frame.left = source.Left();
    frame.top = source.Top();
    frame.width = source.Width();
    frame.height = source.Height();
    frame.interlaced = source.IsInterlaced();
    TableOf(*source.LocalTable, frame.localCount, frame.localColors);
    frame.pixels.assign(source.Pixels(), source.Pixels() + source.PixelBufferSize);
    frame.extensions = std::move(pending);
    // A moved-from vector has no promised content, so it is emptied before the next frame adds to
    // it.
    pending.clear();
    model.frames.push_back(std::move(frame));
  }
  model.trailing = std::move(pending);
  return model;
}

// Each count is compared before the values it governs, which gives a clearer message and keeps
// theirs.frames[i] and b.pixels[p] within range.
std::string Difference(const Image& ours, const Image& theirs) {
  if (ours.width != theirs.width) return Mismatch("screen width", ours.width, theirs.width);
  if (ours.height != theirs.height) return Mismatch("screen height", ours.height, theirs.height);
  if (ours.background != theirs.background)
    return Mismatch("background", ours.background, theirs.background);
  if (ours.aspect != theirs.aspect) return Mismatch("aspect", ours.aspect, theirs.aspect);
  if (ours.globalCount != theirs.globalCount)
    return Mismatch("global colours", ours.globalCount, theirs.globalCount);
  if (ours.globalColors != theirs.globalColors) return "global colour values differ";
  if (ours.frames.size() != theirs.frames.size())
    return Mismatch("frames", static_cast<long>(ours.frames.size()),
                    static_cast<long>(theirs.frames.size()));
  for (std::size_t i = 0; i < ours.frames.size(); ++i) {
    const Frame& a = ours.frames[i];
    const Frame& b = theirs.frames[i];
    std::string where = "frame " + std::to_string(i);
    if (a.left != b.left) return Mismatch(where + " left", a.left, b.left);
    if (a.top != b.top) return Mismatch(where + " top", a.top, b.top);
    if (a.width != b.width) return Mismatch(where + " width", a.width, b.width);
    if (a.height != b.height) return Mismatch(where + " height", a.height, b.height);
    if (a.interlaced != b.interlaced) return Mismatch(where + " interlaced", a.interlaced, b.interlaced);
    if (a.localCount != b.localCount) return Mismatch(where + " local colours", a.localCount, b.localCount);
    if (a.localColors != b.localColors) return where + " local colour values differ";
    if (a.pixels.size() != b.pixels.size())
      return Mismatch(where + " pixel count", static_cast<long>(a.pixels.size()),
                      static_cast<long>(b.pixels.size()));
    for (std::size_t p = 0; p < a.pixels.size(); ++p)
      if (a.pixels[p] != b.pixels[p])
        return Mismatch(where + " pixel " + std::to_string(p), a.pixels[p], b.pixels[p]);
    std::string extensions = ExtensionsDifference(where, a.extensions, b.extensions);
    if (!extensions.empty()) return extensions;
  }
  return ExtensionsDifference("trailing", ours.trailing, theirs.trailing);
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // The buffer iterators take the raw bytes; formatted reading would skip those that look like
  // white space.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // One test covers a failed open too, as writing to a stream that did not open leaves it failed.
  // An existing file is replaced.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The product wraps modulo 2^64, as the hash intends. With size 0 the starting value comes back
// and data is not read.
std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::filesystem::path SharedData(const std::string& sub) {
  std::filesystem::path path = std::filesystem::path(SharedTestData("")) / sub;
  // Callers must check for the empty path before passing it to GifsIn, whose directory iterator
  // throws on a folder it cannot open.
  return std::filesystem::is_directory(path) ? path : std::filesystem::path();
}

std::vector<std::filesystem::path> GifsIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".gif") files.push_back(entry.path());
  // Directory order is unspecified; sorting makes test runs go through the files in the same
  // order. The extension test above is case-sensitive and does not enter subfolders.
  std::sort(files.begin(), files.end());
  return files;
}

// argv must hold at least the program, given as a path, because posix_spawn does not search PATH.
int Run(const std::vector<std::string>& argv, const std::string& output, const std::string& errors) {
  std::vector<char*> args;
  // These pointers borrow from argv's strings, which outlive the spawn call. The cast only
  // satisfies the C signature.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The tools' chatter is not the test's output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                   output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // With no path given, no action is added and the child shares the test's standard error.
  if (!errors.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace gifcheck
