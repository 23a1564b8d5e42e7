// The common controls: tool bars and their buttons, the status bar, the
// page control and the track bar.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class TImageList;
class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsSeparator, tbsDivider };

// ---------------------------------------------------------------------------
// TToolButton: a button of a tool bar. A click of a check button toggles
// Down before OnClick runs (a grouped one goes down and releases the other
// buttons of its group); setting Down in code fires nothing. A button of a
// disabled tool bar is inert whatever its own Enabled says.
// ---------------------------------------------------------------------------
class TToolButton : public TControl {
public:
  explicit TToolButton(TToolBar* parent);
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle value);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool value) { grouped_ = value; }
  bool Down() const { return down_; }
  void SetDown(bool value);
  std::string Caption() const { return caption_; }
  // The text of the button's picture.
  void SetCaption(const std::string& value);
  // The button's picture in its bar's image list: the button shows the
  // picture instead of its caption (beside it on a bar that shows captions),
  // and keeps the caption where the list has no picture at that index (or
  // the bar no list).
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  // Acts as a click of the user.
  void Click() override;

private:
  void Clicked();
  void ShowPicture(const class QIcon& picture);
  friend class TToolBar;
  TToolBar* bar_;
  TToolButtonStyle style_ = tbsButton;
  bool grouped_ = false;
  bool down_ = false;
  std::string caption_;
  Integer imageIndex_ = -1;
};

// A tool bar: its controls sit side by side, in the order they were made;
// the bar takes the width of its controls.
class TToolBar : public TWinControl {
public:
  explicit TToolBar(TWinControl* parent);
  Integer ButtonCount() const;
  TToolButton* Buttons(Integer index) const;
  // Places the controls again (after a control was added or resized).
  void Arrange();
  // The neighbours of a grouped check button that form its group.
  std::vector<TToolButton*> Group(const TToolButton* button) const;
  // The list the buttons take their pictures from (not owned); setting it
  // shows every button's picture again.
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* value);
  // The buttons show their captions beside their pictures.
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool value);

private:
  TImageList* images_ = nullptr;
  bool showCaptions_ = false;
};

// Makes a button on bar, owned by owner, with its style, its caption, its
// hint and the picture called picture in the bar's image list (the caption
// shows where the list has none): the bar must have its list before.
TToolButton* MakeToolButton(TComponent& owner, TToolBar* bar, TToolButtonStyle style,
                            const std::string& caption, const std::string& hint,
                            const std::string& picture = "");

// ---------------------------------------------------------------------------
// TStatusBar: panels of fixed widths from the left; the last takes the rest.
// ---------------------------------------------------------------------------
class TStatusBar;
class TStatusPanel {
public:
  std::string Text() const { return text_; }
  void SetText(const std::string& value);
  Integer Width() const { return width_; }
  void SetWidth(Integer value);

private:
  friend class TStatusBar;
  TStatusBar* bar_ = nullptr;
  std::string text_;
  Integer width_ = 50;
};

class TStatusBar : public TWinControl {
public:
  explicit TStatusBar(TWinControl* parent);
  TStatusPanel* AddPanel(Integer width, const std::string& text = "");
  Integer PanelCount() const { return static_cast<Integer>(panels_.size()); }
  TStatusPanel* Panels(Integer index);
  // The area of a panel in the bar (the layer's own use and tests).
  void PanelBounds(Integer index, Integer& left, Integer& right) const;
  // The width a panel needs to show text whole in the bar's font, its frame
  // and margins included.
  Integer PanelWidthFor(const std::string& text) const;
  // Widens each panel i, as far as needed, to show every text of widest[i]
  // whole; answers the width of those panels together.
  Integer FitPanels(const std::vector<std::vector<std::string>>& widest);
  void Paint(class QPainter& painter);

private:
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

// ---------------------------------------------------------------------------
// TPageControl and its pages.
// ---------------------------------------------------------------------------
class TTabSheet;
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
class TPageControl : public TWinControl {
public:
  explicit TPageControl(TWinControl* parent);
  // Tabs, or buttons (raised or flat) in place of the tabs.
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle value);
  Integer PageCount() const;
  TTabSheet* Pages(Integer index) const;
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);

private:
  friend class TTabSheet;
  std::vector<TTabSheet*> pages_;
  TTabStyle style_ = tsTabs;
};

class TTabSheet : public TWinControl {
public:
  explicit TTabSheet(TPageControl* parent);
  ~TTabSheet() override;
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& value);

protected:
  // The page control shows its active page alone.
  void AfterConstruction() override {}

private:
  TPageControl* control_;
  std::string caption_;
};

// ---------------------------------------------------------------------------
// TTrackBar: a slider; OnChange runs on every change of Position.
// ---------------------------------------------------------------------------
class TTrackBar : public TWinControl {
public:
  explicit TTrackBar(TWinControl* parent);
  Integer Min() const;
  Integer Max() const;
  void SetRange(Integer min, Integer max);
  Integer Position() const;
  void SetPosition(Integer value);
  // A tick every frequency steps, below the slider.
  void SetFrequency(Integer value);
  TNotifyEvent OnChange;
};
