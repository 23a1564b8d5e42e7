// How the setup window looks, read back from what it paints: the headings
// over the gradient and the pages, the panels' raised and lowered edges, the
// licence box and the flat glyph buttons.
#include <QFrame>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

#include "installer_support.h"

namespace installtest {
namespace {

using Look = FormTest;

constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr TColorValue kWhite = 0xFFFFFF;
constexpr TColorValue kPurple = 0x800080;

// The rectangle of a control in the client area of its form.
QRect PlaceInForm(const TControl& control) {
  const QWidget* widget = control.Widget();
  return QRect(widget->mapTo(control.ParentForm()->ClientWidget(), QPoint(0, 0)), widget->size());
}

// Whether a visible control beside these (on the same parent) covers a
// point of the form's client area.
bool Covered(std::initializer_list<const TControl*> controls, int x, int y) {
  const TWinControl* parent = (*controls.begin())->Parent();
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    const TControl* other = parent->Controls(i);
    if (other->Visible() && std::find(controls.begin(), controls.end(), other) == controls.end() &&
        PlaceInForm(*other).contains(x, y))
      return true;
  }
  return false;
}

// Makes page (1 to 4) the only visible one.
void ShowPage(TForm1& form, int page) {
  TPanel* pages[] = {form.Panel1, form.Panel2, form.Panel3, form.Panel4};
  for (int i = 0; i < 4; ++i) pages[i]->SetVisible(i + 1 == page);
}

// The number of points inside box for which test(x, y) holds.
template <class Test>
int Count(const QRect& box, Test&& test) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) count += test(x, y);
  return count;
}

// The number of pixels inside box that differ between two paintings.
int Differences(const QImage& a, const QImage& b, const QRect& box) {
  return Count(box, [&](int x, int y) { return a.pixel(x, y) != b.pixel(x, y); });
}

TEST_F(Look, HeadingsAreRaisedTextOverWhateverLiesBehindThem) {
  struct Case {
    const char* Text;
    int Page;  // 0: on the window itself
    TLabel* TForm1::*White;
    TLabel* TForm1::*Purple;
    int Left, Top, PurpleLeft, Height;
  };
  const Case cases[] = {
      {"Tavrel Pelisko Pro", 0, &TForm1::Label1, &TForm1::Label2, 8, 8, 9, 32},
      {"Welcame !", 1, &TForm1::Label3, &TForm1::Label4, 142, 8, 142, 21},
      {"This programm will install the Tavrel Pelisko Pro", 1, &TForm1::Label5, &TForm1::Label6, 15, 56,
       15, 16},
      {"Licence", 2, &TForm1::Label8, &TForm1::Label7, 8, 8, 8, 21},
      {"Select Directory", 3, &TForm1::Label9, &TForm1::Label10, 8, 8, 8, 21},
      {"Installing Tavrel Pelisko on you computer", 4, &TForm1::Label11, &TForm1::Label12, 8, 8, 8, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    NewForm();
    TLabel& white = *(Form().*c.White);
    TLabel& purple = *(Form().*c.Purple);
    EXPECT_EQ(white.Caption(), c.Text);
    EXPECT_EQ(purple.Caption(), c.Text);
    EXPECT_EQ(QPoint(white.Left(), white.Top()), QPoint(c.Left, c.Top));
    EXPECT_EQ(QPoint(purple.Left(), purple.Top()), QPoint(c.PurpleLeft, c.Top + 1));
    for (TLabel* label : {&white, &purple}) {
      const QFont font = label->Widget()->font();
      EXPECT_EQ(font.family(), "Times New Roman");
      EXPECT_EQ(font.pixelSize(), c.Height);
      EXPECT_TRUE(font.bold());
      EXPECT_TRUE(font.italic());
      EXPECT_TRUE(label->Transparent());
      // A transparent label never shows its own colour.
      label->SetColor(0x00FF00);
    }

    if (c.Page) ShowPage(Form(), c.Page);
    const QImage both = Paint(kWidth, kHeight);
    const QRect box = PlaceInForm(white).united(PlaceInForm(purple));
    ASSERT_TRUE(both.rect().contains(box));
    // What lies behind: the gradient's row on the window, the page's face on a page.
    const TPanel* page = c.Page ? static_cast<const TPanel*>(purple.Parent()) : nullptr;
    const auto behind = [&](int y) { return page ? page->Color() : *GradientRow(y, kHeight); };
    // (The memo and the folder box cover the lowest rows of their pages' headings.)
    for (int y = box.top(); y <= box.bottom(); ++y) {
      int background = 0, seen = 0;
      for (int x = box.left(); x <= box.right(); ++x) {
        if (Covered({&white, &purple}, x, y)) continue;
        ++seen;
        ASSERT_NE(Pixel(both, x, y), 0x00FF00u) << "column " << x << ", row " << y;
        background += Pixel(both, x, y) == behind(y);
      }
      if (seen) {
        EXPECT_GT(background, 0) << "row " << y << " shows nothing of the background";
      }
    }

    // Both texts are drawn, the purple one over the white, which shows only
    // along its upper edges.
    white.Hide();
    const QImage purpleOnly = Paint(kWidth, kHeight);
    white.Show();
    purple.Hide();
    const QImage whiteOnly = Paint(kWidth, kHeight);
    purple.Show();
    const int whiteShows = Differences(both, purpleOnly, box);
    const int purpleShows = Differences(both, whiteOnly, box);
    EXPECT_GT(whiteShows, 0);
    EXPECT_GT(purpleShows, whiteShows);
    EXPECT_GT(Count(box, [&](int x, int y) { return Pixel(both, x, y) == kPurple; }), 0);
    EXPECT_GT(Count(box, [&](int x, int y) { return Pixel(whiteOnly, x, y) == kWhite; }), 0);
  }
}

// What a panel paints itself, without its controls.
QImage PanelFace(const TPanel& panel) {
  QImage image(panel.Widget()->size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  panel.Widget()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return image;
}

int Brightness(TColorValue color) { return (color & 0xFF) + (color >> 8 & 0xFF) + (color >> 16 & 0xFF); }

TEST_F(Look, PanelsHaveTheirBevelsOnTheRightEdges) {
  struct Case {
    const char* Name;
    TPanel* TForm1::*Panel;
    bool Raised;
    int Depth;
  };
  const Case cases[] = {
      {"wizard panel", &TForm1::InstallPanel, true, 5}, {"page 1", &TForm1::Panel1, false, 2},
      {"page 2", &TForm1::Panel2, false, 2},            {"page 3", &TForm1::Panel3, false, 2},
      {"page 4", &TForm1::Panel4, false, 2},
  };
  Paint(kWidth, kHeight);
  const TColorValue face = Form().InstallPanel->Color();
  std::optional<TColorValue> light, dark;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPanel& panel = *(Form().*c.Panel);
    EXPECT_EQ(panel.Color(), face);
    const QImage image = PanelFace(panel);
    ASSERT_EQ(image.size(), c.Raised ? QSize(410, 176) : QSize(377, 113));
    const int w = image.width(), h = image.height();
    // The edge colours, taken from the middle of the top and bottom edges.
    const TColorValue upper = Pixel(image, w / 2, 0);
    const TColorValue lower = Pixel(image, w / 2, h - 1);
    if (c.Raised) {
      light = upper;
      dark = lower;
    }
    ASSERT_TRUE(light && dark);
    EXPECT_EQ(upper, c.Raised ? *light : *dark);
    EXPECT_EQ(lower, c.Raised ? *dark : *light);
    EXPECT_GT(Brightness(*light), Brightness(face));
    EXPECT_LT(Brightness(*dark), Brightness(face));
    // Each pixel: the face inside the bevel; in the bevel, the lower edge's
    // colour on the bottom and right lines (which take the corners at the
    // top right and bottom left), the upper edge's colour on the top and left.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int ring = std::min({x, y, w - 1 - x, h - 1 - y});
        TColorValue expected = face;
        if (ring < c.Depth) expected = (w - 1 - x == ring || h - 1 - y == ring) ? lower : upper;
        ASSERT_EQ(Pixel(image, x, y), expected) << "column " << x << ", row " << y;
      }
  }
}

TEST_F(Look, TheLicenceBoxShowsTheTextWithoutABorderAndScrollsDown) {
  ShowPage(Form(), 2);
  const QImage window = Paint(kWidth, kHeight);
  TMemo& memo = *Form().Memo1;
  auto* box = static_cast<QPlainTextEdit*>(memo.Widget());
  EXPECT_EQ(QRect(memo.Left(), memo.Top(), memo.Width(), memo.Height()), QRect(8, 32, 361, 73));

  const std::string text = memo.Text();
  EXPECT_NE(text.find("Tavrel Pelisko"), std::string::npos) << text;
  EXPECT_NE(text.find("licence"), std::string::npos) << text;
  // Longer than the box: the vertical scroll bar is there and reaches it;
  // lines wrap, so there is no horizontal one.
  EXPECT_TRUE(box->verticalScrollBar()->isVisible());
  EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(box->horizontalScrollBar()->isVisible());

  // No border: the text area's colour reaches the box's left corners, and
  // the first line of the text is drawn in it.
  const QRect place = PlaceInForm(memo);
  const TColorValue base = FromQColor(box->palette().color(QPalette::Base));
  EXPECT_EQ(box->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(Pixel(window, place.left(), place.top()), base);
  EXPECT_EQ(Pixel(window, place.left(), place.bottom()), base);
  const QRect firstLine(place.left(), place.top(), place.width() - box->verticalScrollBar()->width(),
                        box->fontMetrics().height() + 4);
  EXPECT_GT(Count(firstLine, [&](int x, int y) { return Pixel(window, x, y) != base; }), 20);
}

TEST_F(Look, ButtonsAreFlatWithTheirGlyphsCaptionsAndHints) {
  struct Case {
    const char* Name;
    TSpeedButton* TForm1::*Button;
    int Page;
    QRect Place;
    const char* Caption;
    const char* Hint;
    bool Enabled;
  };
  const Case cases[] = {
      {"Back", &TForm1::BackButton, 1, QRect(16, 136, 89, 25), "Back", "", false},
      {"Next", &TForm1::NextButton, 1, QRect(108, 136, 89, 25), "Next", "", true},
      {"Exit", &TForm1::ExitButton, 1, QRect(304, 136, 89, 25), "Exit", "", true},
      {"Browse", &TForm1::BrowseDirButton, 3, QRect(328, 32, 33, 25), "", "Browse", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    NewForm();
    ShowPage(Form(), c.Page);
    const QImage window = Paint(kWidth, kHeight);
    TSpeedButton& button = *(Form().*c.Button);
    auto* tool = static_cast<QToolButton*>(button.Widget());
    EXPECT_EQ(QRect(button.Left(), button.Top(), button.Width(), button.Height()), c.Place);
    EXPECT_EQ(button.Caption(), c.Caption);
    EXPECT_EQ(button.Hint(), c.Hint);
    EXPECT_EQ(tool->toolTip().toStdString(), c.Hint);
    EXPECT_EQ(button.Enabled(), c.Enabled);
    EXPECT_TRUE(button.Flat());
    EXPECT_FALSE(tool->icon().isNull());
    EXPECT_NE(tool->toolButtonStyle(), Qt::ToolButtonTextOnly);

    // Flat: no frame of its own while the pointer is elsewhere, so the
    // panel's face runs round the button's edge (where the folder box does
    // not reach into the Browse button's first column).
    const QRect place = PlaceInForm(button);
    const TColorValue face = static_cast<TPanel*>(button.Parent())->Color();
    for (int y = place.top(); y <= place.bottom(); ++y)
      for (int x = place.left(); x <= place.right(); ++x) {
        const bool edge = y == place.top() || y == place.bottom() || x == place.left() || x == place.right();
        if (edge && !Covered({&button}, x, y)) {
          ASSERT_EQ(Pixel(window, x, y), face) << "column " << x << ", row " << y;
        }
      }
    // The glyph is drawn left of the caption (or alone): the left part of
    // the button holds more than the face.
    const QRect glyph(place.left(), place.top(), std::min(place.width(), 24), place.height());
    const auto ink = [&](int x, int y) { return !Covered({&button}, x, y) && Pixel(window, x, y) != face; };
    EXPECT_GT(Count(glyph, ink), 20);
  }
}

}  // namespace
}  // namespace installtest
