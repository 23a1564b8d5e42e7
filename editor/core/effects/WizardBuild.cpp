/*
 * Turns a wizard request into frames in an empty project image. Blank frames are appended first,
 * then the background, the text and the transition are drawn on pictures of a copy and handed to
 * the store, and last the looping and the delays are set on the project itself. A stored picture
 * reaches later steps only through another call of freshCopy, so the copy is renewed between steps
 * that build on each other.
 */
#include "editor/core/effects/WizardBuild.h"

#include <algorithm>

#include "gif/GIFExtensions.h"
#include "platform/graphics/Bitmap.h"

// The first rule broken decides the message. A full round needs 3 frames because its second run
// divides by n - k - 1 with k = n / 2: 3 frames give a divisor of 1, 2 frames would give 0.
std::string CheckWizardRequest(const TWizardRequest& request) {
  if (request.Count <= 0 || request.Width <= 0 || request.Height <= 0) return kZeroParameterMessage;
  if (request.Effect == weLines && request.Lines.Lines < 1) return kLinesMessage;
  if (request.Effect == weFallWall && request.FullRound && request.Count < 3) return kFullRoundMessage;
  return {};
}

Word WizardDelay(Integer milliseconds) {
  // 25 ms gives 2 and 35 ms gives 4. The clamp comes before the cast, so that 655360 ms stays at
  // 65535 instead of wrapping to 0; a negative delay gives 0.
  const Int64 hundredths = Round(milliseconds / 10.0);
  return Word(std::clamp<Int64>(hundredths, 0, 0xFFFF));
}

namespace {
// Holds references to the caller's arguments, so it must not outlive the call that made it.
class TBuild {
public:
  TBuild(TGIFImage& project, const TWizardRequest& request, const std::function<TGIFImage&()>& freshCopy,
         const TStoreFrameCallback& store)
      : project_(project), request_(request), freshCopy_(freshCopy), store_(store) {}

  void Run() {
    const Integer n = request_.Count;
    {
      TBitmap blank;  // a new bitmap is white
      blank.SetSize(request_.Width, request_.Height);
      for (Integer i = 0; i < n; ++i) project_.AppendFrame(&blank);
    }
    TGIFImage* copy = &freshCopy_();
    if (request_.Background) {
      for (Integer i = 0; i < n; ++i) {
        TBitmap* picture = copy->Images->FrameAt(i)->RenderedBitmap();
        picture->Assign(request_.Background);
        store_(i, *picture);
      }
      copy = &freshCopy_();
    }
    Effect(*copy);
    Extensions();
  }

private:
  // The text on frame index of the copy, stored into the project; the
  // answer is a fresh copy, in which the frame shows the text, for the
  // effects to draw from.
  TGIFImage& Text(TGIFImage& copy, Integer index) {
    TBitmap* picture = copy.Images->FrameAt(index)->RenderedBitmap();
    if (!picture) return copy;
    TFont fallback;
    DrawTransparentText(*picture, request_.Font ? *request_.Font : fallback, request_.TextLeft,
                        request_.TextTop, request_.Text);
    store_(index, *picture);
    return freshCopy_();
  }

  static TTransitionRun Run(Integer first, Integer last, Integer sizeFrame, Integer divisor, bool palette,
                            Integer copySource) {
    TTransitionRun run;
    run.First = first;
    run.Last = last;
    run.SizeFrame = sizeFrame;
    run.Divisor = divisor;
    run.UsePalette = palette;
    run.CopySource = copySource;
    return run;
  }

  void Effect(TGIFImage& start) {
    TGIFImage* copy = &start;
    const Integer n = request_.Count;
    switch (request_.Effect) {
      case weNone:
        for (Integer i = 0; i < n; ++i) copy = &Text(*copy, i);
        break;
      case weFallWall: {
        // In a full round of 10 frames k is 5: the first run rewrites frames 0 to 3 towards frame
        // 4, the second, reversed, frames 5 to 8 towards frame 9. The text goes on each run's last
        // frame, which the run only reads, so it comes in with the wall.
        const Integer k = request_.FullRound ? n / 2 : n;
        copy = &Text(*copy, k - 1);
        RunFallWall(*copy,
                    Run(0, k - 1, k - 1, k, request_.FallWallPalette, request_.FallWallCopy ? 0 : -1),
                    request_.FallWall, store_);
        if (!request_.FullRound) break;
        TFallWallOptions back = request_.FallWall;
        back.Direction = ReversedDirection(back.Direction);
        copy = &Text(*copy, n - 1);
        RunFallWall(*copy,
                    Run(k, n - 1, n - 1, n - k - 1, request_.FallWallPalette, request_.FallWallCopy ? k : -1),
                    back, store_);
        break;
      }
      case weRain:
        copy = &Text(*copy, n - 1);
        RunRain(*copy, Run(0, n - 1, n - 1, 1, request_.RainPalette, request_.RainCopy ? 0 : -1), store_);
        break;
      case weMoveApart:
        // The text goes on frame 0, while the band is cut from the last frame, which has none.
        copy = &Text(*copy, 0);
        RunMoveApart(*copy, Run(0, n - 1, n - 1, n, request_.MoveApartPalette, request_.MoveApartCopy ? 0 : -1),
                     request_.MoveApart, store_);
        break;
      case weLines: {
        copy = &Text(*copy, 0);
        TTransitionRun run = Run(0, n - 1, 0, n, request_.LinesPalette, request_.LinesCopy ? n - 1 : -1);
        // The stripes are cut from frame 0, whose picture is also the first one drawn on; copying
        // the last frame over it would lose them before they are used.
        run.CopyOnFirst = false;
        RunLines(*copy, run, request_.Lines, store_);
        break;
      }
    }
  }

  // The looping extension on frame 0 and every frame's delay, each only
  // once: a frame that kept one through the store has it set instead.
  void Extensions() {
    const Word delay = WizardDelay(request_.DelayMilliseconds);
    if (request_.Loop) {
      TGIFSubImage& first = *project_.Images->FrameAt(0);
      TGIFAppExtNSLoop* loop = nullptr;
      for (Integer i = 0; i < first.ExtensionList->Count() && !loop; ++i)
        loop = dynamic_cast<TGIFAppExtNSLoop*>(first.ExtensionList->GetItem(i));
      if (loop) {
        // A count of 0 repeats the animation without end.
        loop->LoopCount = 0;
      } else {
        // Before a graphic control extension that the frame may have kept.
        first.ExtensionList->Move(first.ExtensionList->Add(std::make_unique<TGIFAppExtNSLoop>(&first)), 0);
      }
    }
    for (Integer i = 0; i < project_.Images->Count(); ++i) {
      TGIFSubImage& frame = *project_.Images->FrameAt(i);
      if (!frame.ControlExtension) frame.ExtensionList->Add(std::make_unique<TGIFGraphicControlExtension>(&frame));
      frame.ControlExtension->StoreDelay(delay);
    }
  }

  TGIFImage& project_;
  const TWizardRequest& request_;
  const std::function<TGIFImage&()>& freshCopy_;
  const TStoreFrameCallback& store_;
};
}  // namespace

// Expects a request that CheckWizardRequest passes; nothing is checked again here.
void BuildWizardAnimation(TGIFImage& project, const TWizardRequest& request,
                          const std::function<TGIFImage&()>& freshCopy, const TStoreFrameCallback& store) {
  TBuild(project, request, freshCopy, store).Run();
}
