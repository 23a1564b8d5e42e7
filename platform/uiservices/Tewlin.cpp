/*
 * Shows a modal about box and scans one page into a bitmap file through the SANE library. A scan
 * runs as one blocking call: it opens the library, picks and opens a device, reads the page frame
 * by frame into 8-bit colour rows, and writes those out as a 24-bit bitmap. Pending messages are
 * handled between reads, so the progress window can repaint and its button can stop the scan.
 * Helpers report trouble by throwing, and the scan's entry point turns that into a message box and
 * a result of 0. Two process-wide observer functions, set beforehand, are told of the device
 * search and of progress.
 */
#include "platform/uiservices/Tewlin.h"

#include <sane/sane.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/SysUtils.h"
#include "platform/services/Shell.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace {

// ---------------------------------------------------------------------------
// The about box
// ---------------------------------------------------------------------------
class TAboutForm : public TForm {
public:
  explicit TAboutForm(const TAboutFacts& facts) {
    SetCaption("About " + facts.Program);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(300, 150);
    const auto label = [this](const std::string& text, Integer top, bool bold) {
      TLabel* line = Add<TLabel>(this);
      TControlFont font;
      font.Bold = bold;
      font.Size = bold ? 12 : 0;
      line->SetFont(font);
      line->SetCaption(text);
      line->SetLeft(16);
      line->SetTop(top);
      return line;
    };
    Name = label(facts.Program, 12, true);
    Version = label("Version " + facts.Version, 40, false);
    std::string contact = facts.Contact;
    // Only the caption loses the prefix: "mailto:a@b" reads "a@b", while the click handler below
    // opens the full facts.Contact.
    if (contact.rfind("mailto:", 0) == 0) contact = contact.substr(7);
    HomePage = label(facts.HomePage, 64, false);
    Contact = label(contact, 84, false);
    for (auto [link, address] : {std::pair{HomePage, facts.HomePage}, std::pair{Contact, facts.Contact}}) {
      TControlFont font;
      font.Underline = true;
      font.Color = clBlue;
      link->SetFont(font);
      link->SetCursor(crHandPoint);
      // The handler keeps its own copy of the address, because the loop's variable is gone by the
      // time of a click.
      link->OnClick = [address = address](TPersistent*) { OpenAddress(address); };
    }
    OkButton = Add<TButton>(this);
    OkButton->SetCaption("OK");
    OkButton->SetBounds(112, 116, 75, 25);
    OkButton->SetModalResult(mrOk);
    OkButton->SetDefault(true);
    OkButton->SetCancel(true);
  }
  TLabel *Name, *Version, *HomePage, *Contact;
  TButton* OkButton;
};

// ---------------------------------------------------------------------------
// The scanner
// ---------------------------------------------------------------------------
std::function<void(TForm&, Integer)>& ProgressObserver() {
  static std::function<void(TForm&, Integer)> observer;
  return observer;
}

// Shown without a modal loop while the scan runs. The button only sets Cancelled; the scan polls
// it after each read and does the stopping itself.
class TScanProgressForm : public TForm {
public:
  TScanProgressForm() {
    SetCaption("Scanning");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(260, 80);
    Label = Add<TLabel>(this);
    Label->SetCaption("Reading the page...");
    Label->SetBounds(12, 10, 236, 16);
    Bar = Add<TProgressBar>(this);
    Bar->SetBounds(12, 30, 236, 16);
    Bar->SetMin(0);
    Bar->SetMax(100);
    CancelButton = Add<TButton>(this);
    CancelButton->SetCaption("Cancel");
    CancelButton->SetBounds(92, 52, 75, 24);
    CancelButton->OnClick = [this](TPersistent*) { Cancelled = true; };
    CancelButton->SetCancel(true);
  }
  TLabel* Label;
  TProgressBar* Bar;
  TButton* CancelButton;
  bool Cancelled = false;
};

// A scanner error, shown to the user in plain words.
struct TScanError {
  std::string Message;
};

// Any status but GOOD throws, so a caller must first pick out the statuses that are normal for it,
// as ReadPage does with EOF and CANCELLED.
void Check(SANE_Status status, const char* what) {
  if (status != SANE_STATUS_GOOD) throw TScanError{std::string(what) + ": " + sane_strstatus(status)};
}

// The SANE library for the time of one scan.
struct TSaneSession {
  TSaneSession() {
    SANE_Int version = 0;
    Check(sane_init(&version, nullptr), "The scanner library cannot start");
  }
  ~TSaneSession() { sane_exit(); }
};

// Closes the device on every way out of a scan. It must be declared after the TSaneSession, so
// that it is destroyed first and the handle is closed before sane_exit.
struct TSaneDevice {
  SANE_Handle handle = nullptr;
  bool started = false;
  ~TSaneDevice() {
    if (!handle) return;
    if (started) sane_cancel(handle);
    sane_close(handle);
  }
};

// One frame of a page as the device sends it, and where its samples go.
struct TPage {
  Integer width = 0, height = 0;
  // 8-bit red, green and blue samples, top-down, width * 3 per row.
  std::vector<Byte> rgb;
};

// Bounds the memory of a page whose length may be unknown: 268,435,456 pixels at 3 bytes each. A
// page 10,000 pixels wide may have 26,843 rows.
constexpr Int64 kMaxScanPixels = Int64(1) << 28;

// The value of sample x of a row of depth bits (1, 8 or 16); 1-bit samples
// are 0 for white, as SANE sends line art.
Byte Sample(const Byte* row, Integer x, Integer depth) {
  // For 1-bit rows the leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20. A
  // 16-bit sample is in the machine's byte order and keeps its high byte, so 0xABCD gives 0xAB;
  // memcpy avoids an unaligned read.
  switch (depth) {
    case 1: return (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
    case 16: {
      std::uint16_t value;
      std::memcpy(&value, row + 2 * x, 2);
      return Byte(value >> 8);
    }
    default: return row[x];
  }
}

// Reads every frame of one page into page, telling progress (false: cancel).
bool ReadPage(SANE_Handle handle, TPage& page, const std::function<bool(Integer)>& progress) {
  // A page comes as one gray or RGB frame, or as separate red, green and blue frames. Each needs
  // its own sane_start, until one is marked as the last.
  bool last = false;
  while (!last) {
    Check(sane_start(handle), "The scanner cannot start");
    SANE_Parameters p{};
    Check(sane_get_parameters(handle, &p), "The scanner's page format cannot be read");
    last = p.last_frame == SANE_TRUE;
    const bool gray = p.format == SANE_FRAME_GRAY;
    const bool rgb = p.format == SANE_FRAME_RGB;
    const Integer channel = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1
                            : p.format == SANE_FRAME_BLUE ? 2 : -1;
    if (!gray && !rgb && channel < 0) throw TScanError{"The scanner sends a picture format that cannot be read."};
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
      throw TScanError{"The scanner sends samples of " + IntToStr(p.depth) + " bits, which cannot be read."};
    if (rgb && p.depth == 1) throw TScanError{"The scanner sends a picture format that cannot be read."};
    const Integer samples = rgb ? 3 : 1;
    // Guarantees that Sample stays inside the row: 2550 RGB pixels of 8 bits need at least 7650
    // bytes. Longer, padded rows pass. The 64-bit product cannot overflow here.
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 ||
        Int64(p.bytes_per_line) * 8 < Int64(p.pixels_per_line) * samples * p.depth)
      throw TScanError{"The scanner sends a page without a size."};
    if (page.width == 0) page.width = p.pixels_per_line;
    if (page.width != p.pixels_per_line) throw TScanError{"The scanner's frames of one page differ in size."};
    const Integer expected = p.lines;  // -1: not known in advance
    std::vector<Byte> row(static_cast<size_t>(p.bytes_per_line));
    size_t filled = 0;
    Integer y = 0;
    const auto store = [&] {
      if (Int64(y + 1) * page.width > kMaxScanPixels) throw TScanError{"The scanned page is too large."};
      const size_t stride = size_t(page.width) * 3;
      if (page.rgb.size() < size_t(y + 1) * stride) {
        // Only a gray, RGB or red frame may add rows. Green and blue fill in rows that are already
        // there, so a red frame has to come first and be at least as tall.
        if (channel > 0) throw TScanError{"The scanner's frames of one page differ in size."};
        page.rgb.resize(size_t(y + 1) * stride, 0);
      }
      // Taken after the resize, which may move the samples to other memory.
      Byte* out = page.rgb.data() + size_t(y) * stride;
      for (Integer x = 0; x < page.width; ++x) {
        if (rgb) {
          for (Integer c = 0; c < 3; ++c) out[3 * x + c] = Sample(row.data(), 3 * x + c, p.depth);
        } else if (gray) {
          out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = Sample(row.data(), x, p.depth);
        } else {
          out[3 * x + channel] = Sample(row.data(), x, p.depth);
        }
      }
      ++y;
    };
    std::vector<Byte> buffer(32768);
    for (;;) {
      SANE_Int length = 0;
      const SANE_Status status =
          sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
      if (status == SANE_STATUS_EOF) break;
      // Tested before Check, so that a cancelled read ends quietly and not as an error.
      if (status == SANE_STATUS_CANCELLED) return false;
      Check(status, "The scanner failed while reading the page");
      // Reads do not end on row boundaries. With rows of 7650 bytes, a full buffer of 32768 gives
      // 4 rows, and the other 2168 bytes wait in row for the next read.
      for (SANE_Int i = 0; i < length;) {
        const size_t take = std::min(row.size() - filled, size_t(length - i));
        std::memcpy(row.data() + filled, buffer.data() + i, take);
        filled += take;
        i += static_cast<SANE_Int>(take);
        if (filled == row.size()) {
          store();
          filled = 0;
        }
      }
      // Counts the rows of the current frame, so it starts again with each frame: 150 of 600 rows
      // is 25. It stays 0 when the height is unknown and stops at 100 if more rows come than
      // announced.
      const Integer percent = expected > 0 ? static_cast<Integer>(std::min<Int64>(Int64(y) * 100 / expected, 100)) : 0;
      if (!progress(percent)) return false;
    }
    page.height = std::max(page.height, y);
  }
  if (page.height == 0) throw TScanError{"The scanner sent an empty page."};
  return true;
}

void WriteBitmap(const TPage& page, const std::string& fileName) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(page.width, page.height);
  for (Integer y = 0; y < page.height; ++y) {
    auto* out = static_cast<Byte*>(bitmap.ScanLine(y));
    const Byte* in = page.rgb.data() + size_t(y) * size_t(page.width) * 3;
    for (Integer x = 0; x < page.width; ++x) {
      out[3 * x] = in[3 * x + 2];  // rows of 24-bit bitmaps are blue, green, red
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  TSafeFileWriter file(fileName);
  bitmap.SaveToStream(file.Stream());
  // Reached only when the whole bitmap went into the stream; an exception while saving skips it.
  file.Commit();
}

}  // namespace

void TewlinAbout(TForm*, const TAboutFacts& facts) {
  TAboutForm about(facts);
  about.ShowModal();
}

void SetScanProgressObserver(std::function<void(TForm&, Integer)> observer) {
  ProgressObserver() = std::move(observer);
}

std::function<void()>& SearchObserver() {
  static std::function<void()> observer;
  return observer;
}

void SetScanSearchObserver(std::function<void()> observer) { SearchObserver() = std::move(observer); }

namespace {
// The search for the scanner, told to the caller: on from its making until
// End, or until it goes.
class TScannerSearch {
public:
  // Keeps a reference to the caller's function, which must outlive this object. An empty function
  // is allowed and is not called.
  explicit TScannerSearch(const std::function<void(bool)>& searching) : searching_(searching) {
    if (searching_) searching_(true);
  }
  ~TScannerSearch() { End(); }
  TScannerSearch(const TScannerSearch&) = delete;
  TScannerSearch& operator=(const TScannerSearch&) = delete;
  void End() {
    if (!on_) return;
    // Cleared before the call, so the end is told once even though the destructor calls End again.
    on_ = false;
    if (searching_) searching_(false);
  }

private:
  const std::function<void(bool)>& searching_;
  bool on_ = true;
};
}  // namespace

// Answers 1 once the file is written, and 0 after a cancel, which shows no message, or after an
// error, which does. An empty device name takes the first scanner listed.
Byte TewlinScan(TForm*, const std::string& directory, const std::string& device,
                const std::function<void(bool)>& searching) {
  try {
    TScannerSearch search(searching);
    TSaneSession session;
    std::string name = device;
    const SANE_Device** devices = nullptr;
    if (name.empty()) Check(sane_get_devices(&devices, SANE_FALSE), "The scanners cannot be listed");
    // Runs after the listing but before its result is judged, so also when no scanner was found.
    if (SearchObserver()) SearchObserver()();
    if (name.empty()) {
      if (!devices || !devices[0]) throw TScanError{"No scanner was found. Connect a scanner and try again."};
      name = devices[0]->name;
    }
    TSaneDevice scanner;
    const SANE_Status opened = sane_open(name.c_str(), &scanner.handle);
    if (opened != SANE_STATUS_GOOD) {
      // Keeps the destructor from closing a handle that was never opened.
      scanner.handle = nullptr;
      throw TScanError{"The scanner \"" + name + "\" cannot be opened: " + sane_strstatus(opened)};
    }
    // Ends the search before the progress window appears. If something throws earlier, the
    // destructor ends it during unwinding, before the message box shows.
    search.End();
    TScanProgressForm window;
    window.Show();
    // Lets the window paint before sane_start and the first read block.
    Application->ProcessMessages();
    TPage page;
    // Set before ReadPage calls sane_start, so that every way out from here, including an
    // exception or a cancel, runs sane_cancel before the close.
    scanner.started = true;
    const bool read = ReadPage(scanner.handle, page, [&](Integer percent) {
      window.Bar->SetPosition(percent);
      Application->ProcessMessages();
      if (ProgressObserver()) ProgressObserver()(window, percent);
      return !window.Cancelled;
    });
    window.Hide();
    if (!read) return 0;
    WriteBitmap(page, (std::filesystem::path(directory) / kScanFileName).string());
    return 1;
  } catch (const TScanError& error) {
    Application->MessageBox(error.Message, "Scanner", MB_OK | MB_ICONINFORMATION);
  } catch (const std::exception& error) {
    Application->MessageBox(error.what(), "Scanner", MB_OK | MB_ICONINFORMATION);
  }
  return 0;
}
