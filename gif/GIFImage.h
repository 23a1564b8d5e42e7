// The GIF picture: header, frames, settings, loading and saving.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "gif/ColorReduction.h"
#include "gif/GIFErrors.h"
#include "gif/GIFHeader.h"
#include "gif/GIFItems.h"
#include "gif/GIFOptimize.h"
#include "gif/GIFSubImage.h"
#include "gif/GIFWriter.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Threads.h"
#include "platform/graphics/Graphics.h"

class TGIFColorMap;
class TGIFPainter;

// Drawing and animation options of an image.
using TAnimationFlags = Word;
enum : TAnimationFlags {
  afThreaded = 0x0001,
  afTransparent = 0x0002,
  afAnimate = 0x0004,
  afLoop = 0x0008,
  afLoopEndless = 0x0010,
  afCheckTarget = 0x0020,
  afUnbuffered = 0x0040,
  afClearFirst = 0x0080,
  afTile = 0x0100,
  afDither = 0x0200,
  afDitherOnPaletteDisplay = 0x0400,
};

// Library-wide settings; a new image copies the defaults.
inline Integer DelayUnitMs = 12;
inline Integer DefaultFrameDelay = 10;
inline Integer MinimumFrameDelay = 3;
inline Integer MaximumFrameDelay = 1000;
inline TAnimationFlags DefaultDrawFlags = afThreaded | afTransparent | afAnimate | afLoop | afDither |
                                          afDitherOnPaletteDisplay;
inline TReductionMethod DefaultReductionMethod = rdWebSafe216;
inline Integer DefaultReductionBits = 8;
inline TDitherKind DefaultDitherKind = dtNearest;
inline TCodeKind DefaultCodeKind = ckLZW;
inline Byte DefaultPainterPriority = 3;
inline Integer DefaultSpeedPercent = 100;
inline bool PaletteDisplay = false;
inline bool DitherOnPaletteDisplay = false;
inline bool RenderWhileLoading = false;
inline bool StreamlineOnFormWrite = false;
// The clipboard format "GIF Image", registered when the library is loaded.
inline Word GIFClipboardFormat = 0;
// Sets PaletteDisplay and DitherOnPaletteDisplay from the screen (done when
// the library is loaded).
void MeasurePaletteDisplay();

// Receiver of the library's recoverable problems (sender, severity, text).
using TGIFWarning =
    std::function<void(TPersistent* sender, Byte severity, const std::string& message)>;

class TGIFImage;

// The frames of an image, in display order.
class TGIFImageList : public TGIFList {
public:
  explicit TGIFImageList(TGIFImage* image) : TGIFList(image) {}
  TGIFSubImage* FrameAt(Integer index) const { return static_cast<TGIFSubImage*>(GetItem(index)); }
  // Every frame in order, with a progress notification after each.
  void SaveToStream(TStream& stream) override;
  // Frames until the trailer; the trailer byte stays in the stream. With
  // workers in the pool, the frames' image data is decoded side by side;
  // the frames, warnings, failures and progress are those of reading frame
  // after frame.
  void LoadFromStream(TStream& stream, TPersistent* owner) override;

private:
  // Reads one frame and appends it.
  void LoadFrame(TStream& stream);
  // Appends a frame that was read and reports the progress (the stream
  // stood at `position` behind it); a failing report frees it again.
  void AppendLoaded(std::unique_ptr<TGIFSubImage> frame, Int64 position, Int64 size);
  // Reads the frames from here on ahead, decodes them on the workers and
  // appends them in order. Stops before the first frame whose reading warns
  // or fails, and then answers true: that frame is to be read the plain
  // way. The stream is left behind the last frame appended.
  bool LoadSideBySide(TStream& stream);
};

class TGIFImage : public TGraphic {
public:
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  // Empties the image: no frames, no global colours, size 0 by 0.
  void Reset();
  // True while the image's destructor runs: its frames go with it, and what
  // they would tell it on their way out has nobody to hear it.
  bool BeingFreed() const { return Freeing; }

  // The whole GIF stream.
  void LoadFromStream(TStream& stream) override;
  // Whether the last LoadFromStream ran out of data before the trailer: the
  // stream ends where a block should begin or in the middle of one, so the
  // frames read (the last perhaps in part) are all there is. Set also when
  // the reading failed with "Premature end of data"; nothing is reported.
  bool EndedEarly = false;
  // While LoadFromStream runs, counts a frame's pixels against what one file
  // may hold (MaxLoadedPixels()), and those of them that its data cannot
  // fill against MaxUnfilledPixels(), before the frame takes its memory;
  // GIFException "Image is too large".
  void ReserveLoadedPixels(Int64 pixels, Int64 unfilled);
  // The frames' pixels read so far, and those that their data cannot fill;
  // Pixels is -1 while not loading.
  struct TLoadedPixels {
    Int64 Pixels = -1;
    Int64 Unfilled = 0;
  };
  TLoadedPixels LoadedPixels;
  // Before a composed picture of width x height is made (the image at its
  // screen's size, or a painter's buffers): its pixels count against
  // MaxLoadedPixels() with the frames', and those beyond what the frames
  // hold (a huge screen over tiny frames) against MaxUnfilledPixels(), as
  // pixels that no data fills; GIFException "Image is too large".
  void CheckComposedSize(Int64 width, Int64 height);
  // While frames are read ahead (0 or more), ReportWarning counts warnings
  // here instead of passing them on; -1 otherwise.
  Integer HeldWarnings = -1;
  void SaveToStream(TStream& stream) override;

  void Assign(TPersistent* source) override;
  // Draws the image into the rectangle: a still image (one frame, or
  // afAnimate cleared) at once, an animated one through a painter.
  void Draw(TCanvas& canvas, const TRect& rect) override;
  // Every painter stops, without waiting for it: an unthreaded one playing
  // further down the stack returns from its Draw after its current wait.
  void StopDrawing() override;
  // The composed bitmap: the first frame at the image's size, and the
  // target of buffered painting; made when missing, none for an empty
  // image. PrepareComposite makes it without drawing a frame.
  TBitmap* CompositeBitmap();
  TBitmap* PrepareComposite();
  // Into a bitmap: the composed bitmap; other targets refuse.
  void AssignTo(TPersistent* dest) override;

  // Clipboard: the composed bitmap through the out values, and the whole
  // GIF stream stored directly under GIFClipboardFormat; pasting takes
  // either (data none: fetched from the open clipboard).
  void SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) override;
  void LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette) override;

  // Set while Draw runs: a nested call draws nothing.
  bool InDraw = false;

  // A form's stored picture data: with StreamlineOnFormWrite, the image is
  // first streamlined with every option (true colour, nearest); then it is
  // written with SaveToStream.
  void WriteData(TStream& stream) override;

  // True only for this very image.
  bool Equals(TGraphic* graphic) override;
  bool GetEmpty() override;
  Integer GetWidth() override;
  Integer GetHeight() override;
  // Refuse a size below a frame's right or bottom edge.
  void SetWidth(Integer value) override;
  void SetHeight(Integer value) override;
  // The composed bitmap's palette, the cached one, the web-safe palette
  // when dithering, one of the global colours, else the first frame's.
  HPALETTE GetPalette() override;
  // The global table when GetPalette would make its palette from it now
  // (no composed bitmap's or cached palette, no dithering); else none.
  const TGIFColorMap* PaletteTable();
  // The image owns the palette it is given.
  void SetPalette(HPALETTE value) override;

  // Takes a picture as a new frame, or a frame made for this image;
  // answers the frame's index.
  Integer AppendFrame(TPersistent* source);
  Integer AppendFrame(std::unique_ptr<TGIFSubImage> frame);
  TGIFColorMap& GlobalColorTable();
  TGIFFormatVersion RequiredVersion();
  Integer ColorResolution();
  Integer BitsPerPixel();
  TColor BackgroundColor();

  void ChangeDrawFlags(TAnimationFlags flags);
  void ChangeAnimationSpeed(Integer percent);
  void ChangeReductionBits(Integer bits);
  // Drops the composed bitmap, the palette and every frame's bitmap and
  // palette; a single frame's local table becomes the global one when the
  // image has none.
  void DropCachedRendering();
  // Stops the current painter without waiting and frees the composed bitmap.
  void ReleaseComposite();
  bool WantsDither() const;

  // Painters. LaunchPainter makes a painter for the canvas and registers it;
  // a threaded one is answered suspended, an unthreaded one plays at once
  // and is gone when this returns (none is answered; a failure of its loop
  // is raised again here). `reference` names the painter until it ends.
  TGIFPainter* LaunchPainter(TGIFPainter*& reference, TCanvas& canvas, TAnimationFlags flags,
                             const TRect& rect);
  // Stops CurrentPainter and waits until a threaded one has ended, serving
  // the painters' calls to the main thread; then frees the composed bitmap.
  // A quit request ends the wait at once.
  void HaltPainter();
  // The same for every painter of the image; painters still running when a
  // quit request comes are cut off from the image.
  void HaltAllPainters();

  // Optimisation and colour-table merging.
  // Makes the GIF stream smaller without changing what the animation shows
  // (options: TStreamlineFlags); dither and bits have no effect.
  void Streamline(TStreamlineFlags options, TReductionMethod method, TDitherKind dither,
                  Integer bits);
  // Replaces every colour table by one global table sorted by use.
  void MergeColorTables();

  // Passes a warning to OnWarningMessage when it is set; a handler that
  // raises ends the running operation with its exception.
  virtual void ReportWarning(TPersistent* sender, Byte severity, const std::string& message);

  // Progress of a long operation to OnProgress (empty rectangle).
  void NotifyProgress(TPersistent* sender, TProgressStage stage, Byte percent, bool redrawNow,
                      const std::string& message);

  std::unique_ptr<TGIFImageList> Images;
  std::unique_ptr<TGIFHeader> Header;
  TAnimationFlags DrawFlags = 0;
  TReductionMethod ReductionMethod = rdWebSafe216;
  Integer ReductionBits = 8;
  TDitherKind DitherKind = dtNearest;
  TCodeKind CodeKind = ckLZW;
  Byte PainterPriority = 3;
  Integer SpeedPercent = 100;
  TColor BackdropColor = clNone;
  TGIFWarning OnWarningMessage;
  TNotifyEvent OnAnimationStart, OnBeforeFrame, OnAfterFrame, OnLoopRestart, OnAnimationEnd;
  // The live painters; the lock also guards CurrentPainter.
  TThreadList<TGIFPainter*> Painters;
  TGIFPainter* CurrentPainter = nullptr;

private:
  // Cuts every threaded painter off from the image and forgets it.
  void KillThreadedPainters();
  void CopyFrom(TGIFImage& source);
  // SetWidth (width true) and SetHeight.
  void ResizeScreen(Integer value, bool width);
  // Runs an operation between its starting and ending progress
  // notifications; the end reports 0 % when an exception passes.
  void WithProgress(const std::string& text, bool redrawAtEnd, const std::function<void()>& operation);

  HPALETTE PaletteCache = nullptr;
  std::unique_ptr<TBitmap> Composite;
  // The composed bitmap is a buffered painter's target, not only the first
  // frame made for the clipboard or a thumbnail: a repaint just shows it.
  bool CompositeAnimated = false;
  // A painter was launched on the image once: until then it has none to
  // stop, and its list needs no lock.
  std::atomic<bool> PaintersLaunched{false};
  bool InGetPalette = false;
  bool Freeing = false;
};
