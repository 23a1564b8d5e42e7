// The main window's Effect menu: a run of frames becomes a transition from
// its first frame to its last through one of the four effect dialogs.
#include "editor/FallWallDlg.h"
#include "editor/core/PictureKeepingEdits.h"
#include "editor/LinesDlg.h"
#include "editor/Main.h"
#include "editor/MoveApart.h"
#include "editor/Preview.h"
#include "editor/RainDFlg.h"

namespace {
void ShowError(const std::string& message) {
  Application->MessageBox(message, "Error!", MB_OK | MB_ICONINFORMATION);
}

// The run of a dialog's first frame and count: the first rewritten frame,
// the last frame (the one the run turns into), the size from it, the copy
// option's frame the first one. False after the message of a run that
// cannot go.
bool ReadRun(TEffectForm& form, Integer frameCount, bool dividesByCount, TTransitionRun& run) {
  const Integer first = StrToInt(form.FirstFrame->Text());
  const Integer count = StrToInt(form.CountFrame->Text());
  const std::string problem = CheckEffectRun(first, count, frameCount, dividesByCount);
  if (!problem.empty()) {
    ShowError(problem);
    return false;
  }
  run.First = first - 1;
  run.Last = run.First + count - 1;
  run.SizeFrame = run.Last;
  run.Divisor = count - 1;
  run.UsePalette = form.UsePaslette->Checked();
  run.CopySource = form.CopyFrame->Checked() ? run.First : -1;
  return true;
}

Integer ProjectFrames() { return Rozora->Project.FrameCount(); }
}  // namespace

void TRozora::RunEffect(TCursor cursor,
                        const std::function<void(TGIFImage& copy, const TStoreFrameCallback& store)>& effect) {
  TGIFImage* copy = ShownCopy();
  if (!copy || !Project.IsOpen()) return;
  TCursorOverride wait(cursor);
  struct Finish {
    TRozora& window;
    ~Finish() { window.StatusBar->Panels(0)->SetText("Ready"); }
  } finish{*this};
  // The effect draws on the pictures of the preview's copy; the frames of
  // the project come to show them, and keep their timing, disposal,
  // comments and looping, and the frames after the run keep what they show.
  // Frames rewritten before a failure stay in the project.
  Project.EditPixels([&](TGIFImage& project) {
    const TStoreFrameCallback store = [&project](Integer index, TBitmap& picture) {
      ShowFramePictures(project, index, {&picture});
    };
    effect(*copy, store);
  });
}

void TRozora::Fallwall1Click(TPersistent*) {
  if (FallWallForm->ShowModal() != mrOk) return;
  TTransitionRun run;
  if (!ReadRun(*FallWallForm, ProjectFrames(), true, run)) return;
  const TFallWallOptions options{TFallDirection(std::max(FallWallForm->FallCB->ItemIndex(), 0)),
                                 FallWallForm->Unfold->Checked(), FallWallForm->ScaleCB->Checked()};
  RunEffect(crHourGlass, [&](TGIFImage& copy, const TStoreFrameCallback& store) {
    RunFallWall(copy, run, options, store);
  });
}

void TRozora::Rain1Click(TPersistent*) {
  if (RainForm->ShowModal() != mrOk) return;
  TTransitionRun run;
  if (!ReadRun(*RainForm, ProjectFrames(), false, run)) return;
  RunEffect(crAppStart, [&](TGIFImage& copy, const TStoreFrameCallback& store) {
    RunRain(copy, run, store, [this](Integer index) {
      StatusBar->Panels(0)->SetText("Build image:" + std::to_string(index));
      StatusBar->Repaint();
    });
  });
}

void TRozora::Moveapart1Click(TPersistent*) {
  if (MoveApartForm->ShowModal() != mrOk) return;
  TTransitionRun run;
  if (!ReadRun(*MoveApartForm, ProjectFrames(), true, run)) return;
  const TMoveApartOptions options{MoveApartForm->Vertical->Checked(), MoveApartForm->IncreaseButton->Checked(),
                                  MoveApartForm->Scale->Checked()};
  RunEffect(crHourGlass, [&](TGIFImage& copy, const TStoreFrameCallback& store) {
    RunMoveApart(copy, run, options, store);
  });
}

void TRozora::Lines1Click(TPersistent*) {
  if (LinesForm->ShowModal() != mrOk) return;
  TTransitionRun run;
  if (!ReadRun(*LinesForm, ProjectFrames(), true, run)) return;
  const TLinesOptions options{LinesForm->Vert->Checked(), StrToInt(LinesForm->EditCount->Text())};
  if (options.Lines < 1) return ShowError(kLinesMessage);
  // The stripes come from the first frame over the last one.
  run.SizeFrame = run.First;
  run.CopySource = LinesForm->CopyFrame->Checked() ? run.Last : -1;
  run.CopyOnFirst = false;
  RunEffect(crHourGlass, [&](TGIFImage& copy, const TStoreFrameCallback& store) {
    RunLines(copy, run, options, store);
  });
}

void TRozora::Mosaic1Click(TPersistent*) {}
