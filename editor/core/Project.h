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

// The kinds of change a listener hears of.
enum class TProjectEvent {
  Replaced,           // another image (or none) is the project: open, create, close, wizards
  FramesChanged,      // frames were added, deleted, moved or exchanged
  PixelsChanged,      // the pictures of one frame, or of many, were rewritten
  ExtensionsChanged,  // a frame's extension blocks were edited, added or deleted
  ColorTableChanged,  // the global colour table was edited
};

struct TProjectChange {
  TProjectEvent Event;
  // The frame of a PixelsChanged or ExtensionsChanged about one frame; -1
  // when the change is about many frames or none in particular.
  Integer Frame = -1;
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

  // Frame operations (0-based frame numbers); each keeps what every
  // remaining frame shows. FramesChanged. Each answers false, changing
  // nothing, when no project is open or a guard refused.
  bool DeleteFrames(std::vector<Integer> indices);
  bool MoveFrame(Integer from, Integer to);
  bool ExchangeFrames(Integer a, Integer b);
  // Appends a frame made from source with the image's reduction settings;
  // finish, when given, completes the new frame before the listeners hear
  // of it. Answers the new frame's index, -1 without a project.
  // FramesChanged.
  Integer AppendFrame(TPersistent* source, const std::function<void(TGIFSubImage&)>& finish = {});
  // Puts picture into frame index (StoreFramePicture, with the pixels
  // that stay transparent); the frames after it that built on what it
  // showed are rewritten to show what they showed. PixelsChanged(index).
  void StoreFrame(Integer index, TBitmap& picture, const TPixelMask* transparent = nullptr);
  // Runs edit on the project image, which rewrites the pictures of frames
  // in place (effects, optimisation), then tells the listeners once:
  // PixelsChanged for all frames, also when edit fails after it began.
  void EditPixels(const std::function<void(TGIFImage&)>& edit);
  // Runs edit on the extension blocks of frame (or of the image).
  // ExtensionsChanged(frame).
  void EditExtensions(Integer frame, const std::function<void(TGIFImage&)>& edit);
  // Runs edit on the global colour table. ColorTableChanged.
  void EditColorTable(const std::function<void(TGIFImage&)>& edit);

  // Listeners hear every change, in the order they were added; a listener
  // may add or remove listeners while it runs. The answer names it.
  int AddListener(TProjectListener listener);
  void RemoveListener(int id);
  // Guards are asked, in the order they were added, before the project is
  // replaced or closed and before frames are deleted, moved or exchanged.
  int AddGuard(TProjectGuard guard);
  void RemoveGuard(int id);

  // Asks every guard, as an operation that replaces the project or moves
  // frames does; false at the first that refuses. For a caller that asks
  // more before such an operation (whether to save the old project).
  bool AskGuards();

  // The view of the windows, none while there is none.
  TProjectView* View() const { return view_; }
  void SetView(TProjectView* view) { view_ = view; }

private:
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
};

// The project of the running editor, which the main window owns and
// registers; none while there is no main window. The windows reach the
// project through it.
TProject* EditorProject();
void SetEditorProject(TProject* project);
