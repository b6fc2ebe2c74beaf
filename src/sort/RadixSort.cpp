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

// The highest of digits 0..digits-1 of window[word] in which the items differ, with the counts
// of its values; -1 when they agree in all. Mostly the highest digit is the one: its counts take
// one pass, and the others, when it is not, one more.
int VaryingDigit(std::span<const Ranked> items, int word, int digits, Counts& count) {
  if (digits == 0) return -1;
  auto shared = [&](const Counts& c, int d) { return c[Digit(items[0], word, d)] == items.size(); };
  const int top = digits - 1;
  count.fill(0);
  for (const Ranked& r : items) ++count[Digit(r, word, top)];
  if (!shared(count, top)) return top;
  std::array<Counts, kDigits> counts;
  for (int d = 0; d < top; ++d) counts[d].fill(0);
  for (const Ranked& r : items) {
    for (int d = 0; d < top; ++d) ++counts[d][Digit(r, word, d)];
  }
  for (int d = top - 1; d >= 0; --d) {
    if (!shared(counts[d], d)) {
      count = counts[d];
      return d;
    }
  }
  return -1;
}

// Sorts items by digits 0..digits-1 of window[word], keeping the order of equal ones; the digits
// above are already equal. The result goes to items, or to temp when intoTemp. An MSD radix
// sort: the items are split by their highest digit that varies into the other buffer, each piece
// by the next back again, down to pieces of few items; the depth of that is bounded by the
// digits.
void SortDigits(std::span<Ranked> items, std::span<Ranked> temp, int word, int digits,
                bool intoTemp) {
  const std::span<Ranked> result = intoTemp ? temp : items;
  Counts count;
  const bool few = items.size() <= detail::kFewItems;
  const int d = few ? -1 : VaryingDigit(items, word, digits, count);
  if (d < 0) {
    if (intoTemp) std::copy(items.begin(), items.end(), temp.begin());
    // Many items that agree in all digits are in order already.
    if (few) {
      detail::InsertionSort(result, [word](const Ranked& a, const Ranked& b) {
        return a.window[word] < b.window[word];
      });
    }
    return;
  }
  uint32_t start = 0;
  for (uint32_t& c : count) start += std::exchange(c, start);
  for (const Ranked& r : items) temp[count[Digit(r, word, d)]++] = r;
  for (size_t begin = 0, value = 0; value < count.size(); ++value) {
    const size_t end = count[value];
    if (end > begin) {
      SortDigits(temp.subspan(begin, end - begin), items.subspan(begin, end - begin), word, d,
                 !intoTemp);
    }
    begin = end;
  }
}

}  // namespace

void SortByWindow(std::span<Ranked> items, std::span<Ranked> temp, int word) {
  if (!items.empty()) SortDigits(items, temp, word, kDigits, false);
}

uint64_t NumberImage(double value) {
  const auto bits = std::bit_cast<uint64_t>(value + 0.0);  // -0 + 0 is +0
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

double NumberOf(uint64_t image) {
  return std::bit_cast<double>((image & kSign) != 0 ? image & ~kSign : ~image);
}

}  // namespace sortkeys
