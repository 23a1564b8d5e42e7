// The GIF wizard's animation: frames from a background picture (or blank
// ones), a line of text, one of the transitions over them, and every
// frame's delay and the looping. The wizard's window collects the request
// and hands over the project image and the preview's copy.
#pragma once

#include <functional>
#include <string>

#include "editor/core/effects/Transitions.h"

enum TWizardEffect { weNone, weFallWall, weRain, weMoveApart, weLines };

struct TWizardRequest {
  TGraphic* Background = nullptr;  // none: blank frames of Width x Height
  Integer Width = 0, Height = 0;
  Integer Count = 0;
  Integer DelayMilliseconds = 0;
  bool Loop = false;
  std::string Text;
  TFont* Font = nullptr;
  Integer TextLeft = 0, TextTop = 0;
  TWizardEffect Effect = weNone;
  // Options of each effect's page.
  TFallWallOptions FallWall;
  bool FullRound = false, FallWallPalette = true, FallWallCopy = false;
  bool RainPalette = true, RainCopy = false;
  TMoveApartOptions MoveApart;
  bool MoveApartPalette = true, MoveApartCopy = false;
  TLinesOptions Lines;
  bool LinesPalette = true, LinesCopy = true;
};

inline constexpr const char* kZeroParameterMessage = "One of parameter = 0.";
inline constexpr const char* kFullRoundMessage = "\"Full round\" needs 3 frames or more.";

// The message for a request that cannot be built (a count, width or height
// of 0 or below, a count of lines below 1, a full round of fewer than 3
// frames); empty when it can.
std::string CheckWizardRequest(const TWizardRequest& request);

// A delay in milliseconds as hundredths of a second, halves to even.
Word WizardDelay(Integer milliseconds);

// Builds the animation into project, an empty image: the frames, the
// background, the text, the effect and the extensions. freshCopy gives the
// preview a fresh copy of the project and answers it; the frame pictures are
// drawn on it and stored into the project through store.
void BuildWizardAnimation(TGIFImage& project, const TWizardRequest& request,
                          const std::function<TGIFImage&()>& freshCopy, const TStoreFrameCallback& store);
