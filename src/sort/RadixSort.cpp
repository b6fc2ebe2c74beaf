// This file implements the radix sort of rows by 64-bit keys and the image of a number.
#include "sort/RadixSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace sortkeys {

namespace {

constexpr int kKeyBits = 64;
constexpr uint64_t kSign = uint64_t{1} << 63;
// A digit has at most this many bits: its counts, 8 KiB, stay in the first-level cache beside
// the items being read, and the items being written go to at most 2048 places at once.
constexpr int kMaxDigitBits = 11;
// A digit has this many bits or fewer where it splits fewer items, so that a piece holds about
// this many items and the counts cost little beside them: a small group is not spread over
// 2048 counts.
constexpr int kMinDigitBits = 4;
constexpr size_t kItemsPerValue = 4;

// The keys of Ranked items, window[word], and their sort when they are few: binary insertion,
// which keeps the order of equal ones.
struct WindowKeys {
  int word;
  uint64_t key(const Ranked& r) const { return r.window[word]; }
  void sortFew(std::span<Ranked> items) const {
    detail::InsertionSort(items,
                          [this](const Ranked& a, const Ranked& b) { return key(a) < key(b); });
  }
};

// The keys of Imaged items, and their sort when they are few. The items come in row order, so
// ordering equal images by row keeps that order, and std::sort may do the rest.
struct ImageKeys {
  static uint64_t key(const Imaged& r) { return r.image; }
  static void sortFew(std::span<Imaged> items) {
    std::sort(items.begin(), items.end(), [](const Imaged& a, const Imaged& b) {
      return a.image != b.image ? a.image < b.image : a.row < b.row;
    });
  }
};

// How many bits the digit that splits `items` items has, where `varying` bits of their keys
// vary.
int DigitBits(size_t items, int varying) {
  const int wanted =
      std::max(kMinDigitBits, static_cast<int>(std::bit_width(items / kItemsPerValue)));
  return std::min({varying, kMaxDigitBits, wanted});
}

// Sorts items by bits 0..bits-1 of their keys, keeping the order of equal ones; the bits above
// are already equal. The result goes to items, or to temp when intoTemp. An MSD radix sort: the
// items are split into the other buffer by a digit that begins at the highest bit in which they
// differ, each piece by the next digit back again, down to pieces of few items. A digit takes at
// least kMinDigitBits bits or the last that vary, so the depth stays within 17 levels of 8 KiB.
template <class Item, class Keys>
void SortBits(std::span<Item> items, std::span<Item> temp, const Keys& keys, int bits,
              bool intoTemp) {
  if (items.size() <= detail::kFewItems) {
    if (intoTemp) std::copy(items.begin(), items.end(), temp.begin());
    keys.sortFew(intoTemp ? temp : items);
    return;
  }
  // The keys lie between the least and the greatest, so the highest bit in which those two
  // differ is the highest in which any do.
  const uint64_t mask = bits == kKeyBits ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  uint64_t least = mask, greatest = 0;
  for (const Item& r : items) {
    const uint64_t k = keys.key(r) & mask;
    least = std::min(least, k);
    greatest = std::max(greatest, k);
  }
  if (least == greatest) {  // all equal: in order already
    if (intoTemp) std::copy(items.begin(), items.end(), temp.begin());
    return;
  }
  const int varying = static_cast<int>(std::bit_width(least ^ greatest));
  const int digitBits = DigitBits(items.size(), varying);
  const int shift = varying - digitBits;
  const uint64_t digitMask = (uint64_t{1} << digitBits) - 1;
  auto digit = [&](const Item& r) { return (keys.key(r) >> shift) & digitMask; };

  std::array<uint32_t, size_t{1} << kMaxDigitBits> count;
  const auto values = static_cast<size_t>(digitMask) + 1;
  std::fill_n(count.begin(), values, 0);
  for (const Item& r : items) ++count[digit(r)];
  uint32_t start = 0;
  for (size_t v = 0; v < values; ++v) start += std::exchange(count[v], start);
  for (const Item& r : items) temp[count[digit(r)]++] = r;
  for (size_t begin = 0, value = 0; value < values; ++value) {
    const size_t end = count[value];
    if (end > begin) {
      SortBits(temp.subspan(begin, end - begin), items.subspan(begin, end - begin), keys, shift,
               !intoTemp);
    }
    begin = end;
  }
}

}  // namespace

void SortByWindow(std::span<Ranked> items, std::span<Ranked> temp, int word) {
  SortBits(items, temp, WindowKeys{word}, kKeyBits, false);
}

void SortByImage(std::span<Imaged> items, std::span<Imaged> temp) {
  SortBits(items, temp, ImageKeys{}, kKeyBits, false);
}

uint64_t NumberImage(double value) {
  const auto bits = std::bit_cast<uint64_t>(value + 0.0);  // -0 + 0 is +0
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

double NumberOf(uint64_t image) {
  return std::bit_cast<double>((image & kSign) != 0 ? image & ~kSign : ~image);
}

}  // namespace sortkeys
