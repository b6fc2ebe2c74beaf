// The progress bar, label and text box: models with a position and their values; they draw nothing.
#pragma once

#include <cstdint>
#include <string>

#include "widgets/Window.h"

namespace widgets {

// Value within [min, max]; min starts at 0, max at 100 (the usual default), value at 0.
class ProgressBar : public Window {
 public:
  int32_t min() const { return min_; }
  int32_t max() const { return max_; }
  int32_t value() const { return value_; }
  // A value outside [min, max] is failure 380 "Invalid property value" and changes nothing.
  void setValue(int32_t value);
  // The maximum must stay above the minimum and the minimum below the maximum, else failure 380;
  // a value that falls outside the new range is moved to its nearer end.
  void setMax(int32_t value);
  void setMin(int32_t value);

 private:
  int32_t min_ = 0, max_ = 100, value_ = 0;
};

class Label : public Window {
 public:
  const std::u16string& caption() const { return caption_; }
  void setCaption(std::u16string value) { caption_ = std::move(value); }

 private:
  std::u16string caption_;
};

class TextBox : public Window {
 public:
  const std::u16string& text() const { return text_; }
  void setText(std::u16string value) { text_ = std::move(value); }

 private:
  std::u16string text_;
};

}  // namespace widgets
