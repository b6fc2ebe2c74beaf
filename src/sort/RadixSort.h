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

#include "sort/Buffer.h"

namespace sortkeys {

// A row, where its key lies and 128 bits of the key, two windows of 64: the unit that the radix
// passes move, so that reading a key's further units takes no other lookup.
struct Ranked {
  static constexpr int kWords = 2;
  std::array<uint64_t, kWords> window;
  const void* key;  // the key's units
  uint32_t length;  // in units: a text's length fits 32 bits, as a BSTR's does
  int32_t row;
};

// A row and the 64-bit image of its key, where that is the whole key: half a Ranked, so that the
// passes over a list of numbers move half the bytes.
struct Imaged {
  uint64_t image;
  int32_t row;
  uint32_t tag;  // the caller's: what kind of key the image stands for
};

// Sorts items by window[word]; equal windows keep their order. temp has room for as many items.
void SortByWindow(std::span<Ranked> items, std::span<Ranked> temp, int word = 0);
// Sorts items, which come in row order, by image; equal images keep their order. temp has room
// for as many items.
void SortByImage(std::span<Imaged> items, std::span<Imaged> temp);

// An image of a number whose unsigned order is the order of the values, -0 and +0 the same, and
// the number of an image (-0 as +0). A NaN's image has no place in that order, but its number
// is NaN again.
uint64_t NumberImage(double value);
double NumberOf(uint64_t image);

namespace detail {

// Groups of at most this many items are sorted by comparing.
constexpr size_t kFewItems = 32;

// Units depth.. of key as a big-endian window, zeros after the key's end: windows compare as
// those units do, a key that ends first being the smaller or equal one.
template <class Unit>
uint64_t WindowAt(std::basic_string_view<Unit> key, size_t depth) {
  constexpr size_t kUnits = sizeof(uint64_t) / sizeof(Unit);
  uint64_t raw = 0;  // the units as they lie in memory, little-endian
  if (key.size() > depth) {
    std::memcpy(&raw, key.data() + depth, std::min(key.size() - depth, kUnits) * sizeof(Unit));
  }
  static_assert(std::endian::native == std::endian::little);
  const uint64_t bytes = __builtin_bswap64(raw);
  if constexpr (sizeof(Unit) == 1) {
    return bytes;
  } else {
    // The byte swap reversed the units and the bytes inside each; put those bytes back.
    constexpr uint64_t kLow = 0x00FF00FF00FF00FFu;
    return ((bytes & kLow) << 8) | ((bytes >> 8) & kLow);
  }
}

// Sorts the few items of a group, equal keys kept in order: binary insertion.
template <class Item, class Less>
void InsertionSort(std::span<Item> items, const Less& less) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    std::rotate(std::upper_bound(items.begin(), it, *it, less), it, it + 1);
  }
}

}  // namespace detail

// Reads the windows of r, a key of Unit, from units depth.. of the key.
template <class Unit>
void ReadWindows(Ranked& r, size_t depth) {
  const std::basic_string_view<Unit> key(static_cast<const Unit*>(r.key), r.length);
  for (int w = 0; w < Ranked::kWords; ++w) {
    r.window[w] = detail::WindowAt(key, depth + w * (sizeof(uint64_t) / sizeof(Unit)));
  }
}

// Sorts items by their keys, strings of Unit (unsigned), unit by unit, a key that is a prefix of
// another first; equal keys keep the order of items. All keys share their first `depth` units;
// when windowsRead, window[word] of each item holds the units from there on, and the windows
// after it those that follow.
//
// The windows of a group are read from the keys 128 bits at a time, and the group is sorted by
// its first window by SortByWindow, each part of equal first windows by the second, and so on;
// each part of equal last windows is read afresh further on. The parts wait in a work list, so
// that no recursion grows with the keys' length. A group of few items, or a part where some key
// ends inside the window (its padding may equal real zero units), is sorted by comparing.
template <class Unit>
void SortByKey(std::span<Ranked> items, size_t depth, int word, bool windowsRead) {
  using Key = std::basic_string_view<Unit>;
  constexpr size_t kUnits = sizeof(uint64_t) / sizeof(Unit);
  constexpr int kLast = Ranked::kWords - 1;
  // How many items ahead the reading of windows asks for a key: the keys lie scattered.
  constexpr size_t kReadAhead = 16;
  struct Group {
    size_t begin, size, depth;  // the items' keys agree in their first `depth` units
    int word;                   // the window of the items that begins at depth
    bool read;                  // whether the windows hold the units from depth on
  };
  auto keyOf = [](const Ranked& r) { return Key(static_cast<const Unit*>(r.key), r.length); };
  // Reads the windows of group g from units g.depth on, from its last item to its first. The
  // parts of a group are taken last first, so the items just before g mostly begin the next
  // part, at the same depth: asking ahead for their keys carries on into it. Parts are mostly a
  // few items each, too few to ask ahead within one.
  auto readWindows = [items](const Group& g) {
    for (size_t i = g.begin + g.size; i-- > g.begin;) {
      if (i >= kReadAhead) {
        // As an address: the key of an item outside g may end before g.depth.
        const auto at = reinterpret_cast<uintptr_t>(items[i - kReadAhead].key);
        __builtin_prefetch(reinterpret_cast<const void*>(at + g.depth * sizeof(Unit)));
      }
      ReadWindows<Unit>(items[i], g.depth);
    }
  };
  // Left unwritten: each group's radix passes write the part of it that they read.
  const auto temp = MakeBuffer<Ranked>(items.size());
  std::vector<Group> work{{0, items.size(), depth, windowsRead ? word : 0, windowsRead}};
  while (!work.empty()) {
    const Group g = work.back();
    work.pop_back();
    if (!g.read) readWindows(g);
    const std::span<Ranked> group = items.subspan(g.begin, g.size);
    // Windows that differ order their keys. Equal ones leave it to the rest of the keys, or,
    // when both keys end inside them, to the lengths: the shorter is a prefix of the other.
    const size_t windowsEnd = g.depth + (Ranked::kWords - g.word) * kUnits;
    auto less = [&keyOf, g, windowsEnd](const Ranked& a, const Ranked& b) {
      for (int w = g.word; w <= kLast; ++w) {
        if (a.window[w] != b.window[w]) return a.window[w] < b.window[w];
      }
      if (a.length <= windowsEnd && b.length <= windowsEnd) return a.length < b.length;
      // The windows hold the units up to windowsEnd, or up to the end of the shorter key.
      const size_t from = std::min<size_t>(windowsEnd, std::min(a.length, b.length));
      return keyOf(a).substr(from) < keyOf(b).substr(from);
    };
    if (group.size() <= detail::kFewItems) {
      // Keys that go on past the windows may be compared further: ask for all of them at once
      // rather than wait for each at its comparison.
      for (const Ranked& r : group) {
        if (r.length > windowsEnd) __builtin_prefetch(static_cast<const Unit*>(r.key) + windowsEnd);
      }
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
        work.push_back(
            {g.begin + begin, run.size(), next, g.word == kLast ? 0 : g.word + 1, g.word != kLast});
      } else {
        std::stable_sort(run.begin(), run.end(), less);
      }
    }
  }
}

}  // namespace sortkeys
