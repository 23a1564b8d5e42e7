// The painted background: 100 bands from black to blue down the window,
// read back from the window itself.
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "installer_support.h"
#include "platform/rtl/SysUtils.h"

namespace installtest {
namespace {

using Gradient = FormTest;

// The colour value of a pixel.
TColorValue Pixel(const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); }

// Band i of 100 is blue 255 * i div 99; it starts at row Round(i * H / 100)
// and lasts until the next band starts. The gradient, like the white
// background under it, leaves the window's last row and column unpainted.
std::optional<TColorValue> ExpectedRow(int row, int height) {
  if (row >= height - 1) return std::nullopt;
  int band = 0;
  for (int i = 0; i < 100; ++i)
    if (Round(i * (height / 100.0)) <= row) band = i;
  return static_cast<TColorValue>(255 * band / 99) << 16;
}

QImage Paint(TForm1& form, int width, int height) {
  form.SetWindowState(wsNormal);
  form.Show();
  form.SetBounds(0, 0, width, height);
  Application->ProcessMessages();
  return form.Widget()->grab().toImage();
}

TEST_F(Gradient, RowsTakeTheirBandsColourAtEachHeight) {
  const int width = 1000;  // the wizard panel starts at x 550, the headings at x 8
  for (int height : {50, 150, 250}) {
    SCOPED_TRACE("window height " + std::to_string(height));
    NewForm();
    const QImage image = Paint(Form(), width, height);
    ASSERT_EQ(Form().Height(), height);
    // The window's outer size may exceed its client area by a frame.
    ASSERT_EQ(image.height(), Form().ClientHeight());
    for (int y = 0; y < image.height(); ++y) {
      const TColorValue expected = ExpectedRow(y, height).value_or(Form().Color());
      for (int x : {0, image.width() - 1}) {
        ASSERT_EQ(Pixel(image, x, y), expected) << "row " << y << ", column " << x;
      }
    }
  }
}

TEST_F(Gradient, BandsMeetWithoutWhiteRows) {
  // Height 250: band height 2.5; band 1 covers rows 2 to 5 exclusive, band 2
  // rows 5 to 8 exclusive, band 3 starts at row 8.
  const QImage image = Paint(Form(), 1000, 250);
  struct Row {
    int Y;
    TColorValue Color;
  };
  const Row rows[] = {{0, 0x000000}, {1, 0x000000}, {2, 0x020000}, {4, 0x020000},
                      {5, 0x050000}, {7, 0x050000}, {8, 0x070000}, {125, 0x800000}};
  for (const Row& row : rows) EXPECT_EQ(Pixel(image, 0, row.Y), row.Color) << "row " << row.Y;
  // Height 50: half-pixel bands; no row is left white.
  NewForm();
  const QImage thin = Paint(Form(), 1000, 50);
  for (int y = 0; y < thin.height(); ++y) EXPECT_NE(Pixel(thin, 0, y), 0xFFFFFFu) << "row " << y;
}

TEST_F(Gradient, TheMaximisedWindowEndsInFullBlue) {
  Form().Show();
  Application->ProcessMessages();
  const QImage image = Form().Widget()->grab().toImage();
  ASSERT_GT(image.height(), 200);
  EXPECT_EQ(Pixel(image, 0, 0), 0x000000u);
  // The last band starts at Round(99 H / 100) of the outer height.
  const int lastBand = static_cast<int>(Round(99 * (Form().Height() / 100.0)));
  if (lastBand < image.height()) {
    EXPECT_EQ(Pixel(image, 0, lastBand), 0xFF0000u);
  }
  EXPECT_EQ(Pixel(image, 0, image.height() / 2) & 0x00FFFF, 0u) << "red and green stay 0";
}

}  // namespace
}  // namespace installtest
