// This file implements the checked sizes of a child window.
#include "widgets/Window.h"

#include "platform/ComError.h"

namespace widgets {

namespace {
float CheckedSize(float value) {
  if (!(value >= 0)) platform::Raise(platform::err::kInvalidPropertyValue);
  return value;
}
}  // namespace

void Window::setWidth(float value) { width_ = CheckedSize(value); }

void Window::setHeight(float value) { height_ = CheckedSize(value); }

}  // namespace widgets
