// A vector that grows by blocks, so that growing never moves what it holds (internal to the
// widgets layer). A tree of a million nodes would otherwise copy its records again and again
// while it is built, each time into memory that is new to the process.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace widgets {

template <class T>
class BlockVector {
 public:
  static constexpr size_t kBlockBits = 12;
  static constexpr size_t kBlock = size_t{1} << kBlockBits;

  T& operator[](size_t i) { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
  const T& operator[](size_t i) const { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& emplace_back() {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<T[]>(kBlock));
    return (*this)[size_++];
  }

  // Empties the vector and gives its memory back.
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

}  // namespace widgets
