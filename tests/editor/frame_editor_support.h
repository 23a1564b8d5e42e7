// The frame editor opened on a project of a 16-colour frame, and the mouse
// driven through real events sent to its controls.
#pragma once

#include <QApplication>
#include <QMouseEvent>

#include <string>
#include <utility>
#include <vector>

#include "editor/Client.h"
#include "editor_support.h"
#include "gif_support.h"

namespace editortest {

// The sixteen basic colours, but index 7 holds (1, 2, 3), a colour without a name.
std::vector<GifColorType> SixteenColors();

// Mouse events to a picture control, with the buttons held between them.
class Mouse {
public:
  explicit Mouse(TControl* control) : widget_(control->Widget()) {}
  void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton);
  void Move(int x, int y);
  void Release(int x, int y, Qt::MouseButton button = Qt::LeftButton);
  // Press at the first point, moves through the others, release at the last.
  void Drag(const std::vector<std::pair<int, int>>& points, Qt::MouseButton button = Qt::LeftButton);

private:
  void Send(QEvent::Type type, int x, int y, Qt::MouseButton button);
  QWidget* widget_;
  Qt::MouseButtons held_;
};

class FrameEditorTest : public EditorTest {
protected:
  // A project of two frames: frame 0 is 40 x 30 of white with a red square
  // of 4 x 4 at the top-left and the nameless colour at (6, 0), delay 7 and
  // disposal 2, looping; frame 1 a pattern.
  void SetUp() override;
  void OpenEditor();
  TGifClientForm* Editor() const { return GifClientForm; }
  TBitmap& Frame() const { return GifClientForm->FrameBitmap(); }
  TColor Pixel(int x, int y) const { return GifClientForm->Model.Canvas().Pixels(x, y); }
  Mouse FrameMouse() const { return Mouse(GifClientForm->FramePaint); }
  // The colours of the frame bitmap, row by row.
  std::vector<TColor> Pixels() const;
  std::vector<TColor> PixelsOf(TBitmap& bitmap) const;
  // The project's frame 0 as giflib reads the saved project.
  giftest::GiflibFrame SavedFrame(int index);

  std::string Path;
};

}  // namespace editortest
