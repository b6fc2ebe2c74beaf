// This file implements the radix sort of rows by 64-bit keys and the image of a number.
#include "sort/RadixSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

namespace sortkeys {

namespace {

constexpr int kKeyBits = 64;
constexpr uint64_t kSign = uint64_t{1} << 63;
// A digit has at most this many bits: its counts, 8 KiB, stay in the first-level cache beside
// the items being read, and the items being written go to at most 2048 places at once.
constexpr int kMaxDigitBits = 11;
// A piece of n items is split by a digit of about log2(n / kItemsPerValue) bits, and at least
// kMinDigitBits: its parts then hold a few items each, and its counts cost little beside them.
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

// How many bits the digit that splits `items` items has at most, where bits 0..varying-1 of
// their keys may vary.
int DigitBits(size_t items, int varying) {
  const int wanted =
      std::max(kMinDigitBits, static_cast<int>(std::bit_width(items / kItemsPerValue)));
  return std::min({varying, kMaxDigitBits, wanted});
}

// Sorts items by their keys, keeping the order of equal ones; temp has room for as many. An MSD
// radix sort: a piece of items is split into the other buffer by a digit that begins at the
// highest bit in which their keys differ, each part of it by the next digit back again, down to
// parts of few items. The parts wait in a work list, so no recursion grows with the keys.
template <class Item, class Keys>
void SortBits(std::span<Item> items, std::span<Item> temp, const Keys& keys) {
  struct Piece {
    size_t begin, size;
    int bits;     // the keys of the piece agree in all bits above 0..bits-1
    bool inTemp;  // the piece lies in temp; its result goes to items all the same
  };
  std::vector<Piece> work{{0, items.size(), kKeyBits, false}};
  std::array<uint32_t, size_t{1} << kMaxDigitBits> count;
  while (!work.empty()) {
    const Piece p = work.back();
    work.pop_back();
    const std::span<Item> from = (p.inTemp ? temp : items).subspan(p.begin, p.size);
    const std::span<Item> to = (p.inTemp ? items : temp).subspan(p.begin, p.size);
    const std::span<Item> result = items.subspan(p.begin, p.size);
    if (p.size <= detail::kFewItems) {
      if (p.inTemp) std::copy(from.begin(), from.end(), to.begin());
      keys.sortFew(result);
      continue;
    }
    // The bits in which some key differs from the first: the digit begins at the highest, and
    // ends above those at its low end in which none does, as in the zero high bytes of ASCII
    // text in UTF-16.
    const uint64_t mask = p.bits == kKeyBits ? ~uint64_t{0} : (uint64_t{1} << p.bits) - 1;
    const uint64_t first = keys.key(from[0]);
    uint64_t varying = 0;
    for (const Item& r : from) varying |= keys.key(r) ^ first;
    varying &= mask;
    if (varying == 0) {  // all equal: in order already
      if (p.inTemp) std::copy(from.begin(), from.end(), to.begin());
      continue;
    }
    const int top = static_cast<int>(std::bit_width(varying));
    int shift = top - DigitBits(p.size, top);
    shift += std::countr_zero(varying >> shift);
    const uint64_t digitMask = (uint64_t{1} << (top - shift)) - 1;
    auto digit = [&](const Item& r) { return (keys.key(r) >> shift) & digitMask; };

    const auto values = static_cast<size_t>(digitMask) + 1;
    std::fill_n(count.begin(), values, 0);
    for (const Item& r : from) ++count[digit(r)];
    uint32_t start = 0;
    for (size_t v = 0; v < values; ++v) start += std::exchange(count[v], start);
    for (const Item& r : from) to[count[digit(r)]++] = r;
    // The parts go on the list last first, so the first, still in the cache, comes next.
    for (size_t value = values; value-- > 0;) {
      const size_t begin = value == 0 ? 0 : count[value - 1];
      const size_t end = count[value];
      if (end > begin) work.push_back({p.begin + begin, end - begin, shift, !p.inTemp});
    }
  }
}

}  // namespace

void SortByWindow(std::span<Ranked> items, std::span<Ranked> temp, int word) {
  SortBits(items, temp, WindowKeys{word});
}

void SortByImage(std::span<Imaged> items, std::span<Imaged> temp) {
  SortBits(items, temp, ImageKeys{});
}

uint64_t NumberImage(double value) {
  const auto bits = std::bit_cast<uint64_t>(value + 0.0);  // -0 + 0 is +0
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

double NumberOf(uint64_t image) {
  return std::bit_cast<double>((image & kSign) != 0 ? image & ~kSign : ~image);
}

}  // namespace sortkeys
