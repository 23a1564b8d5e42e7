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

// Whether a point of the client area lies on one of the window's own
// controls (the headings and the wizard panel).
bool OnAControl(const TForm1& form, int x, int y) {
  for (const QWidget* widget : {form.Label1->Widget(), form.Label2->Widget(), form.InstallPanel->Widget()})
    if (widget->geometry().contains(x, y)) return true;
  return false;
}

TEST_F(Gradient, RowsTakeTheirBandsColourAtEachHeight) {
  const int width = 1000;  // the wizard panel starts at x 550, the headings at x 8
  for (int height : {50, 150, 250}) {
    SCOPED_TRACE("window height " + std::to_string(height));
    NewForm();
    const QImage image = Paint(width, height);
    ASSERT_EQ(Form().Height(), height);
    // The window's outer size may exceed its client area by a frame.
    ASSERT_EQ(image.height(), Form().ClientHeight());
    // Every pixel that no control covers.
    for (int y = 0; y < image.height(); ++y) {
      const TColorValue expected = GradientRow(y, height).value_or(Form().Color());
      for (int x = 0; x < image.width(); ++x) {
        if (OnAControl(Form(), x, y)) continue;
        ASSERT_EQ(Pixel(image, x, y), expected) << "row " << y << ", column " << x;
      }
    }
  }
}

TEST_F(Gradient, BandsMeetWithoutWhiteRows) {
  // Height 250: band height 2.5; band 1 covers rows 2 to 5 exclusive, band 2
  // rows 5 to 8 exclusive, band 3 starts at row 8.
  const QImage image = Paint(1000, 250);
  struct Row {
    int Y;
    TColorValue Color;
  };
  const Row rows[] = {{0, 0x000000}, {1, 0x000000}, {2, 0x020000}, {4, 0x020000},
                      {5, 0x050000}, {7, 0x050000}, {8, 0x070000}, {125, 0x800000}};
  for (const Row& row : rows) EXPECT_EQ(Pixel(image, 0, row.Y), row.Color) << "row " << row.Y;
  // Height 50: half-pixel bands; no row is left white.
  NewForm();
  const QImage thin = Paint(1000, 50);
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
