/*
 * Supplies the fixture and the synthetic mouse that the frame editor tests run on. SetUp writes a
 * GIF of two frames and opens it as the project; OpenEditor then needs that project, and the pixel
 * readers look at the editor's picture or at a saved file. Mouse remembers the held buttons
 * between calls, so a press needs its release.
 */
#include "frame_editor_support.h"

#include "editor/Preview.h"

namespace editortest {

// The tests rely on these indexes: 0 black, 7 the odd (1, 2, 3), 9 red, 15 white.
std::vector<GifColorType> SixteenColors() {
  return {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
          {0, 128, 128},   {1, 2, 3},     {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
          {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
}

void Mouse::Send(QEvent::Type type, int x, int y, Qt::MouseButton button) {
  const QPointF local(x, y);
  QMouseEvent event(type, local, widget_->mapToGlobal(local), button, held_, Qt::NoModifier);
  // Sent straight to the widget, so points outside it, such as (-5, -5), arrive too.
  QApplication::sendEvent(widget_, &event);
}

void Mouse::Press(int x, int y, Qt::MouseButton button) {
  // Qt counts the button as held in its press event but not in its release event, so held_ changes
  // before sending.
  held_ |= button;
  Send(QEvent::MouseButtonPress, x, y, button);
}

void Mouse::Move(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton); }

void Mouse::Release(int x, int y, Qt::MouseButton button) {
  held_ &= ~button;
  Send(QEvent::MouseButtonRelease, x, y, button);
}

void Mouse::Drag(const std::vector<std::pair<int, int>>& points, Qt::MouseButton button) {
  // Needs at least one point; a single one gives a press and release without a move.
  Press(points.front().first, points.front().second, button);
  for (size_t i = 1; i < points.size(); ++i) Move(points[i].first, points[i].second);
  Release(points.back().first, points.back().second, button);
}

void FrameEditorTest::SetUp() {
  EditorTest::SetUp();
  giftest::GifSpec spec;
  spec.width = 40;
  spec.height = 30;
  spec.global = SixteenColors();
  spec.loop = 0;
  giftest::Bytes first(40 * 30, 15);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) first[y * 40 + x] = 9;
  first[6] = 7;
  // The delays 7 and 3 tell the frames apart after they move.
  spec.frames = {{40, 30, {}, {giftest::Control(2, false, false, 7, 0)}},
                 {40, 30, {}, {giftest::Control(0, false, false, 3, 0)}}};
  spec.pixels = {first};
  Path = Work() + "/sixteen.gif";
  const giftest::Bytes data = giftest::WriteGif(spec);
  WriteFile(Path, std::string(data.begin(), data.end()));
  StartAndShow();
  Rozora->OpenProjectFile(Path);
  ASSERT_TRUE(Rozora->Project.IsOpen());
}

void FrameEditorTest::OpenEditor() {
  GifPreview->EditButtonClick(GifPreview);
  ASSERT_NE(GifClientForm, nullptr);
}

std::vector<TColor> FrameEditorTest::PixelsOf(TBitmap& bitmap) const {
  std::vector<TColor> colors;
  for (Integer y = 0; y < bitmap.Height(); ++y)
    for (Integer x = 0; x < bitmap.Width(); ++x) colors.push_back(bitmap.Canvas()->Pixels(x, y));
  return colors;
}

std::vector<TColor> FrameEditorTest::Pixels() const { return PixelsOf(Frame()); }

giftest::GiflibFrame FrameEditorTest::SavedFrame(int index) {
  const std::string saved = Work() + "/saved.gif";
  Rozora->Project.Image()->SaveToFile(saved);
  const std::string data = ReadFile(saved);
  const auto frames = giftest::ReadGif(giftest::Bytes(data.begin(), data.end()));
  // ASSERT_GT cannot be used in a function returning a value, so a bad index yields an empty
  // frame.
  EXPECT_GT(frames.size(), static_cast<size_t>(index));
  return frames.size() > static_cast<size_t>(index) ? frames[index] : giftest::GiflibFrame{};
}

}  // namespace editortest
