// The project object: its image, name and flags, the frame operations, and
// the listeners and guards around them.
#include "editor/core/Project.h"

#include <algorithm>

#include "editor/core/PictureKeepingEdits.h"
#include "editor/core/FrameStore.h"
#include "gif/ColorReduction.h"
#include "gif/GIFOptimize.h"
#include "gif/GIFSubImage.h"

namespace {
// Holds one image and sends changes to it through Edit, which runs the change, sets the modified
// flag and tells the listeners. Replacing, closing, deleting, moving and exchanging first ask the
// guards, any of which can refuse; storing, appending and recolouring do not. Deleting, moving,
// exchanging and storing leave the pixel work to the picture-keeping functions, which list the
// frames they rewrote in the change record the listeners then receive.
TProject* editorProject = nullptr;
}  // namespace

TProject* EditorProject() { return editorProject; }
void SetEditorProject(TProject* project) { editorProject = project; }

TProjectSubscription::TProjectSubscription(TProjectSubscription&& other) noexcept
    : project_(std::move(other.project_)), id_(other.id_) {}

TProjectSubscription& TProjectSubscription::operator=(TProjectSubscription&& other) noexcept {
  if (this != &other) {
    // Cancels the callback held until now; once id_ is overwritten, nothing here could unsubscribe
    // it. Without the self test above, assigning an object to itself would cancel its own
    // subscription.
    Reset();
    project_ = std::move(other.project_);
    id_ = other.id_;
  }
  return *this;
}

TProject* TProjectSubscription::OpenProject() const {
  TProject* project = Project();
  return project && project->IsOpen() ? project : nullptr;
}

void TProjectSubscription::Reset() {
  if (TProject* project = Project()) project->Unsubscribe(id_);
  project_.reset();
}

TProject::TProject() : self_(std::make_shared<TProject*>(this)) {}

// Subscriptions are handed self_, so clearing the pointer inside it lets one that outlives the
// project find null instead of a dangling pointer.
TProject::~TProject() {
  *self_ = nullptr;
  if (editorProject == this) editorProject = nullptr;
}

void TProject::MarkModified() {
  if (image_) modified_ = true;
}

Integer TProject::FrameCount() const { return image_ ? image_->Images->Count() : 0; }

namespace {

// Calls each entry of a list of callbacks, in order, while call answers
// true. The ids come first, so that entries may come and go meanwhile: one
// removed during the round is not called, one added is called from the next
// round on.
template <class F, class Call>
bool EachEntry(const std::vector<std::pair<int, F>>& entries, const Call& call) {
  std::vector<int> ids;
  for (const auto& entry : entries) ids.push_back(entry.first);
  for (int id : ids)
    for (const auto& [entryId, function] : entries)
      if (entryId == id) {
        // A copy: the entry may be removed while it runs.
        const F callback = function;
        if (!call(callback)) return false;
        // Leaves the inner loop at once: the callback may have added or removed entries, which can
        // invalidate the iterators over the vector.
        break;
      }
  return true;
}

}  // namespace

bool TProject::AskGuards() {
  return EachEntry(guards_, [](const TProjectGuard& guard) { return guard(); });
}

void TProject::Tell(const TProjectChange& change) {
  EachEntry(listeners_, [&change](const TProjectListener& listener) {
    listener(change);
    return true;
  });
}

bool TProject::Replace(std::unique_ptr<TGIFImage> image, const std::string& fileName) {
  // Nothing is assigned until the guards agree; after a refusal the image passed in is destroyed
  // with the parameter.
  if (!AskGuards()) return false;
  image_ = std::move(image);
  fileName_ = fileName;
  modified_ = false;
  Tell({.Event = TProjectEvent::Replaced});
  return true;
}

bool TProject::Close() {
  if (!AskGuards()) return false;
  image_.reset();
  modified_ = false;
  Tell({.Event = TProjectEvent::Replaced});
  return true;
}

// Does nothing without an image. The change is held by reference and read only after edit has run,
// so callers let edit fill in Frame or Rewritten on that same object and listeners see the
// finished values.
void TProject::Edit(const std::function<void(TGIFImage&)>& edit, const TProjectChange& change) {
  if (!image_) return;
  try {
    edit(*image_);
  } catch (...) {
    // What was done before the failure stays done, and the windows show it;
    // the failure is the one that goes on.
    modified_ = true;
    try {
      Tell(change);
    } catch (...) {
    }
    throw;
  }
  // Set before Tell, so that a listener already finds the project modified.
  modified_ = true;
  Tell(change);
}

namespace {

// The indices that name frames of a list of count, ascending, each once.
std::vector<Integer> NamedFrames(std::vector<Integer> indices, Integer count) {
  std::erase_if(indices, [count](Integer index) { return index < 0 || index >= count; });
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

}  // namespace

bool TProject::CanDeleteFrames(const std::vector<Integer>& indices) const {
  const std::vector<Integer> named = NamedFrames(indices, FrameCount());
  // At least one frame must remain. With 5 frames, {4, 1, 1, 9} becomes {1, 4} and passes; with 2
  // frames, {0, 1} names both and is refused.
  return !named.empty() && Integer(named.size()) < FrameCount();
}

bool TProject::DeleteFrames(std::vector<Integer> indices) {
  if (!CanDeleteFrames(indices) || !AskGuards()) return false;
  // A guard may have changed the frames: the numbers are taken afterwards.
  TProjectChange change{.Event = TProjectEvent::FramesDeleted};
  change.Frames = NamedFrames(std::move(indices), FrameCount());
  // Tested again because a guard may have shortened the list: if frames {0, 1} of 3 were named and
  // a guard deleted one, they would now be the whole list.
  if (change.Frames.empty() || Integer(change.Frames.size()) >= FrameCount()) return false;
  Edit([&](TGIFImage& image) { DeleteFramesKeepingPictures(image, change.Frames, &change.Rewritten); }, change);
  return true;
}

bool TProject::MoveFrame(Integer from, Integer to) {
  if (!image_ || !AskGuards()) return false;
  TProjectChange change{.Event = TProjectEvent::FrameMoved, .Frame = from, .To = to};
  Edit([&](TGIFImage& image) { MoveFrameKeepingPictures(image, from, to, &change.Rewritten); }, change);
  return true;
}

bool TProject::ExchangeFrames(Integer a, Integer b) {
  if (!image_ || !AskGuards()) return false;
  TProjectChange change{.Event = TProjectEvent::FramesExchanged, .Frame = a, .To = b};
  Edit([&](TGIFImage& image) { ExchangeFramesKeepingPictures(image, a, b, &change.Rewritten); }, change);
  return true;
}

Integer TProject::AppendFrame(TPersistent* source, const std::function<void(TGIFSubImage&)>& finish) {
  TProjectChange change{.Event = TProjectEvent::FrameAppended};
  Edit(
      [&](TGIFImage& image) {
        // The index is known only once the frame exists, so it enters the change here; finish then
        // runs before the listeners hear of the frame.
        change.Frame = image.AppendFrame(source);
        if (finish) finish(*image.Images->FrameAt(change.Frame));
      },
      change);
  // A listener may have closed the project during Edit, so the image is tested again; -1 also
  // answers a call made with no image.
  return image_ ? change.Frame : -1;
}

void TProject::StoreFrame(Integer index, TBitmap& picture, const TPixelMask* transparent) {
  TProjectChange change{.Event = TProjectEvent::PixelsChanged, .Frame = index};
  Edit(
      [&](TGIFImage& image) {
        StoreFrameKeepingPictures(
            image, index, [&] { StoreFramePicture(image, index, picture, transparent); }, &change.Rewritten);
      },
      change);
}

void TProject::EditPixels(const std::function<void(TGIFImage&)>& edit) {
  Edit(edit, {.Event = TProjectEvent::PixelsChanged});
}

void TProject::EditExtensions(Integer frame, const std::function<void(TGIFImage&)>& edit) {
  Edit(edit, {.Event = TProjectEvent::ExtensionsChanged, .Frame = frame});
}

void TProject::SetGlobalColor(Integer index, TColor color) {
  // With 4 used entries, index 3 is set, while index 4 is ignored and leaves the modified flag
  // alone.
  if (!image_ || index < 0 || index >= image_->GlobalColorTable().UsedEntries()) return;
  const TProjectChange change{.Event = TProjectEvent::ColorTableChanged, .Entry = index};
  Edit(
      [&](TGIFImage& image) {
        image.GlobalColorTable().SetEntry(index, color);
        // Cached renderings were drawn with the old colour and would go on showing it.
        image.DropCachedRendering();
      },
      change);
}

void TProject::Optimize(const TOptimizeSettings& settings, Integer frame) {
  if (!image_) return;
  const auto picture = [&]() -> TBitmap* {
    TGIFImageList& frames = *image_->Images;
    TBitmap* bitmap = frame >= 0 && frame < frames.Count() ? frames.FrameAt(frame)->RenderedBitmap() : nullptr;
    if (!bitmap) throw EInvalidGraphicOperation("The current frame has no picture to reduce");
    return bitmap;
  };
  // Called only for its check: a frame without a picture throws here, before any setting changes
  // or any listener is told.
  if (frame != kAllFrames) picture();
  // The settings are stored and announced as a change of their own; the second edit reads them
  // back from the image.
  Edit(
      [&](TGIFImage& image) {
        image.ReductionMethod = settings.Method;
        image.CodeKind = settings.CodeKind;
        image.ChangeReductionBits(settings.Bits);
      },
      {.Event = TProjectEvent::SettingsChanged});
  TProjectChange change{.Event = TProjectEvent::PixelsChanged, .Frame = frame};
  Edit(
      [&](TGIFImage& image) {
        if (settings.DropCaches) image.DropCachedRendering();
        if (frame == kAllFrames) {
          image.Streamline(sfCropTransparent | sfSortColorTables | sfReduceColors, image.ReductionMethod,
                           image.DitherKind, image.ReductionBits);
          return;
        }
        // The bitmap is fetched anew, because listeners have run since the first check and
        // dropping the caches may have discarded it. The reduced picture and the mask must both be
        // complete before the store below replaces the pixels they come from.
        const std::unique_ptr<TBitmap> reduced =
            ReduceToPalette(*picture(), image.ReductionMethod, image.DitherKind, image.ReductionBits, nullptr);
        // Fewer colours, the same picture: its transparent pixels stay so.
        const TPixelMask transparent = TransparentPixels(*image.Images->FrameAt(frame));
        StoreFrameKeepingPictures(
            image, frame, [&] { StoreFramePicture(image, frame, *reduced, &transparent); }, &change.Rewritten);
      },
      change);
}

TProjectSubscription TProject::AddListener(TProjectListener listener) {
  // Listeners and guards draw their ids from one counter, so an id never stands in both lists:
  // with the counter at 4, a listener gets 5 and a guard added next gets 6.
  listeners_.emplace_back(++nextId_, std::move(listener));
  return {self_, nextId_};
}

TProjectSubscription TProject::AddGuard(TProjectGuard guard) {
  guards_.emplace_back(++nextId_, std::move(guard));
  return {self_, nextId_};
}

// Needs only the id, not the kind of callback, since both lists are searched; an id found in
// neither removes nothing.
void TProject::Unsubscribe(int id) {
  const auto same = [id](const auto& entry) { return entry.first == id; };
  std::erase_if(listeners_, same);
  std::erase_if(guards_, same);
}
