// This file implements the radix sort of rows by 64-bit windows and the image of a number.
#include "sort/RadixSort.h"

#include <array>
#include <utility>

namespace sortkeys {

namespace {

constexpr int kDigits = sizeof(uint64_t);
constexpr uint64_t kSign = uint64_t{1} << 63;
using Counts = std::array<uint32_t, 256>;

unsigned Digit(const Ranked& r, int word, int d) { return (r.window[word] >> (8 * d)) & 0xFF; }

// Sorts items by digits 0..digits-1 of window[word], keeping the order of equal ones; the digits
// above are already equal. An MSD radix sort: the items are split by their highest digit that
// varies, each piece by the next, down to pieces of few items. The depth of the splitting is
// bounded by the digits.
void SortDigits(std::span<Ranked> items, std::span<Ranked> temp, int word, int digits) {
  if (items.size() <= detail::kFewItems) {
    detail::InsertionSort(items, [word](const Ranked& a, const Ranked& b) {
      return a.window[word] < b.window[word];
    });
    return;
  }
  // The counts of every digit in one pass, which the scattering then reads in the cache.
  std::array<Counts, kDigits> counts;
  for (int d = 0; d < digits; ++d) counts[d].fill(0);
  for (const Ranked& r : items) {
    for (int d = 0; d < digits; ++d) ++counts[d][Digit(r, word, d)];
  }
  int d = digits - 1;
  while (d >= 0 && counts[d][Digit(items[0], word, d)] == items.size()) --d;  // all share it
  if (d < 0) return;
  Counts& count = counts[d];
  uint32_t start = 0;
  for (uint32_t& c : count) start += std::exchange(c, start);
  for (const Ranked& r : items) temp[count[Digit(r, word, d)]++] = r;
  std::copy(temp.begin(), temp.end(), items.begin());
  for (size_t begin = 0, value = 0; value < count.size(); ++value) {
    const size_t end = count[value];
    if (end - begin > 1) {
      SortDigits(items.subspan(begin, end - begin), temp.subspan(begin, end - begin), word, d);
    }
    begin = end;
  }
}

}  // namespace

void SortByWindow(std::span<Ranked> items, std::span<Ranked> temp, int word) {
  if (!items.empty()) SortDigits(items, temp, word, kDigits);
}

uint64_t NumberImage(double value) {
  const auto bits = std::bit_cast<uint64_t>(value + 0.0);  // -0 + 0 is +0
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

double NumberOf(uint64_t image) {
  return std::bit_cast<double>((image & kSign) != 0 ? image & ~kSign : ~image);
}

}  // namespace sortkeys
