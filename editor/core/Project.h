// The editor's project: the one GIF image being edited, its file name and
// whether it is open and changed. Every change of the project goes through
// this object, which keeps what every frame shows and tells its listeners
// once per operation what kind of change it made. Before an operation that
// replaces the project or moves or removes frames, it asks its guards (the
// frame editor closes there, so that it never stores into another frame).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/core/PixelMask.h"
#include "gif/GIFImage.h"

class TBitmap;
class TGIFSubImage;

// The kinds of change a listener hears of, each with what it names
// (TProjectChange).
enum class TProjectEvent {
  Replaced,           // another image (or none) is the project: open, create, close, wizards
  FramesDeleted,      // the frames Frames were deleted
  FrameMoved,         // frame Frame was moved to place To; those between moved up or down by one
  FramesExchanged,    // frames Frame and To changed places
  FrameAppended,      // frame Frame was added at the end
  PixelsChanged,      // the picture of frame Frame, or of all frames (kAllFrames), was rewritten
  SettingsChanged,    // the image's reduction and coding settings were written
  ExtensionsChanged,  // the extension blocks of frame Frame (or of the image: -1) were edited
  ColorTableChanged,  // entry Entry of the global colour table was set
};

// Frames, as whole frames, that a change is about: all of them.
inline constexpr Integer kAllFrames = -1;

struct TProjectChange {
  TProjectEvent Event;
  // The frame the change is about (0-based); for a move the frame's old
  // place, for an exchange the first of the two. kAllFrames when it is about
  // every frame or none in particular.
  Integer Frame = kAllFrames;
  // A moved frame's new place; the second frame of an exchange.
  Integer To = -1;
  // The places the deleted frames had, ascending, each once.
  std::vector<Integer> Frames = {};
  // Other frames that a delete, move, exchange or store rewrote so that they
  // still show what they showed (most GIFs draw in each frame only what
  // changed): their places after the change, each once. What they show on
  // the screen is the same; their own pictures may not be.
  std::vector<Integer> Rewritten = {};
  // The colour table entry that was set.
  Integer Entry = -1;
};

// What the optimisation writes into the project image before it reduces
// colours: the reduction method and bit count (3 to 8), the pixel coder of
// the next save, and whether the cached renderings are dropped first (the
// maximum compression).
struct TOptimizeSettings {
  TReductionMethod Method = rdTrueColor;
  Integer Bits = 8;
  TCodeKind CodeKind = ckLZW;
  bool DropCaches = false;
};

using TProjectListener = std::function<void(const TProjectChange&)>;
// Answers whether the operation may go on; false stops it unchanged.
using TProjectGuard = std::function<bool()>;

// What the windows show of the project: the copy that the preview plays,
// saves and exports, and the frame the frame commands act on. The preview
// window provides it; none is registered while it does not exist.
class TProjectView {
public:
  virtual ~TProjectView() = default;
  // The copy of the project shown; none while it holds none. The view owns
  // it and replaces it when the project changes: use it at once, and never
  // keep it across an operation of the project.
  virtual TGIFImage* ShownCopy() const = 0;
  // The 0-based index of the current frame: within the shown copy's frames
  // once the view has followed the last change, 0 while there are none;
  // meaningless while no copy is shown.
  virtual Integer ShownFrame() const = 0;
};

class TProject;

// A listener or guard of a project, subscribed for as long as this object
// holds it: it unsubscribes when it goes or is reset. The project may go
// first; the subscription then holds nothing.
class [[nodiscard]] TProjectSubscription {
public:
  TProjectSubscription() = default;
  TProjectSubscription(TProjectSubscription&& other) noexcept;
  TProjectSubscription& operator=(TProjectSubscription&& other) noexcept;
  ~TProjectSubscription() { Reset(); }

  // The project subscribed to while it lives and is open; none otherwise.
  TProject* OpenProject() const;
  // The project subscribed to while it lives; none otherwise.
  TProject* Project() const { return project_ ? *project_ : nullptr; }
  // Unsubscribes; the object then holds nothing.
  void Reset();

private:
  friend class TProject;
  TProjectSubscription(std::shared_ptr<TProject*> project, int id) : project_(std::move(project)), id_(id) {}

  // Names the project while it lives; none after it went.
  std::shared_ptr<TProject*> project_;
  int id_ = 0;
};

class TProject {
public:
  TProject();
  ~TProject();
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // The project image; none while no project is open.
  TGIFImage* Image() const { return image_.get(); }
  bool IsOpen() const { return image_ != nullptr; }
  // The file that Save writes; empty until known. It stays when the
  // project is closed.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  // Whether the open project was changed since it was opened, created or saved.
  bool Modified() const { return modified_; }
  // A change that did not go through an operation here (of the shown copy
  // alone); nothing while no project is open.
  void MarkModified();
  void MarkSaved() { modified_ = false; }
  Integer FrameCount() const;

  // Makes image the project, with fileName as its file name (empty for a
  // project that has none yet); the old image is freed. Replaced.
  bool Replace(std::unique_ptr<TGIFImage> image, const std::string& fileName);
  // Frees the project image. Replaced.
  bool Close();

  // Whether DeleteFrames(indices) would delete: a project is open, an index
  // names one of its frames, and a frame stays (a GIF image without frames
  // cannot be saved).
  bool CanDeleteFrames(const std::vector<Integer>& indices) const;
  // Frame operations (0-based frame numbers); each keeps what every
  // remaining frame shows. FramesDeleted, FrameMoved, FramesExchanged, with
  // the frames rewritten for it (Rewritten). Each
  // answers false, changing nothing, when no project is open or a guard
  // refused; DeleteFrames also when CanDeleteFrames says no.
  bool DeleteFrames(std::vector<Integer> indices);
  bool MoveFrame(Integer from, Integer to);
  bool ExchangeFrames(Integer a, Integer b);
  // Appends a frame made from source with the image's reduction settings;
  // finish, when given, completes the new frame before the listeners hear
  // of it. Answers the new frame's index, -1 without a project.
  // FrameAppended.
  Integer AppendFrame(TPersistent* source, const std::function<void(TGIFSubImage&)>& finish = {});
  // Puts picture into frame index (StoreFramePicture, with the pixels
  // that stay transparent); the frames after it that built on what it
  // showed are rewritten to show what they showed. PixelsChanged(index),
  // with those frames (Rewritten).
  void StoreFrame(Integer index, TBitmap& picture, const TPixelMask* transparent = nullptr);
  // Runs edit on the project image, which rewrites the pictures of frames
  // in place (effects), then tells the listeners once: PixelsChanged for
  // all frames, also when edit fails after it began.
  void EditPixels(const std::function<void(TGIFImage&)>& edit);
  // Runs edit on the extension blocks of frame (or of the image).
  // ExtensionsChanged(frame).
  void EditExtensions(Integer frame, const std::function<void(TGIFImage&)>& edit);
  // Sets entry index of the global colour table to color; frames rendered
  // with the old colour show the new one. Nothing outside the table's used
  // entries. ColorTableChanged.
  void SetGlobalColor(Integer index, TColor color);
  // Writes settings into the project image, then reduces the colours of
  // every frame (kAllFrames: the image's Streamline with cropping,
  // sorted tables and reduced colours) or of frame alone (its rendered
  // picture reduced with the image's method, dithering and bit count, its
  // transparent pixels kept). SettingsChanged, then PixelsChanged for the
  // frames touched. A
  // failure of the reduction leaves the settings written.
  // EInvalidGraphicOperation, writing nothing, for a frame without a picture.
  void Optimize(const TOptimizeSettings& settings, Integer frame);

  // Listeners hear every change, in the order they were added, for as long
  // as the answer holds them; a listener may subscribe or unsubscribe
  // others while it runs.
  TProjectSubscription AddListener(TProjectListener listener);
  // Guards are asked, in the order they were added, before the project is
  // replaced or closed and before frames are deleted, moved or exchanged,
  // for as long as the answer holds them.
  TProjectSubscription AddGuard(TProjectGuard guard);

  // Asks every guard, as an operation that replaces the project or moves
  // frames does; false at the first that refuses. For a caller that asks
  // more before such an operation (whether to save the old project).
  bool AskGuards();

  // The view of the windows, none while there is none.
  TProjectView* View() const { return view_; }
  void SetView(TProjectView* view) { view_ = view; }

private:
  friend class TProjectSubscription;
  // Removes the listener or guard id.
  void Unsubscribe(int id);
  void Tell(const TProjectChange& change);
  // Runs edit, marks the project changed and tells change, also when edit
  // throws.
  void Edit(const std::function<void(TGIFImage&)>& edit, const TProjectChange& change);

  std::unique_ptr<TGIFImage> image_;
  std::string fileName_;
  bool modified_ = false;
  int nextId_ = 0;
  std::vector<std::pair<int, TProjectListener>> listeners_;
  std::vector<std::pair<int, TProjectGuard>> guards_;
  TProjectView* view_ = nullptr;
  // What the subscriptions know this project by; emptied when it goes.
  std::shared_ptr<TProject*> self_;
};

// The project of the running editor, which the main window owns and
// registers; none while there is no main window. The windows reach the
// project through it.
TProject* EditorProject();
void SetEditorProject(TProject* project);
