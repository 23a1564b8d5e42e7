// The standard controls: push buttons, check boxes, radio buttons, combo
// boxes and the spin edit.
#pragma once

#include <string>

#include "platform/graphics/Graphics.h"
#include "platform/ui/Controls.h"

// A push button. A click runs OnClick and then, when ModalResult is set,
// gives its form that modal result (which closes a modal form if its close
// check allows). Default buttons answer Enter, cancel buttons Escape.
class TButton : public TWinControl {
public:
  explicit TButton(TWinControl* parent);
  std::string Caption() const;
  void SetCaption(const std::string& value);
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int value) { modalResult_ = value; }
  void SetDefault(bool value);
  void SetCancel(bool value);
  // The picture called picture of the programs' set (ImgList.h) beside the
  // caption, as a bitmap button's glyph.
  void SetGlyph(const std::string& picture);
  // Acts as a click of the user: a disabled or hidden button does nothing.
  void Click() override;

private:
  int modalResult_ = 0;
};

// A check box. Setting Checked in code runs OnClick when the state changes,
// as a click does.
class TCheckBox : public TWinControl {
public:
  explicit TCheckBox(TWinControl* parent);
  std::string Caption() const;
  void SetCaption(const std::string& value);
  bool Checked() const;
  void SetChecked(bool value);
  void Click() override;
};

// A radio button. The radio buttons of one container form a group: checking
// one unchecks the others. Setting Checked to true in code runs OnClick, as
// a click does; Tag is the form's own number for the button.
class TRadioButton : public TWinControl {
public:
  explicit TRadioButton(TWinControl* parent);
  std::string Caption() const;
  void SetCaption(const std::string& value);
  bool Checked() const;
  void SetChecked(bool value);
  void Click() override;
  Integer Tag = 0;
};

// A group box: a frame with a caption around the controls in it.
class TGroupBox : public TWinControl {
public:
  explicit TGroupBox(TWinControl* parent);
  std::string Caption() const;
  void SetCaption(const std::string& value);
};

// The items of a combo box, as a list of lines.
class TComboItems {
public:
  explicit TComboItems(QWidget* box) : box_(box) {}
  Integer Count() const;
  std::string operator[](Integer index) const;
  Integer Add(const std::string& text);
  void Clear();

private:
  QWidget* box_;
};

// A drop-down list. Setting ItemIndex or the items in code fires nothing;
// OnChange runs only when the user chooses an entry (Choose stands for it).
class TComboBox : public TWinControl {
public:
  explicit TComboBox(TWinControl* parent);
  TComboItems& Items() { return items_; }
  Integer ItemIndex() const;
  void SetItemIndex(Integer value);
  std::string Text() const;
  // Acts as the user's choice of entry index.
  void Choose(Integer index);
  // The width at which the closed box shows text whole beside its arrow.
  Integer WidthFor(const std::string& text) const;
  TNotifyEvent OnChange;

  // Owner drawing: every entry, in the list and in the closed box, is drawn
  // by OnDrawItem on a canvas of the entry's size (white at first), the
  // entries of the list being itemHeight high.
  using TDrawItemEvent =
      std::function<void(TPersistent* Sender, TCanvas& Canvas, Integer Index, const TRect& Rect)>;
  void SetOwnerDraw(Integer itemHeight);
  TDrawItemEvent OnDrawItem;
  // The entry as the handler draws it; none without a handler.
  std::unique_ptr<TBitmap> DrawItem(Integer index, Integer width, Integer height);

private:
  TComboItems items_;
  std::unique_ptr<QObject> ownerPainter_;
};

// A spin edit: an integer edit box with up and down buttons. MinValue and
// MaxValue bound Value, unless both are 0, which means no bounds. OnChange
// runs on every change of the text, also by code.
class TSpinEdit : public TWinControl {
public:
  explicit TSpinEdit(TWinControl* parent);
  Integer Value() const;
  void SetValue(Integer value);
  std::string Text() const;
  // Puts text into the box as typing would.
  void SetText(const std::string& value);
  Integer MinValue() const { return minValue_; }
  Integer MaxValue() const { return maxValue_; }
  void SetMinValue(Integer value);
  void SetMaxValue(Integer value);
  void SetIncrement(Integer value);
  TNotifyEvent OnChange;

private:
  void ApplyBounds();
  Integer minValue_ = 0;
  Integer maxValue_ = 100;
};
