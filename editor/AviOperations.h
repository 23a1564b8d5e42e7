// Converting a video into a GIF file and saving a shown copy as a video, as
// the main window runs them: one at a time, with the progress in the
// window's progress bar and the converted frames in the preview's still
// picture. The window keeps off meanwhile the commands that would replace,
// close or change the project, and closes only once the operation has ended.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gif/GIFImage.h"
#include "platform/ui/ComCtrls.h"

class TAviOperations {
public:
  // What the window does around an operation.
  struct THooks {
    // true when an operation starts: the commands that would replace, close
    // or change the project go off; false when it has ended: they follow
    // the project again.
    std::function<void(bool running)> Running;
    // Frames that the video's header promises and its data lacks, told as
    // the project's warnings are: the user may go on with the frames there
    // are or abort.
    TGIFWarning Warning;
    // Closes the window, when that was asked while an operation ran.
    std::function<void()> Close;
  };

  TAviOperations(TProgressBar& progress, THooks hooks);

  // Whether a conversion or an export is running.
  bool Running() const { return running_; }
  // Asked while an operation runs whether the window may close: not now,
  // but once the operation has ended. Answers whether it must wait.
  bool DeferClose();

  // The video as a new image; the bar shows the conversion done.
  std::unique_ptr<TGIFImage> ConvertToGif(const std::string& fileName);
  // Converts the AVI file into a GIF file beside it and answers that file's
  // name; none when the user keeps an existing GIF file of that name, or
  // when the window closes after it.
  std::string ConvertToGifFile(const std::string& fileName);
  // Writes copy, the shown copy, as a video.
  void Export(TGIFImage& copy, const std::string& fileName);

private:
  // Runs a conversion or an export with the arrow-and-hour-glass cursor.
  void Run(const std::function<void()>& operation);
  // Closes the window when that was asked while an operation ran.
  bool CloseIfRequested();

  TProgressBar& progress_;
  THooks hooks_;
  bool running_ = false;
  bool closeAfter_ = false;
};
