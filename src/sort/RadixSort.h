// Radix sorts of rows: by a 64-bit image of each row's key, and by keys that are strings of bytes
// or of 16-bit code units.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sortkeys {

// A row, where its key lies and 128 bits of the key, two windows of 64: the unit that the radix
// passes move, so that reading a key's further units takes no other lookup.
struct Ranked {
  std::array<uint64_t, 2> window;
  const void* key;  // the key's units; null when the windows are all of the key
  uint32_t length;  // in units: a text's length fits 32 bits, as a BSTR's does
  int32_t row;
};

// Sorts items by window[word]; equal windows keep their order. temp has room for as many items.
// An LSD radix sort by bytes that skips the bytes in which all windows agree.
void SortByWindow(std::span<Ranked> items, std::span<Ranked> temp, int word = 0);

// An image of a number whose unsigned order is the order of the values, -0 and +0 the same.
// Not for NaN.
uint64_t NumberImage(double value);

namespace detail {

// Units depth.. of key as a big-endian window, zeros after the key's end: windows compare as
// those units do, a key that ends first being the smaller or equal one.
template <class Unit>
uint64_t WindowAt(std::basic_string_view<Unit> key, size_t depth) {
  constexpr size_t kUnits = sizeof(uint64_t) / sizeof(Unit);
  constexpr int kBits = 8 * sizeof(Unit);
  if (key.size() >= depth + kUnits) {
    uint64_t raw;
    std::memcpy(&raw, key.data() + depth, sizeof raw);
    static_assert(std::endian::native == std::endian::little);
    const uint64_t bytes = __builtin_bswap64(raw);
    if constexpr (kBits == 8) {
      return bytes;
    } else {
      // The byte swap reversed the units and the bytes inside each; put those bytes back.
      constexpr uint64_t kLow = 0x00FF00FF00FF00FFu;
      return ((bytes & kLow) << 8) | ((bytes >> 8) & kLow);
    }
  }
  uint64_t window = 0;
  for (size_t i = depth; i < key.size(); ++i) {
    const auto unit = static_cast<std::make_unsigned_t<Unit>>(key[i]);
    window |= uint64_t{unit} << (64 - kBits * (i - depth + 1));
  }
  return window;
}

// Sorts the few items of a group, equal keys kept in order: binary insertion.
template <class Less>
void InsertionSort(std::span<Ranked> items, const Less& less) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    std::rotate(std::upper_bound(items.begin(), it, *it, less), it, it + 1);
  }
}

}  // namespace detail

// Sorts items by their keys, strings of Unit (unsigned), unit by unit, a key that is a prefix of
// another first; equal keys keep the order of items. All keys share their first `common` units.
//
// The windows of a group are read from the keys 128 bits at a time, and the group is sorted by
// its first window by SortByWindow, each part of equal first windows by the second, each part of
// equal second windows read afresh further on, and so on, from a work list, so that no
// recursion grows with the keys' length. A group of few items, or a part where some key ends
// inside the window (its padding may equal real zero units), is sorted by comparing.
template <class Unit>
void SortByKey(std::span<Ranked> items, size_t common) {
  using Key = std::basic_string_view<Unit>;
  constexpr size_t kUnits = sizeof(uint64_t) / sizeof(Unit);
  constexpr size_t kFewItems = 32;
  // How many items ahead the reading of windows asks for a key: the keys lie scattered.
  constexpr size_t kReadAhead = 16;
  struct Group {
    size_t begin, size, depth;  // the items' keys agree in their first `depth` units
    int word;                   // the window of the items that begins at depth
  };
  auto keyOf = [](const Ranked& r) { return Key(static_cast<const Unit*>(r.key), r.length); };
  // Left unwritten: each group's radix passes write the part of it that they read.
  const auto temp = std::make_unique_for_overwrite<Ranked[]>(items.size());
  std::vector<Group> work{{0, items.size(), common, 0}};
  while (!work.empty()) {
    const Group g = work.back();
    work.pop_back();
    const std::span<Ranked> group = items.subspan(g.begin, g.size);
    if (g.word == 0) {
      for (size_t i = 0; i < group.size(); ++i) {
        if (i + kReadAhead < group.size()) {
          __builtin_prefetch(static_cast<const Unit*>(group[i + kReadAhead].key) + g.depth);
        }
        const Key key = keyOf(group[i]);
        group[i].window = {detail::WindowAt(key, g.depth), detail::WindowAt(key, g.depth + kUnits)};
      }
    }
    // Windows that differ order their keys. Equal ones leave it to the rest of the keys, or,
    // when both keys end inside them, to the lengths: the shorter is a prefix of the other.
    const size_t windowsEnd = g.depth + (2 - g.word) * kUnits;
    auto less = [&keyOf, g, windowsEnd](const Ranked& a, const Ranked& b) {
      for (int w = g.word; w < 2; ++w) {
        if (a.window[w] != b.window[w]) return a.window[w] < b.window[w];
      }
      if (a.length <= windowsEnd && b.length <= windowsEnd) return a.length < b.length;
      return keyOf(a).substr(g.depth) < keyOf(b).substr(g.depth);
    };
    if (group.size() < kFewItems) {
      detail::InsertionSort(group, less);
      continue;
    }
    SortByWindow(group, {temp.get() + g.begin, g.size}, g.word);
    const size_t next = g.depth + kUnits;
    for (size_t begin = 0, end; begin < group.size(); begin = end) {
      end = begin + 1;
      while (end < group.size() && group[end].window[g.word] == group[begin].window[g.word]) ++end;
      if (end - begin < 2) continue;
      const std::span<Ranked> run = group.subspan(begin, end - begin);
      if (std::all_of(run.begin(), run.end(),
                      [next](const Ranked& r) { return r.length > next; })) {
        work.push_back({g.begin + begin, run.size(), next, 1 - g.word});
      } else {
        std::stable_sort(run.begin(), run.end(), less);
      }
    }
  }
}

}  // namespace sortkeys
