// Small animations for the painter's tests, and a recorder of its events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainter.h"
#include "platform/classes/Clock.h"
#include "platform/classes/Threads.h"

namespace paintertest {

// Global colours by index: 0 black, 1 red, 2 green, 3 blue.
inline constexpr TColor kColors[] = {clBlack, clRed, clLime, clBlue};

struct FrameSpec {
  Integer delay = 10;    // hundredths; -1: no graphic control extension
  Integer disposal = 1;
  Word left = 0, top = 0, width = 1, height = 1;
  Byte color = 1;        // every pixel's index
  Integer transparent = -1;  // transparent index, -1: opaque
  Integer loop = -1;     // loop count of a looping extension before the frame
};

inline TGIFSubImage* AddFrame(TGIFImage& image, const FrameSpec& spec) {
  auto owned = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* frame = owned.get();
  image.Images->Add(std::move(owned));
  frame->SetPlacement(spec.left, spec.top, spec.width, spec.height);
  for (Integer y = 0; y < spec.height; ++y)
    for (Integer x = 0; x < spec.width; ++x) frame->RowAt(y)[x] = spec.color;
  if (spec.loop >= 0) {
    auto* loop = new TGIFAppExtNSLoop(frame);
    loop->LoopCount = static_cast<Word>(spec.loop);
    frame->ExtensionList->Add(std::unique_ptr<TGIFExtension>(loop));
  }
  if (spec.delay >= 0) {
    auto* control = new TGIFGraphicControlExtension(frame);
    frame->ExtensionList->Add(std::unique_ptr<TGIFExtension>(control));
    control->StoreDelay(static_cast<Word>(spec.delay));
    control->StoreDisposal(spec.disposal);
    if (spec.transparent >= 0) {
      control->StoreTransparentIndex(spec.transparent);
      control->StoreTransparentFlag(true);
    }
  }
  return frame;
}

// An image of the given screen size and frames, in the four colours.
inline std::unique_ptr<TGIFImage> MakeAnimation(Integer width, Integer height,
                                                const std::vector<FrameSpec>& frames) {
  auto image = std::make_unique<TGIFImage>();
  for (TColor color : kColors) image->GlobalColorTable().AppendColor(color);
  for (const FrameSpec& spec : frames) AddFrame(*image, spec);
  image->SetWidth(width);
  image->SetHeight(height);
  image->BackdropColor = clWhite;
  return image;
}

// The events of a painter in order, each with the frame index and the time.
struct Recorder {
  struct Entry {
    std::string event;
    Integer frame;
    Cardinal time;
  };
  std::vector<Entry> entries;

  void Attach(TGIFImage& image) {
    image.OnAnimationStart = Note("start");
    image.OnBeforeFrame = Note("before");
    image.OnAfterFrame = Note("after");
    image.OnLoopRestart = Note("loop");
    image.OnAnimationEnd = Note("end");
  }
  TNotifyEvent Note(const std::string& name) {
    return [this, name](TPersistent* sender) {
      entries.push_back({name, static_cast<TGIFPainter*>(sender)->ActiveFrame, timeGetTime()});
    };
  }
  // The frames painted, in order.
  std::vector<Integer> Painted() const {
    std::vector<Integer> frames;
    for (const Entry& e : entries)
      if (e.event == "after") frames.push_back(e.frame);
    return frames;
  }
  // The times at which the frames were about to be shown.
  std::vector<Cardinal> Shown() const {
    std::vector<Cardinal> times;
    for (const Entry& e : entries)
      if (e.event == "before") times.push_back(e.time);
    return times;
  }
  Integer Count(const std::string& name) const {
    Integer n = 0;
    for (const Entry& e : entries) n += e.event == name ? 1 : 0;
    return n;
  }
};

// A canvas of the given size filled with one colour.
inline std::unique_ptr<TBitmap> MakeCanvas(Integer width, Integer height, TColor fill) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  bitmap->Canvas()->Brush()->SetColor(fill);
  bitmap->Canvas()->FillRect(TRect{0, 0, width, height});
  return bitmap;
}

// The row of a canvas as letters: w white, y yellow, R red, G green, B blue.
inline std::string Row(TCanvas& canvas, Integer left, Integer top, Integer width) {
  std::string row;
  for (Integer x = left; x < left + width; ++x) {
    const TColor c = canvas.Pixels(x, top);
    row += c == clWhite ? 'w' : c == clYellow ? 'y' : c == clRed ? 'R' : c == clLime ? 'G' : c == clBlue ? 'B' : '?';
  }
  return row;
}

// Launches a painter on the rectangle as the image's drawing does and
// starts a threaded one; an unthreaded one has played inside the launch.
inline TGIFPainter* Start(TGIFImage& image, TCanvas& canvas, TAnimationFlags flags, const TRect& rect) {
  TThreadList<TGIFPainter*>::TLocked painters(image.Painters);
  image.LaunchPainter(image.CurrentPainter, canvas, flags, rect);
  if (image.CurrentPainter != nullptr) image.CurrentPainter->StartRunning();
  return image.CurrentPainter;
}

// The same on the image's whole size at the canvas's corner.
inline TGIFPainter* Start(TGIFImage& image, TCanvas& canvas, TAnimationFlags flags) {
  return Start(image, canvas, flags, TRect{0, 0, image.GetWidth(), image.GetHeight()});
}

// Serves a threaded painter's calls until it has ended.
inline void RunToEnd(TGIFImage& image) {
  while (image.CurrentPainter != nullptr) CheckSynchronize(10);
}

inline void Play(TGIFImage& image, TCanvas& canvas, TAnimationFlags flags) {
  Start(image, canvas, flags);
  RunToEnd(image);
}

}  // namespace paintertest
