// The picture control on its retained surface.
#include <QApplication>
#include <QImage>
#include <QTimer>

#include "platform/classes/Application.h"
#include "platform/ui/Image.h"
#include "ui_support.h"

namespace uitest {
namespace {

// A picture that draws itself in steps, letting the application's events
// run between them, as an animation without a thread of its own does.
class TSteppedGraphic : public TGraphic {
public:
  static inline int Steps = 0;
  static inline std::function<void(int)> OnStep;
  bool GetEmpty() override { return false; }
  Integer GetWidth() override { return 8; }
  Integer GetHeight() override { return 8; }
  void SetWidth(Integer) override {}
  void SetHeight(Integer) override {}
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
  void Assign(TPersistent* source) override {
    if (!dynamic_cast<TSteppedGraphic*>(source)) TGraphic::Assign(source);
  }
  void Draw(TCanvas& canvas, const TRect& rect) override {
    for (int step = 0; step < Steps; ++step) {
      canvas.Brush()->SetColor(step % 2 ? clRed : clBlue);
      canvas.FillRect(rect);
      if (OnStep) OnStep(step);
      CustomApplication.ProcessMessages();
    }
  }
};

// A picture that claims a size no surface can have.
class THugeGraphic : public TSteppedGraphic {
public:
  Integer GetWidth() override { return 30000; }
  Integer GetHeight() override { return 30000; }
  void Assign(TPersistent* source) override {
    if (!dynamic_cast<THugeGraphic*>(source)) TGraphic::Assign(source);
  }
};

class ImageTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    TPicture::RegisterFileFormat("stepped", "Stepped", GraphicClassOf<TSteppedGraphic>());
    form = Application->AddForm(std::make_unique<TForm>());
    form->SetBounds(0, 0, 300, 200);
    form->Show();
    image = form->Add<TImage>(form);
  }
  void TearDown() override {
    TPicture::UnregisterGraphicClass(GraphicClassOf<TSteppedGraphic>());
    TSteppedGraphic::OnStep = nullptr;
    UiTest::TearDown();
  }
  static std::unique_ptr<TBitmap> Filled(Integer width, Integer height, TColor color) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(width, height);
    bitmap->Canvas()->Brush()->SetColor(color);
    bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
    return bitmap;
  }
  // What the control shows at (x, y), as the screen would.
  QRgb Shown(int x, int y) { return image->Widget()->grab().toImage().pixel(x, y) & 0xFFFFFF; }
  TForm* form = nullptr;
  TImage* image = nullptr;
};

TEST_F(ImageTest, APictureShowsAfterTheHandlerAndAssigningCopiesIt) {
  auto source = Filled(10, 6, clRed);
  image->SetAutoSize(true);
  image->Picture()->Assign(source.get());
  source->Canvas()->Brush()->SetColor(clBlue);
  source->Canvas()->FillRect(Rect(0, 0, 10, 6));
  EXPECT_EQ(image->Width(), 10);
  EXPECT_EQ(image->Height(), 6);
  Settle();
  EXPECT_EQ(ColorToRGB(image->Surface().Canvas()->Pixels(3, 3)), ColorToRGB(clRed));
  EXPECT_EQ(Shown(3, 3), 0xFF0000u) << "the paint shows the surface";
}

TEST_F(ImageTest, StretchFillsTheControl) {
  auto source = Filled(2, 2, clBlue);
  image->SetBounds(0, 0, 40, 30);
  image->Picture()->Assign(source.get());
  image->Update();
  EXPECT_EQ(ColorToRGB(image->Surface().Canvas()->Pixels(20, 20)), ColorToRGB(image->Surface().Canvas()->Pixels(0, 29)));
  EXPECT_NE(ColorToRGB(image->Surface().Canvas()->Pixels(20, 20)), ColorToRGB(clBlue));
  image->SetStretch(true);
  image->Update();
  EXPECT_EQ(ColorToRGB(image->Surface().Canvas()->Pixels(39, 29)), ColorToRGB(clBlue));
}

TEST_F(ImageTest, ALongDrawingCallLeavesTheWindowResponsive) {
  image->SetBounds(0, 0, 8, 8);
  TSteppedGraphic::Steps = 6;
  std::vector<QRgb> shown;
  int timerRuns = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++timerRuns; });
  timer.start(0);
  TSteppedGraphic::OnStep = [&](int step) {
    EXPECT_TRUE(image->Drawing());
    if (step == 2 || step == 3) shown.push_back(Shown(4, 4));
    if (step == 3) {
      // A change of the picture while it draws is drawn once the call ends.
      auto green = Filled(8, 8, clLime);
      image->Picture()->Assign(green.get());
    }
  };
  TSteppedGraphic picture;
  image->Picture()->Assign(&picture);
  image->Update();
  EXPECT_GT(timerRuns, 0) << "events ran during the drawing call";
  EXPECT_EQ(shown, (std::vector<QRgb>{0x0000FFu, 0xFF0000u})) << "each step showed at a paint";
  EXPECT_FALSE(image->Drawing());
  Settle();
  EXPECT_EQ(Shown(4, 4), 0x00FF00u);
}

TEST_F(ImageTest, AWindowFreedDuringItsPicturesDrawingCallIsSafe) {
  TSteppedGraphic::Steps = 4;
  int steps = 0;
  TSteppedGraphic::OnStep = [&](int step) {
    steps = step + 1;
    // The window goes while the picture still draws into its surface.
    if (step == 1) Application->FreeForm(form);
  };
  TSteppedGraphic picture;
  image->Picture()->Assign(&picture);
  image->Update();
  EXPECT_EQ(steps, 4) << "the drawing call ran to its end on the kept surface";
}

// A picture that draws in steps until it is told to stop, noting each step
// in itself, and tells when it goes.
class TStoppableGraphic : public TSteppedGraphic {
public:
  static inline bool Gone = false;
  ~TStoppableGraphic() override { Gone = true; }
  void Assign(TPersistent* source) override {
    if (!dynamic_cast<TStoppableGraphic*>(source)) TGraphic::Assign(source);
  }
  void StopDrawing() override { stopped_ = true; }
  void Draw(TCanvas& canvas, const TRect& rect) override {
    for (int step = 0; step < 100 && !stopped_; ++step) {
      ++drawn_;  // a write into the graphic: the sanitizer build sees one that went
      canvas.Brush()->SetColor(clBlue);
      canvas.FillRect(rect);
      if (OnStep) OnStep(step);
      CustomApplication.ProcessMessages();
    }
  }

private:
  bool stopped_ = false;
  int drawn_ = 0;
};

// The project's copy in the preview is replaced while its animation plays
// on the caller's thread: the old picture stays until its drawing call has
// returned, which it does at its next step.
TEST_F(ImageTest, AGraphicReplacedWhileItDrawsIsToldToStopAndGoesWhenItsDrawingReturns) {
  image->SetBounds(0, 0, 8, 8);
  int steps = 0;
  TSteppedGraphic::OnStep = [&](int step) {
    steps = step + 1;
    if (step != 1) return;
    auto green = Filled(8, 8, clLime);
    image->Picture()->Assign(green.get());
    EXPECT_FALSE(TStoppableGraphic::Gone) << "the graphic being drawn stays";
  };
  TPicture::RegisterFileFormat("stoppable", "Stoppable", GraphicClassOf<TStoppableGraphic>());
  {
    TStoppableGraphic picture;
    image->Picture()->Assign(&picture);
  }
  TStoppableGraphic::Gone = false;
  image->Update();
  EXPECT_EQ(steps, 2) << "the drawing stopped after the step that replaced it";
  EXPECT_TRUE(TStoppableGraphic::Gone) << "the replaced graphic went when its drawing returned";
  Settle();
  EXPECT_EQ(Shown(4, 4), 0x00FF00u);
  TPicture::UnregisterGraphicClass(GraphicClassOf<TStoppableGraphic>());
}

// The control takes a picture's size before it draws on the event loop: a
// surface that cannot be made is reported there, and the control draws
// again once it has a picture that fits.
// A control as large as a huge picture keeps a surface of the part of it
// that can be seen, not one of the whole picture (which could not be made).
TEST_F(ImageTest, AHugeControlKeepsASurfaceOfWhatCanBeSeen) {
  TPicture::RegisterFileFormat("huge", "Huge", GraphicClassOf<THugeGraphic>());
  image->SetAutoSize(true);
  THugeGraphic huge;
  image->Picture()->Assign(&huge);
  Settle();
  EXPECT_EQ(image->Width(), 30000);
  const TRect area = image->SurfaceArea();
  // What the form's client area shows.
  EXPECT_EQ(area.Left, 0);
  EXPECT_EQ(area.Top, 0);
  EXPECT_GT(area.Width(), 100);
  EXPECT_LE(area.Width(), 300);
  EXPECT_GT(area.Height(), 100);
  EXPECT_LE(area.Height(), 200);
  EXPECT_EQ(image->Surface().Width(), image->SurfaceArea().Width());
  EXPECT_EQ(image->Surface().Height(), image->SurfaceArea().Height());
  auto red = Filled(10, 6, clRed);
  image->Picture()->Assign(red.get());
  Settle();
  EXPECT_FALSE(image->Drawing());
  EXPECT_EQ(Shown(3, 3), 0xFF0000u);
  TPicture::UnregisterGraphicClass(GraphicClassOf<THugeGraphic>());
}

// A scanned page of 1080 x 2160 in a window of 300 x 200 is drawn only as
// far as it can be seen, and a hidden control draws nothing until it is
// shown: then it shows its picture.
TEST_F(ImageTest, APageLargerThanItsWindowAndAHiddenControlDrawOnlyWhatIsSeen) {
  image->SetAutoSize(true);
  const auto page = Filled(1080, 2160, clRed);
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    image->Picture()->Assign(nullptr);
    image->SetVisible(!hidden);
    image->Picture()->Assign(page.get());
    Settle();
    EXPECT_EQ(image->Width(), 1080);
    const TRect area = image->SurfaceArea();
    EXPECT_EQ(image->Surface().Width(), area.Width());
    EXPECT_EQ(image->Surface().Height(), area.Height());
    if (hidden) {
      EXPECT_EQ(area, Rect(0, 0, 1, 1));
      image->Show();
      Settle();
    }
    EXPECT_LE(image->SurfaceArea().Width(), 300);
    EXPECT_LE(image->SurfaceArea().Height(), 200);
    EXPECT_EQ(Shown(3, 3), 0xFF0000u);
    EXPECT_EQ(Shown(250, 150), 0xFF0000u);
  }
}

}  // namespace
}  // namespace uitest
