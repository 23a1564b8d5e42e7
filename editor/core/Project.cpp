// The project object: its image, name and flags, the frame operations, and
// the listeners and guards around them.
#include "editor/core/Project.h"

#include "editor/core/PictureKeepingEdits.h"
#include "editor/core/FrameStore.h"
#include "gif/GIFSubImage.h"

namespace {
TProject* editorProject = nullptr;
}  // namespace

TProject* EditorProject() { return editorProject; }
void SetEditorProject(TProject* project) { editorProject = project; }

TProject::TProject() = default;

TProject::~TProject() {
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
  if (!AskGuards()) return false;
  image_ = std::move(image);
  fileName_ = fileName;
  modified_ = false;
  Tell({TProjectEvent::Replaced});
  return true;
}

bool TProject::Close() {
  if (!AskGuards()) return false;
  image_.reset();
  modified_ = false;
  Tell({TProjectEvent::Replaced});
  return true;
}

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
  modified_ = true;
  Tell(change);
}

bool TProject::DeleteFrames(std::vector<Integer> indices) {
  if (!image_ || !AskGuards()) return false;
  Edit([&](TGIFImage& image) { DeleteFramesKeepingPictures(image, std::move(indices)); },
       {TProjectEvent::FramesChanged});
  return true;
}

bool TProject::MoveFrame(Integer from, Integer to) {
  if (!image_ || !AskGuards()) return false;
  Edit([&](TGIFImage& image) { MoveFrameKeepingPictures(image, from, to); }, {TProjectEvent::FramesChanged});
  return true;
}

bool TProject::ExchangeFrames(Integer a, Integer b) {
  if (!image_ || !AskGuards()) return false;
  Edit([&](TGIFImage& image) { ExchangeFramesKeepingPictures(image, a, b); }, {TProjectEvent::FramesChanged});
  return true;
}

Integer TProject::AppendFrame(TPersistent* source, const std::function<void(TGIFSubImage&)>& finish) {
  Integer index = -1;
  Edit(
      [&](TGIFImage& image) {
        index = image.AppendFrame(source);
        if (finish) finish(*image.Images->FrameAt(index));
      },
      {TProjectEvent::FramesChanged});
  return index;
}

void TProject::StoreFrame(Integer index, TBitmap& picture, const TPixelMask* transparent) {
  Edit(
      [&](TGIFImage& image) {
        StoreFrameKeepingPictures(image, index, [&] { StoreFramePicture(image, index, picture, transparent); });
      },
      {TProjectEvent::PixelsChanged, index});
}

void TProject::EditPixels(const std::function<void(TGIFImage&)>& edit) {
  Edit(edit, {TProjectEvent::PixelsChanged});
}

void TProject::EditExtensions(Integer frame, const std::function<void(TGIFImage&)>& edit) {
  Edit(edit, {TProjectEvent::ExtensionsChanged, frame});
}

void TProject::EditColorTable(const std::function<void(TGIFImage&)>& edit) {
  Edit(edit, {TProjectEvent::ColorTableChanged});
}

int TProject::AddListener(TProjectListener listener) {
  listeners_.emplace_back(++nextId_, std::move(listener));
  return nextId_;
}

void TProject::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

int TProject::AddGuard(TProjectGuard guard) {
  guards_.emplace_back(++nextId_, std::move(guard));
  return nextId_;
}

void TProject::RemoveGuard(int id) {
  std::erase_if(guards_, [id](const auto& entry) { return entry.first == id; });
}
