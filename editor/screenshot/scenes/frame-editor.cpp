// Frame 0 in the frame editor: a red filled rectangle, a blue ellipse, a line
// and a flood fill drawn through mouse events at real size, and a selection
// left floating.
#include <QApplication>
#include <QMouseEvent>

#include <memory>
#include <utility>
#include <vector>

#include "editor/Client.h"
#include "editor/Main.h"
#include "editor/Preview.h"
#include "editor/screenshot/Scenes.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

void Send(QWidget* widget, QEvent::Type type, int x, int y, Qt::MouseButtons held) {
  const QPointF at(x, y);
  QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A press at the first point, moves through the others, the release at the last.
void Drag(TControl* control, const std::vector<std::pair<int, int>>& points) {
  QWidget* widget = control->Widget();
  Send(widget, QEvent::MouseButtonPress, points.front().first, points.front().second, Qt::LeftButton);
  for (const auto& [x, y] : points) Send(widget, QEvent::MouseMove, x, y, Qt::LeftButton);
  Send(widget, QEvent::MouseButtonRelease, points.back().first, points.back().second, Qt::NoButton);
  SceneWait(50);
}

// The colour dialog answered with the colour, as a user would pick it.
void PickColor(TSpeedButton* button, TColor color) {
  auto scripted = std::make_unique<TScriptedDialogService>();
  scripted->ExpectColorDialog(color);
  auto previous = SetDialogService(std::move(scripted));
  button->Click();
  SetDialogService(std::move(previous));
}

void Drive(const std::string&) {
  GifPreview->EditButtonClick(GifPreview);
  TGifClientForm* editor = GifClientForm;
  if (!editor) return;
  editor->BringToFront();
  SceneWait(100);
  const int w = editor->FrameBitmap().Width(), h = editor->FrameBitmap().Height();
  TImage* frame = editor->FramePaint;

  PickColor(editor->ChangePenColor, 0x0000FF);
  PickColor(editor->ChangeBrushColor, 0x0000FF);
  Rozora->QuadButton->Click();
  Drag(frame, {{w / 10 + 1, h / 10 + 1}, {w / 3, h / 3}, {w / 2, h / 2}});

  PickColor(editor->ChangePenColor, 0xFF0000);
  PickColor(editor->ChangeBrushColor, 0xFF0000);
  Rozora->EllipseButton->Click();
  Drag(frame, {{w / 2, h / 4}, {w * 7 / 8, h / 2}, {w * 9 / 10, h * 3 / 5}});

  PickColor(editor->ChangePenColor, 0x000000);
  editor->PenWidthEdit->SetText("2");
  Rozora->LineButton->Click();
  Drag(frame, {{w / 10, h * 9 / 10}, {w / 2, h * 2 / 3}, {w * 9 / 10, h * 4 / 5}});

  PickColor(editor->ChangeBrushColor, 0x00FFFF);
  Rozora->FillButton->Click();
  Drag(frame, {{w / 4, h * 3 / 4}});

  Rozora->SelectButton->Click();
  Drag(frame, {{w / 2, h / 2}, {w * 3 / 4, h * 3 / 4}});
  if (editor->HasFloatingSelection()) Drag(editor->SelectImage, {{2, 2}, {w / 10, h / 10}, {w / 8, h / 8}});
}

const TSceneRegistration registration("frame-editor", &Drive);

}  // namespace
