// The host-side (extender) properties every child control has: position, size and switches.
#pragma once

namespace widgets {

// Positions and sizes are in twips (15 a pixel) relative to the containing control.
class Window {
 public:
  float left() const { return left_; }
  float top() const { return top_; }
  float width() const { return width_; }
  float height() const { return height_; }
  void setLeft(float value) { left_ = value; }
  void setTop(float value) { top_ = value; }
  // A negative size is failure 380 "Invalid property value"; the size stays unchanged.
  void setWidth(float value);
  void setHeight(float value);

  bool visible() const { return visible_; }
  void setVisible(bool value) { visible_ = value; }
  // A disabled window takes no user input.
  bool enabled() const { return enabled_; }
  void setEnabled(bool value) { enabled_ = value; }

 private:
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
};

}  // namespace widgets
