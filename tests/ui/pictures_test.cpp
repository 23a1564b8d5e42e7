// The programs' picture set, the image lists, and the pictures of tool
// buttons, menu items and windows.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <cmath>
#include <set>
#include <tuple>

#include "platform/graphics/Bitmap.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "ui_support.h"

namespace uitest {
namespace {

// Gives the tests a shown form on top of the fresh application object. Pictures are compared as
// pixels: Render turns an icon into an image of a fixed size and format, so that pictures from a
// control, a list or the set itself can be held against each other. Whether a picture can be read
// is measured instead, by laying it over a ground with Over and counting with Ink, and whether it
// is grey by ColouredPixels.
class PicturesTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    form = Application->AddForm(std::make_unique<TForm>());
    form->SetBounds(0, 0, 400, 200);
    form->Show();
  }
  TForm* form = nullptr;
};

std::vector<std::string> SetNames() {
  std::vector<std::string> names;
  // The names come from the built-in resources, so a new SVG file is covered without a change
  // here. Cutting four characters takes the extension off: play.svg gives play.
  for (const QString& file : QDir(":/icons").entryList({"*.svg"}, QDir::Files, QDir::Name))
    names.push_back(file.chopped(4).toStdString());
  return names;
}

QImage Render(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal) {
  // The ratio 1.0 keeps the pixel size independent of the screen, and the common format matters
  // because QImage's comparison counts the format too.
  return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The picture laid over a plain ground, as a tool bar of that colour shows it.
QImage Over(QImage picture, QColor ground) {
  // A 32-pixel picture with ratio 2 would otherwise be painted 16 units wide and cover only a
  // quarter of the ground. The picture is a copy, so the caller's keeps its ratio.
  picture.setDevicePixelRatio(1.0);  // pixel for pixel
  QImage out(picture.size(), QImage::Format_RGB32);
  out.fill(ground);
  QPainter painter(&out);
  painter.drawImage(0, 0, picture);
  return out;
}

double Distance(QRgb a, QRgb b) {
  return std::hypot(std::hypot(qRed(a) - qRed(b), qGreen(a) - qGreen(b)), qBlue(a) - qBlue(b));
}

// Pixels that stand out clearly from the ground.
int Ink(const QImage& image, QColor ground) {
  // A grey must differ from a grey ground by 58 in each channel to count (58 x 1.732 is just over
  // 100). On the grounds 0x30, 0xF0 and 0xFF used below, greys from 106 to 182 therefore count on
  // all three.
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += Distance(image.pixel(x, y), ground.rgb()) >= 100;
  return count;
}

// A spread of up to 24 between the strongest and the weakest channel still passes as grey: 100,
// 110, 124 is grey, 100, 110, 125 is coloured. Fully transparent pixels do not count, whatever
// colour they hold.
bool Coloured(QRgb pixel) {
  const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
  const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
  return qAlpha(pixel) > 0 && high - low > 24;
}

int ColouredPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += Coloured(image.pixel(x, y));
  return count;
}

TEST_F(PicturesTest, EveryPictureOfTheSetReadsOnLightAndDarkGroundsAtBothScales) {
  const std::vector<std::string> names = SetNames();
  // With no names the loop would not run, and the test would pass having looked at nothing.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const QIcon icon = NamedPicture(name);
    ASSERT_FALSE(icon.isNull());
    const QImage small = Render(icon, 16);
    ASSERT_EQ(small.size(), QSize(16, 16));
    // The light and the dark style's tool bars.
    for (QColor ground : {QColor(0xF0, 0xF0, 0xF0), QColor(0xFF, 0xFF, 0xFF), QColor(0x30, 0x30, 0x30)})
      EXPECT_GE(Ink(Over(small, ground), ground), 12) << ground.name().toStdString();
    // At 2x the picture is drawn anew at 32 pixels, as sharp as at 16, and
    // not blown up (and blurred) from the 16-pixel one.
    const QPixmap doubled = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(doubled.size(), QSize(32, 32));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
    const QImage large = doubled.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_NE(large, small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    EXPECT_GE(Ink(Over(large, Qt::white), Qt::white), Ink(Over(small, Qt::white), Qt::white));
    // Disabled, the picture is a grey copy of itself.
    const QImage greyed = Render(icon, 16, QIcon::Disabled);
    // A picture without colours would pass the count below unchanged; the difference shows that
    // the disabled mode did something.
    EXPECT_NE(greyed, small);
    EXPECT_EQ(ColouredPixels(greyed), 0);
  }
}

TEST_F(PicturesTest, NamesAreWordsOfTheSetAndNeverPaths) {
  // Shows that the picture exists, so that the empty icons below come from refusing the name.
  // Several of those names would lead to this very file if they were taken as paths.
  EXPECT_FALSE(NamedPicture("play").isNull());
  for (const char* name : {"", "no-such-picture", "../icons/play", ":/icons/play.svg", "icons/play", "play.svg"})
    EXPECT_TRUE(NamedPicture(name).isNull()) << name;
}

TEST_F(PicturesTest, AnImageListKeepsItsIndicesWhereANameHasNoPicture) {
  // The unknown name keeps its place at index 1; were it dropped, stop would move from 2 to 1, and
  // an index held by a button would point at the wrong picture.
  TImageList* list = form->Add<TImageList>(std::vector<std::string>{"play", "no-such-picture", "stop"});
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Width(), 16);
  EXPECT_EQ(list->Height(), 16);
  EXPECT_EQ(list->IndexOf("stop"), 2);
  EXPECT_EQ(list->IndexOf("no-such-picture"), 1);
  EXPECT_EQ(list->IndexOf("pen"), -1);
  EXPECT_EQ(list->Name(2), "stop");
  EXPECT_EQ(list->Name(3), "");
  EXPECT_EQ(Render(list->Icon(0), 16), Render(NamedPicture("play"), 16));
  EXPECT_TRUE(list->Icon(1).isNull());
  EXPECT_TRUE(list->Icon(-1).isNull());
  EXPECT_TRUE(list->Icon(3).isNull());
  EXPECT_EQ(list->Add("pen"), 3);
  EXPECT_FALSE(list->Icon(3).isNull());
}

TEST_F(PicturesTest, AToolButtonShowsItsPictureOrElseItsCaption) {
  TImageList* list = form->Add<TImageList>(std::vector<std::string>{"play", "no-such-picture"});
  TToolBar* bar = form->Add<TToolBar>(form);
  bar->SetImages(list);
  TToolButton* play = MakeToolButton(*form, bar, tbsCheck, "Run", "Run animation|", "play");
  TToolButton* missing = MakeToolButton(*form, bar, tbsButton, "Go", "Go on|Go on further", "no-such-picture");
  TToolButton* unknown = MakeToolButton(*form, bar, tbsButton, "Q", "Quit|", "not-in-the-list");
  const auto tool = [](TToolButton* b) { return static_cast<QToolButton*>(b->Widget()); };

  EXPECT_EQ(play->ImageIndex(), 0);
  EXPECT_EQ(tool(play)->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(Render(tool(play)->icon(), 16), Render(NamedPicture("play"), 16));
  EXPECT_EQ(tool(play)->iconSize(), QSize(16, 16));
  // The hint and the caption stay what they were.
  EXPECT_EQ(play->Hint(), "Run animation|");
  // Only the part of the hint before the vertical bar becomes the tool tip, while Hint keeps the
  // whole text.
  EXPECT_EQ(tool(play)->toolTip().toStdString(), "Run animation");
  EXPECT_EQ(play->Caption(), "Run");

  // Two ways to have no picture: missing has a valid index, 1, whose name has no picture, and
  // unknown has no index at all, -1. Both fall back to the caption.
  for (TToolButton* button : {missing, unknown}) {
    SCOPED_TRACE(button->Caption());
    EXPECT_EQ(tool(button)->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(tool(button)->text().toStdString(), button->Caption());
  }
  EXPECT_EQ(missing->ImageIndex(), 1);
  EXPECT_EQ(unknown->ImageIndex(), -1);
  EXPECT_EQ(tool(missing)->toolTip().toStdString(), "Go on");
}

TEST_F(PicturesTest, ABarGivenItsListLaterShowsThePicturesOfItsButtons) {
  TToolBar* bar = form->Add<TToolBar>(form);
  TToolButton* button = MakeToolButton(*form, bar, tbsButton, "S", "Stop|", "stop");
  // Set while the bar has no list yet: the button must remember the 1 and take stop from the list
  // that comes later.
  button->SetImageIndex(1);
  auto* tool = static_cast<QToolButton*>(button->Widget());
  EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonTextOnly);
  TImageList* list = form->Add<TImageList>(std::vector<std::string>{"play", "stop"});
  bar->SetImages(list);
  EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_EQ(Render(tool->icon(), 16), Render(NamedPicture("stop"), 16));
  bar->SetImages(nullptr);
  EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonTextOnly);
  EXPECT_EQ(tool->text().toStdString(), "S");
}

TEST_F(PicturesTest, ADisabledToolButtonShowsItsPictureGreyed) {
  TImageList* list = form->Add<TImageList>(std::vector<std::string>{"play"});
  TToolBar* bar = form->Add<TToolBar>(form);
  bar->SetImages(list);
  TToolButton* button = MakeToolButton(*form, bar, tbsButton, "Run", "Run|", "play");
  Settle();
  const QImage enabled = button->Widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // Proves that there was colour to lose. The grab takes in the whole button, ground and frame
  // included, so the count of 0 below also needs those to be grey.
  EXPECT_GT(ColouredPixels(enabled), 20);
  button->SetEnabled(false);
  Settle();
  const QImage disabled = button->Widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(ColouredPixels(disabled), 0);
  EXPECT_NE(disabled, enabled);
}

TEST_F(PicturesTest, MenuItemsTakeTheirPicturesFromTheirMenusList) {
  TMainMenu* menu = form->Add<TMainMenu>();
  TMenuItem* file = menu->Add("File");
  TMenuItem* open = file->Add("Open");
  TMenuItem* plain = file->Add("Plain");
  // The index has no effect until the menu gets a list; SetImages then has to update items that
  // already exist.
  open->SetImageIndex(1);
  EXPECT_TRUE(open->Action()->icon().isNull());
  TImageList* list = form->Add<TImageList>(std::vector<std::string>{"new", "open"});
  menu->SetImages(list);
  EXPECT_EQ(Render(open->Action()->icon(), 16), Render(NamedPicture("open"), 16));
  EXPECT_TRUE(plain->Action()->icon().isNull());
  // Items added afterwards find the list through their menu.
  TMenuItem* later = file->Add("New");
  later->SetImageIndex(0);
  EXPECT_EQ(Render(later->Action()->icon(), 16), Render(NamedPicture("new"), 16));
  later->SetImageIndex(-1);
  EXPECT_TRUE(later->Action()->icon().isNull());
}

TEST_F(PicturesTest, SpeedButtonsAndWindowsShowThePicturesOfTheSet) {
  TSpeedButton* button = form->Add<TSpeedButton>(form);
  button->SetCaption("Back");
  button->SetGlyph("back");
  auto* tool = static_cast<QToolButton*>(button->Widget());
  EXPECT_EQ(Render(tool->icon(), 16), Render(NamedPicture("back"), 16));
  EXPECT_EQ(tool->text().toStdString(), "Back");
  button->SetGlyph("no-such-picture");
  EXPECT_TRUE(tool->icon().isNull());
  EXPECT_EQ(tool->text().toStdString(), "Back");

  Application->SetIcon("pelisko");
  EXPECT_EQ(Render(form->Widget()->windowIcon(), 16), Render(NamedPicture("pelisko"), 16));
  EXPECT_EQ(Render(form->Widget()->windowIcon(), 48), Render(NamedPicture("pelisko"), 48));
}

TEST_F(PicturesTest, ALargePictureIsDrawnOverAWholeBitmap) {
  TBitmap bitmap;
  bitmap.SetSize(397, 237);
  ASSERT_TRUE(DrawNamedPicture("splash", bitmap, 0x808000));
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  EXPECT_EQ(bitmap.GetWidth(), 397);
  EXPECT_EQ(bitmap.GetHeight(), 237);
  // A picture with a gradient and shapes, not a plain or half-drawn fill.
  std::set<std::tuple<int, int, int>> colours;
  // Every third pixel both ways is 79 x 133 = 10507 samples. Three bytes per pixel hold only for
  // pf24bit, checked above: the last sample, x = 396, ends at byte 1190, the last of 397 x 3.
  for (Integer y = 0; y < 237; y += 3) {
    const auto* row = static_cast<const Byte*>(bitmap.ScanLine(y));
    for (Integer x = 0; x < 397; x += 3) colours.insert({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
  EXPECT_GT(colours.size(), 40u);
  const auto* top = static_cast<const Byte*>(bitmap.ScanLine(0));
  const auto* bottom = static_cast<const Byte*>(bitmap.ScanLine(236));
  EXPECT_NE(std::make_tuple(top[0], top[1], top[2]), std::make_tuple(bottom[0], bottom[1], bottom[2]));

  TBitmap untouched;
  untouched.SetSize(8, 8);
  EXPECT_FALSE(DrawNamedPicture("no-such-picture", untouched, 0));
  // A failed call leaves the bitmap's format as it was, where success turns it into pf24bit.
  EXPECT_EQ(untouched.PixelFormat(), pfDevice);
}

}  // namespace
}  // namespace uitest
