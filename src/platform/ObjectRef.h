// An object reference whose use while it is empty (Nothing) is failure 91, never a crash.
#pragma once

#include <memory>
#include <utility>

#include "platform/ComError.h"

namespace platform {

template <class T>
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::shared_ptr<T> p) : p_(std::move(p)) {}
  template <class U>
  ObjectRef(const ObjectRef<U>& other) : p_(other.shared()) {}

  bool isNothing() const { return p_ == nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  T* operator->() const { return &get(); }
  T& operator*() const { return get(); }
  T& get() const {
    if (!p_) Raise(err::kObjectNotSet);
    return *p_;
  }
  const std::shared_ptr<T>& shared() const { return p_; }
  void release() { p_.reset(); }
  bool operator==(const ObjectRef& other) const { return p_ == other.p_; }

 private:
  std::shared_ptr<T> p_;
};

}  // namespace platform
