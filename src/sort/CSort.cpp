// This file implements CSort: the reading of the keys, the radix sort where it gives the merge's
// order and the bottom-up merge sort of row numbers elsewhere.
#include "sort/CSort.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <numeric>

using platform::ComError;
using platform::SafeArray;
using platform::Variant;

namespace {

// The rows of a block: its two buffers of keys and of row numbers fit in a core's 1 MiB L2
// cache. Runs narrower than a block never cross a multiple of it, so the passes of those widths
// can run block by block, each block staying in the cache through all of them; they are the
// same merges as pass by pass over all rows, so the result is the same, ties included.
constexpr size_t kCacheBytes = size_t{1} << 20;
template <class Key>
constexpr int64_t kBlockRows =
    static_cast<int64_t>(std::bit_floor(kCacheBytes / (2 * (sizeof(Key) + sizeof(int32_t)))));

// How many rows ahead the reading asks for the characters of a row's text, and twice as far for
// the object that holds them: the texts of a big list lie scattered over the heap.
constexpr int32_t kReadAhead = 8;

// Reads the key of rows 0..n into order, up to a row that it does not take; fetch(row) is the
// row's key in the data.
template <class Order, class Fetch>
void ReadEach(Order& order, int32_t n, const Fetch& fetch) {
  for (int32_t row = 0; row <= n; ++row) {
    if (row + 2 * kReadAhead <= n) {
      const Variant& later = fetch(row + 2 * kReadAhead);
      if (later.isText()) __builtin_prefetch(&later.asText());
    }
    if (row + kReadAhead <= n) {
      const Variant& next = fetch(row + kReadAhead);
      if (next.isText() && !next.asText().empty()) {
        // Both ends: an ID of some 30 characters often lies across two cache lines.
        const std::u16string& text = next.asText();
        __builtin_prefetch(text.data());
        __builtin_prefetch(&text.back());
      }
    }
    if (!order.Read(fetch(row))) return;
  }
}

}  // namespace

CSort::CSort(platform::HostSite& site) : site_(site) {}

Variant CSort::Sort(const Variant& Data, int16_t DataSortColumnIndex, int32_t SortMethod,
                    int32_t bSortiertOrIndex) {
  iSortColumn = DataSortColumnIndex;
  lSortMethod = SortMethod;
  const int32_t n = Data.asArray().ubound(iSortColumn == -1 ? 1 : 2);
  // Row 0 is read before anything else. When row 0 is missing, fail as reading it would, before
  // setting up buffers for rows that do not exist (a row dimension may begin far above 0); once
  // row 0 exists, the buffers are no larger than the data.
  if (n >= 1 && !FirstRowReadable(Data)) return Variant();

  std::vector<int32_t> sorted;
  const bool read = SortRows(Data, n, sorted);
  variantOrder_.Reset(0);
  textOrder_.Reset(0, false);
  textMerge_.Reset(0);
  if (!read) return Variant();

  std::vector<Variant> result;
  result.reserve(sorted.size());
  for (int32_t row : sorted) result.push_back(Variant::Int32(row));
  return Variant(SafeArray::Vector(std::move(result)));
}

bool CSort::SortRows(const Variant& Data, int32_t n, std::vector<int32_t>& sorted) {
  const size_t rows = static_cast<size_t>(std::max(n, -1) + 1);
  // A single row is never compared, so its key is never read.
  if (n < 1) {
    sorted.resize(rows);
    std::iota(sorted.begin(), sorted.end(), 0);
    return true;
  }
  if (lSortMethod != 0) return SortByText(Data, n, sorted);
  variantOrder_.Reset(rows);
  if (!ReadKeys(variantOrder_, Data, n)) return false;
  if (variantOrder_.Consistent()) {
    sorted = variantOrder_.Sort();
  } else {
    MergeRows(variantOrder_, n, sorted);
  }
  return true;
}

bool CSort::SortByText(const Variant& Data, int32_t n, std::vector<int32_t>& sorted) {
  const size_t rows = static_cast<size_t>(n) + 1;
  // Rank keys first; a row without one has the list read again with the collator's keys.
  textOrder_.Reset(rows, true);
  bool read = ReadKeys(textOrder_, Data, n);
  const bool ranked = textOrder_.Complete();
  if (read && !ranked) {
    textOrder_.Reset(rows, false);
    read = ReadKeys(textOrder_, Data, n);
  }
  if (!read) return false;
  // Rank keys order exactly as TextCompare does. The collator's keys do so unless a text may
  // mislead them; their order is checked pair by pair all the same, and where it fails, or a
  // text may mislead, the texts themselves are merged.
  if (ranked) {
    sorted = textOrder_.Sort();
    return true;
  }
  textMerge_.Reset(rows);
  if (!ReadKeys(textMerge_, Data, n)) return false;
  if (!textOrder_.MayMislead()) {
    sorted = textOrder_.Sort();
    if (textMerge_.InOrder(sorted)) return true;
  }
  MergeRows(textMerge_, n, sorted);
  return true;
}

template <class Order>
bool CSort::ReadKeys(Order& order, const Variant& Data, int32_t n) {
  const SafeArray& rows = Data.asArray();
  try {
    if (iSortColumn == -1) {
      ReadEach(order, n, [&rows](int32_t row) -> const Variant& { return rows.at(row); });
    } else {
      const int16_t column = iSortColumn;
      ReadEach(order, n,
               [&rows, column](int32_t row) -> const Variant& { return rows.at(column, row); });
    }
    return true;
  } catch (const ComError& e) {
    ShowFailure(e);
    return false;
  }
}

template <class Order>
void CSort::MergeRows(Order& order, int32_t n, std::vector<int32_t>& sorted) {
  const size_t rows = static_cast<size_t>(n) + 1;
  vIndex[0].resize(rows);
  std::iota(vIndex[0].begin(), vIndex[0].end(), 0);
  vIndex[1].resize(rows);
  order.PrepareMerge();
  constexpr int64_t kBlock = kBlockRows<typename Order::Key>;
  const int64_t blockWidths = std::min<int64_t>(kBlock, int64_t{n} + 1);
  int iSource = 0;
  for (int64_t first = 0; first <= n; first += kBlock) {
    const int64_t last = std::min<int64_t>(first + kBlock - 1, n);
    iSource = MergePasses(order, first, last, 1, blockWidths, 0);
  }
  iSource = MergePasses(order, 0, n, blockWidths, int64_t{n} + 1, iSource);
  sorted = std::move(vIndex[iSource]);
  vIndex = {};
}

template <class Order>
int CSort::MergePasses(Order& order, int64_t first, int64_t last, int64_t wFirst, int64_t wEnd,
                       int iSource) {
  for (int64_t w = wFirst; w < wEnd; w *= 2) {
    int64_t start = first;
    for (; start + w - 1 <= last; start += 2 * w) {
      const auto leftStart = static_cast<int32_t>(start);
      const auto leftEnd = static_cast<int32_t>(start + w - 1);
      const auto rightEnd = static_cast<int32_t>(std::min(start + 2 * w - 1, last));
      Merge(order, leftStart, leftEnd + 1, leftEnd, rightEnd, iSource);
    }
    // The rows left over, fewer than w, form no pair and keep their places.
    if (start <= last) {
      const std::vector<int32_t>& source = vIndex[iSource];
      std::copy(source.begin() + start, source.begin() + last + 1,
                vIndex[1 - iSource].begin() + start);
      order.keys.CopyRange(iSource, static_cast<size_t>(start), static_cast<size_t>(last));
    }
    iSource = 1 - iSource;
  }
  return iSource;
}

template <class Order>
void CSort::Merge(Order& order, int32_t lLeftStart, int32_t lRightStart, int32_t lLeftEnd,
                  int32_t lRightEnd, int iSource) {
  using Key = typename Order::Key;
  const int32_t* rows = vIndex[iSource].data();
  int32_t* outRows = vIndex[1 - iSource].data();
  const Key* keys = order.keys.buffer[iSource].get();
  Key* outKeys = order.keys.buffer[1 - iSource].get();
  int32_t left = lLeftStart, right = lRightStart, out = lLeftStart;
  auto take = [&](int32_t pos) {
    outRows[out] = rows[pos];
    outKeys[out] = keys[pos];
    ++out;
  };
  while (left <= lLeftEnd && right <= lRightEnd) {
    take(Order::TakeLeft(keys[left], keys[right]) ? left++ : right++);
  }
  // A run that is used up leaves the rest of the other to follow unchanged.
  while (left <= lLeftEnd) take(left++);
  while (right <= lRightEnd) take(right++);
}

bool CSort::FirstRowReadable(const Variant& Data) {
  try {
    const SafeArray& rows = Data.asArray();
    if (iSortColumn == -1) {
      rows.at(0);
    } else {
      rows.at(iSortColumn, 0);
    }
    return true;
  } catch (const ComError& e) {
    ShowFailure(e);
    return false;
  }
}

void CSort::ShowFailure(const ComError& e) {
  site_.messageBox(e.text(1), platform::MsgButtons::OK, platform::kLibraryName);
}
