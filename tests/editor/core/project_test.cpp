// The project object without a display: which notification each operation
// sends (exactly one), the changed flag, replacing and closing, the guards
// that may stop an operation, and listeners that come and go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/core/Project.h"
#include "editor/gif_support.h"
#include "gif/GIFImage.h"
#include "gif/GIFSubImage.h"

namespace {

// A project of three 6 x 4 frames, each filled with its own colour.
std::unique_ptr<TGIFImage> ThreeFrames() {
  giftest::GifSpec spec;
  spec.width = 6;
  spec.height = 4;
  spec.global = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int f = 0; f < 3; ++f) {
    spec.frames.push_back({6, 4, {}, {}});
    spec.pixels.push_back(giftest::Bytes(24, static_cast<unsigned char>(f + 1)));
  }
  auto image = std::make_unique<TGIFImage>();
  TMemoryStream stream{giftest::WriteGif(spec)};
  image->LoadFromStream(stream);
  return image;
}

// The colour of the top-left pixel of frame index as it is rendered.
TColor FrameColor(TGIFImage& image, Integer index) {
  return image.Images->FrameAt(index)->RenderedBitmap()->Canvas()->Pixels(0, 0);
}

std::string EventName(TProjectEvent event) {
  switch (event) {
    case TProjectEvent::Replaced: return "Replaced";
    case TProjectEvent::FramesDeleted: return "FramesDeleted";
    case TProjectEvent::FrameMoved: return "FrameMoved";
    case TProjectEvent::FramesExchanged: return "FramesExchanged";
    case TProjectEvent::FrameAppended: return "FrameAppended";
    case TProjectEvent::PixelsChanged: return "PixelsChanged";
    case TProjectEvent::SettingsChanged: return "SettingsChanged";
    case TProjectEvent::ExtensionsChanged: return "ExtensionsChanged";
    case TProjectEvent::ColorTableChanged: return "ColorTableChanged";
  }
  return "?";
}

// What a listener heard for each change, in order: "Event(frame)", then
// ">to" for a second frame, "[a,b]" for the deleted frames and "#entry" for
// a colour table entry.
struct Heard {
  std::vector<std::string> changes;
  TProjectSubscription listener;
  void Listen(TProject& project) {
    listener = project.AddListener([this](const TProjectChange& change) {
      std::string text = EventName(change.Event) + "(" + std::to_string(change.Frame) + ")";
      if (change.To >= 0) text += ">" + std::to_string(change.To);
      if (!change.Frames.empty()) {
        text += "[";
        for (Integer frame : change.Frames) text += std::to_string(frame) + (frame == change.Frames.back() ? "]" : ",");
      }
      if (change.Entry >= 0) text += "#" + std::to_string(change.Entry);
      changes.push_back(text);
    });
  }
};

struct OperationCase {
  const char* name;
  std::function<void(TProject&)> run;
  std::string heard;       // the one change told
  Integer frames;          // the frame count afterwards
  bool modified;           // the changed flag afterwards
};

class ProjectOperations : public ::testing::TestWithParam<OperationCase> {};

}  // namespace

// Each operation on an open, unchanged project of three frames tells its
// listeners exactly once, of its own kind of change.
TEST_P(ProjectOperations, TellOneChangeOfTheirKind) {
  const OperationCase& test = GetParam();
  TProject project;
  project.Replace(ThreeFrames(), "three.gif");
  ASSERT_FALSE(project.Modified());
  Heard heard;
  heard.Listen(project);
  test.run(project);
  ASSERT_EQ(heard.changes.size(), 1u) << "one notification per operation";
  EXPECT_EQ(heard.changes[0], test.heard);
  EXPECT_EQ(project.FrameCount(), test.frames);
  EXPECT_EQ(project.Modified(), test.modified);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProjectOperations,
    ::testing::Values(
        OperationCase{"Replace", [](TProject& p) { p.Replace(ThreeFrames(), "other.gif"); }, "Replaced(-1)", 3,
                      false},
        OperationCase{"Close", [](TProject& p) { p.Close(); }, "Replaced(-1)", 0, false},
        OperationCase{"Delete", [](TProject& p) { p.DeleteFrames({1}); }, "FramesDeleted(-1)[1]", 2, true},
        OperationCase{"DeleteTwo", [](TProject& p) { p.DeleteFrames({2, 0, 2, 7}); }, "FramesDeleted(-1)[0,2]", 1,
                      true},
        OperationCase{"Move", [](TProject& p) { p.MoveFrame(0, 2); }, "FrameMoved(0)>2", 3, true},
        OperationCase{"Exchange", [](TProject& p) { p.ExchangeFrames(2, 1); }, "FramesExchanged(2)>1", 3, true},
        OperationCase{"Append",
                      [](TProject& p) {
                        TBitmap picture;
                        picture.SetSize(6, 4);
                        p.AppendFrame(&picture);
                      },
                      "FrameAppended(3)", 4, true},
        OperationCase{"Store",
                      [](TProject& p) {
                        TBitmap picture;
                        picture.Assign(p.Image()->Images->FrameAt(1)->RenderedBitmap());
                        p.StoreFrame(1, picture);
                      },
                      "PixelsChanged(1)", 3, true},
        OperationCase{"Pixels", [](TProject& p) { p.EditPixels([](TGIFImage&) {}); }, "PixelsChanged(-1)", 3, true},
        OperationCase{"Extensions", [](TProject& p) { p.EditExtensions(2, [](TGIFImage&) {}); },
                      "ExtensionsChanged(2)", 3, true},
        OperationCase{"GlobalColor", [](TProject& p) { p.SetGlobalColor(1, clRed); }, "ColorTableChanged(-1)#1",
                      3, true}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

// The frame operations move, exchange and delete what the frames show.
TEST(Project, FrameOperationsMoveThePictures) {
  TProject project;
  project.Replace(ThreeFrames(), "");
  TGIFImage& image = *project.Image();
  const TColor a = FrameColor(image, 0), b = FrameColor(image, 1), c = FrameColor(image, 2);
  ASSERT_NE(a, b);
  ASSERT_NE(b, c);
  ASSERT_TRUE(project.MoveFrame(0, 2));
  EXPECT_EQ(FrameColor(*project.Image(), 0), b);
  EXPECT_EQ(FrameColor(*project.Image(), 2), a);
  ASSERT_TRUE(project.ExchangeFrames(0, 1));
  EXPECT_EQ(FrameColor(*project.Image(), 0), c);
  EXPECT_EQ(FrameColor(*project.Image(), 1), b);
  ASSERT_TRUE(project.DeleteFrames({0}));
  ASSERT_EQ(project.FrameCount(), 2);
  EXPECT_EQ(FrameColor(*project.Image(), 0), b);
  EXPECT_EQ(FrameColor(*project.Image(), 1), a);
}

// The last frame stays: a GIF image without frames cannot be saved. Deleting
// every frame, or naming none, is refused before a guard is asked.
TEST(Project, DeletingRefusesToLeaveNoFrame) {
  TProject project;
  project.Replace(ThreeFrames(), "");
  int asked = 0;
  const TProjectSubscription guard = project.AddGuard([&] { return ++asked > 0; });
  Heard heard;
  heard.Listen(project);
  struct Case {
    std::vector<Integer> frames;
    bool deletes;
  };
  for (const Case& test : {Case{{0, 1, 2}, false}, Case{{2, 1, 0, 1}, false}, Case{{}, false}, Case{{3, -1}, false},
                           Case{{0, 1, 5}, true}}) {
    EXPECT_EQ(project.CanDeleteFrames(test.frames), test.deletes) << ::testing::PrintToString(test.frames);
  }
  EXPECT_FALSE(project.DeleteFrames({0, 1, 2}));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(heard.changes.empty());
  EXPECT_EQ(project.FrameCount(), 3);
  EXPECT_TRUE(project.DeleteFrames({0, 1}));
  EXPECT_FALSE(project.DeleteFrames({0})) << "the only frame";
  EXPECT_EQ(project.FrameCount(), 1);
  EXPECT_EQ(heard.changes, (std::vector<std::string>{"FramesDeleted(-1)[0,1]"}));
}

// The optimisation writes its settings, told apart from the pixels, then
// reduces every frame or the one it is given; that is all it tells.
TEST(Project, OptimizeTellsItsSettingsThenTheFramesItReduced) {
  for (const Integer frame : {kAllFrames, Integer(1)}) {
    SCOPED_TRACE(frame);
    TProject project;
    project.Replace(ThreeFrames(), "");
    const TColor other = FrameColor(*project.Image(), 2);
    Heard heard;
    heard.Listen(project);
    project.Optimize({.Method = rdBlackWhite, .Bits = 5, .CodeKind = ckRunLength}, frame);
    EXPECT_EQ(heard.changes,
              (std::vector<std::string>{"SettingsChanged(-1)", "PixelsChanged(" + std::to_string(frame) + ")"}));
    EXPECT_EQ(project.Image()->ReductionMethod, rdBlackWhite);
    EXPECT_EQ(project.Image()->ReductionBits, 5);
    EXPECT_EQ(project.Image()->CodeKind, ckRunLength);
    if (frame != kAllFrames) {
      const TColor reduced = FrameColor(*project.Image(), frame);
      EXPECT_TRUE(reduced == clBlack || reduced == clWhite) << std::hex << reduced;
      EXPECT_EQ(FrameColor(*project.Image(), 2), other) << "the other frames stay";
    }
  }
  // A frame that is not there is refused before anything is written.
  TProject project;
  project.Replace(ThreeFrames(), "");
  Heard heard;
  heard.Listen(project);
  EXPECT_THROW(project.Optimize({.Method = rdBlackWhite, .Bits = 5}, 3), EInvalidGraphicOperation);
  EXPECT_TRUE(heard.changes.empty());
  EXPECT_NE(project.Image()->ReductionMethod, rdBlackWhite);
}

// Replacing frees nothing the caller still holds and takes the new name;
// closing keeps the name (Save as starts in its folder) and clears the flag.
TEST(Project, ReplaceAndCloseSetNameOpenAndChangedFlags) {
  TProject project;
  EXPECT_FALSE(project.IsOpen());
  EXPECT_EQ(project.FrameCount(), 0);
  project.MarkModified();
  EXPECT_FALSE(project.Modified()) << "nothing to change without a project";
  EXPECT_FALSE(project.DeleteFrames({0}));
  EXPECT_EQ(project.AppendFrame(nullptr), -1);

  auto first = ThreeFrames();
  TGIFImage* image = first.get();
  ASSERT_TRUE(project.Replace(std::move(first), "/tmp/a.gif"));
  EXPECT_TRUE(project.IsOpen());
  EXPECT_EQ(project.Image(), image);
  EXPECT_EQ(project.FileName(), "/tmp/a.gif");
  project.MarkModified();
  EXPECT_TRUE(project.Modified());
  project.MarkSaved();
  EXPECT_FALSE(project.Modified());
  project.ExchangeFrames(0, 1);
  ASSERT_TRUE(project.Modified());

  ASSERT_TRUE(project.Replace(ThreeFrames(), ""));
  EXPECT_FALSE(project.Modified()) << "a new project is unchanged";
  EXPECT_EQ(project.FileName(), "");
  project.SetFileName("/tmp/b.gif");
  project.MoveFrame(0, 1);
  ASSERT_TRUE(project.Close());
  EXPECT_FALSE(project.IsOpen());
  EXPECT_EQ(project.Image(), nullptr);
  EXPECT_FALSE(project.Modified());
  EXPECT_EQ(project.FileName(), "/tmp/b.gif");
}

// A guard is asked before every operation that replaces the project or
// moves or removes frames; when it refuses, nothing changes and nothing is
// told. Storing, appending and edits in place do not ask.
TEST(Project, AGuardThatRefusesStopsReplacingMovingAndDeleting) {
  TProject project;
  project.Replace(ThreeFrames(), "kept.gif");
  TGIFImage* image = project.Image();
  const TColor first = FrameColor(*image, 0);
  int asked = 0;
  bool allow = false;
  TProjectSubscription guard = project.AddGuard([&] {
    ++asked;
    return allow;
  });
  Heard heard;
  heard.Listen(project);

  EXPECT_FALSE(project.DeleteFrames({0}));
  EXPECT_FALSE(project.MoveFrame(0, 2));
  EXPECT_FALSE(project.ExchangeFrames(0, 1));
  EXPECT_FALSE(project.Replace(ThreeFrames(), "new.gif"));
  EXPECT_FALSE(project.Close());
  EXPECT_EQ(asked, 5);
  EXPECT_TRUE(heard.changes.empty());
  EXPECT_EQ(project.Image(), image);
  EXPECT_EQ(project.FileName(), "kept.gif");
  EXPECT_EQ(project.FrameCount(), 3);
  EXPECT_EQ(FrameColor(*image, 0), first);
  EXPECT_FALSE(project.Modified());

  TBitmap picture;
  picture.Assign(image->Images->FrameAt(0)->RenderedBitmap());
  project.StoreFrame(0, picture);
  project.AppendFrame(&picture);
  project.EditExtensions(0, [](TGIFImage&) {});
  EXPECT_EQ(asked, 5) << "operations that keep every frame's place ask nobody";

  allow = true;
  EXPECT_TRUE(project.DeleteFrames({3}));
  EXPECT_EQ(asked, 6);
  EXPECT_EQ(project.FrameCount(), 3);

  guard.Reset();
  allow = false;
  EXPECT_TRUE(project.MoveFrame(0, 1));
  EXPECT_EQ(asked, 6) << "a removed guard is not asked";
}

// A guard may do its own work on the project before it answers (the frame
// editor stores its frame): that is told before the operation's change, and
// the operation then acts on the stored frame.
TEST(Project, AGuardMayStoreIntoTheProjectBeforeTheOperation) {
  TProject project;
  project.Replace(ThreeFrames(), "");
  const TColor second = FrameColor(*project.Image(), 1);
  TBitmap painted;
  painted.Assign(project.Image()->Images->FrameAt(0)->RenderedBitmap());
  painted.Canvas()->SetPixels(0, 0, second);
  TProjectSubscription guard;
  guard = project.AddGuard([&] {
    project.StoreFrame(0, painted);
    guard.Reset();
    return true;
  });
  Heard heard;
  heard.Listen(project);
  ASSERT_TRUE(project.ExchangeFrames(0, 2));
  EXPECT_EQ(heard.changes, (std::vector<std::string>{"PixelsChanged(0)", "FramesExchanged(0)>2"}));
  EXPECT_EQ(FrameColor(*project.Image(), 2), second) << "the stored picture moved with its frame";
}

// Listeners are told in the order they were added; one removed during a
// round is not told any more, one added is told from the next round on.
TEST(Project, ListenersComeAndGoDuringARound) {
  TProject project;
  project.Replace(ThreeFrames(), "");
  std::string heard;
  TProjectSubscription first, second, added;
  first = project.AddListener([&](const TProjectChange&) {
    heard += '1';
    second.Reset();
    if (!added.Project()) added = project.AddListener([&](const TProjectChange&) { heard += '3'; });
  });
  second = project.AddListener([&](const TProjectChange&) { heard += '2'; });
  project.EditPixels([](TGIFImage&) {});
  project.EditPixels([](TGIFImage&) {});
  first.Reset();
  added.Reset();
  project.EditPixels([](TGIFImage&) {});
  EXPECT_EQ(heard, "113");
}

// A subscription ends when it goes, also when it is moved from one holder
// to another; one that outlives its project holds nothing and goes quietly.
TEST(Project, ASubscriptionEndsWhenItGoes) {
  auto project = std::make_unique<TProject>();
  project->Replace(ThreeFrames(), "");
  std::string heard;
  {
    TProjectSubscription listener = project->AddListener([&](const TProjectChange&) { heard += 'l'; });
    TProjectSubscription guard = project->AddGuard([&] {
      heard += 'g';
      return true;
    });
    TProjectSubscription moved = std::move(listener);
    EXPECT_EQ(listener.Project(), nullptr);
    EXPECT_EQ(moved.Project(), project.get());
    EXPECT_EQ(moved.OpenProject(), project.get());
    project->MoveFrame(0, 1);
  }
  project->MoveFrame(0, 1);
  EXPECT_EQ(heard, "gl") << "neither is asked or told after it went";

  TProjectSubscription outliving = project->AddListener([&](const TProjectChange&) { heard += 'o'; });
  project->Close();
  EXPECT_EQ(outliving.Project(), project.get());
  EXPECT_EQ(outliving.OpenProject(), nullptr) << "the project is closed";
  project.reset();
  EXPECT_EQ(outliving.Project(), nullptr);
  outliving.Reset();
  EXPECT_EQ(heard, "glo");
}

// An edit that fails after it began still tells the windows, which then show
// what it did, and the project counts as changed.
TEST(Project, AFailingEditIsStillTold) {
  TProject project;
  project.Replace(ThreeFrames(), "");
  Heard heard;
  heard.Listen(project);
  EXPECT_THROW(project.EditPixels([](TGIFImage&) { throw EInvalidGraphicOperation("stopped"); }),
               EInvalidGraphicOperation);
  EXPECT_EQ(heard.changes, (std::vector<std::string>{"PixelsChanged(-1)"}));
  EXPECT_TRUE(project.Modified());
  TBitmap picture;
  picture.SetSize(2, 2);
  EXPECT_ANY_THROW(project.StoreFrame(7, picture)) << "no frame 7";
  EXPECT_EQ(heard.changes.size(), 2u);
}

// The running editor's project is the one registered, until it goes.
TEST(Project, TheEditorProjectIsTheRegisteredOneUntilItGoes) {
  EXPECT_EQ(EditorProject(), nullptr);
  {
    TProject project;
    SetEditorProject(&project);
    EXPECT_EQ(EditorProject(), &project);
  }
  EXPECT_EQ(EditorProject(), nullptr);
}
