// This file implements the radix sort of rows by 64-bit windows and the image of a number.
#include "sort/RadixSort.h"

#include <array>
#include <utility>

namespace sortkeys {

namespace {

constexpr int kDigits = sizeof(uint64_t);
using Counts = std::array<uint32_t, 256>;

// Items up to which both buffers of a part stay in a core's L2 cache.
constexpr size_t kCacheItems = (size_t{1} << 19) / sizeof(Ranked);

unsigned Digit(const Ranked& r, int word, int d) { return (r.window[word] >> (8 * d)) & 0xFF; }

// Turns the counts of each digit value into where its first item goes.
void ToStarts(Counts& count) {
  uint32_t start = 0;
  for (uint32_t& c : count) start += std::exchange(c, start);
}

// Sorts items by digits 0..digits-1 of window[word]; the digits above are already equal. A part
// larger than the cache is split by its highest digit that varies, so that the passes over each
// piece run in the cache; the depth of that splitting is bounded by the digits.
void SortDigits(std::span<Ranked> items, std::span<Ranked> temp, int word, int digits) {
  std::array<Counts, kDigits> counts{};
  for (const Ranked& r : items) {
    for (int d = 0; d < digits; ++d) ++counts[d][Digit(r, word, d)];
  }
  const size_t n = items.size();
  auto varies = [&](int d) { return counts[d][Digit(items[0], word, d)] != n; };
  if (n > kCacheItems) {
    int d = digits - 1;
    while (d >= 0 && !varies(d)) --d;
    if (d < 0) return;
    Counts& count = counts[d];
    ToStarts(count);
    for (const Ranked& r : items) temp[count[Digit(r, word, d)]++] = r;
    std::copy(temp.begin(), temp.end(), items.begin());
    for (size_t begin = 0, value = 0; value < count.size(); ++value) {
      const size_t end = count[value];
      if (end - begin > 1) {
        SortDigits(items.subspan(begin, end - begin), temp.subspan(begin, end - begin), word, d);
      }
      begin = end;
    }
    return;
  }
  Ranked* from = items.data();
  Ranked* to = temp.data();
  for (int d = 0; d < digits; ++d) {
    if (!varies(d)) continue;
    ToStarts(counts[d]);
    for (size_t i = 0; i < n; ++i) to[counts[d][Digit(from[i], word, d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != items.data()) std::copy(from, from + n, items.data());
}

}  // namespace

void SortByWindow(std::span<Ranked> items, std::span<Ranked> temp, int word) {
  if (!items.empty()) SortDigits(items, temp, word, kDigits);
}

uint64_t NumberImage(double value) {
  const auto bits = std::bit_cast<uint64_t>(value + 0.0);  // -0 + 0 is +0
  constexpr uint64_t kSign = uint64_t{1} << 63;
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

}  // namespace sortkeys
