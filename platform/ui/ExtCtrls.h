// Containers: the control bar that holds tool bars, and the scroll box.
#pragma once

#include "platform/ui/Controls.h"

// A control bar: its bars stay where their Left and Top put them; the
// control bar takes the height of its lowest bar.
class TControlBar : public TWinControl {
public:
  explicit TControlBar(TWinControl* parent);
  void ChildBoundsChanged(TControl* control) override;
  void AdjustSize();
};

// A scroll box: its client area grows with the controls in it and scrolls.
class TScrollBox : public TWinControl {
public:
  explicit TScrollBox(TWinControl* parent);
  QWidget* ClientWidget() const override;
  void ChildBoundsChanged(TControl* control) override;
  // Sizes the client area to the controls (at least the visible area).
  void AdjustClient();

private:
  QWidget* content_;
};
