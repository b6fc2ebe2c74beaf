// The sorted order of a table's rows by one column, or of a list's entries, as row numbers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/ComError.h"
#include "platform/HostSite.h"
#include "platform/Variant.h"
#include "sort/SortKeys.h"

// Sorts without moving the data. The order is that of a bottom-up merge sort of row numbers
// over keys read once: where the keys' order is a total preorder that agrees with the merge's
// comparison (on nearly all lists), a radix sort of the keys gives that same order, ties
// included, in time that grows with the rows; the other lists are merged. An instance keeps
// nothing between calls that a later call uses.
class CSort {
 public:
  // Failures of a merge are shown through site's message box.
  explicit CSort(platform::HostSite& site);

  // The rows 0..n of Data in sorted order, as a 0-based array of Int32 row numbers. Data is a
  // table Data(column, row), sorted by column DataSortColumnIndex, or a list Data(row) when that
  // is -1. SortMethod 0 is Variant order (equal keys keep their order), any other value text
  // order without regard to case (equal keys come out reversed). bSortiertOrIndex has no effect.
  // A failing merge shows "<number> <description>" (OK, library title) and gives Empty. Throws
  // ComError when Data holds no array (13) or has no row dimension (9). No rows: an empty array.
  platform::Variant Sort(const platform::Variant& Data, int16_t DataSortColumnIndex = 0,
                         int32_t SortMethod = 0, int32_t bSortiertOrIndex = 0);

 private:
  // Puts rows 0..n in sorted order into sorted; false when a key could not be read.
  bool SortRows(const platform::Variant& Data, int32_t n, std::vector<int32_t>& sorted);
  // SortRows in text order, for n >= 1.
  bool SortByText(const platform::Variant& Data, int32_t n, std::vector<int32_t>& sorted);
  // Reads the key of every row into order, in row order, up to a row that order does not take;
  // false when a key cannot be read, after showing the failure.
  template <class Order>
  bool ReadKeys(Order& order, const platform::Variant& Data, int32_t n);
  // Puts rows 0..n into sorted by merging them in the order of `order` (variantOrder_ or
  // textMerge_), by the keys already read.
  template <class Order>
  void MergeRows(Order& order, int32_t n, std::vector<int32_t>& sorted);
  // The passes of widths wFirst, 2 wFirst, ... below wEnd over positions first..last, starting
  // from buffer iSource; returns the buffer that then holds the order.
  template <class Order>
  int MergePasses(Order& order, int64_t first, int64_t last, int64_t wFirst, int64_t wEnd,
                  int iSource);
  // Merge the runs lLeftStart..lLeftEnd and lRightStart..lRightEnd (the right one may be empty)
  // of buffer iSource into the same positions of the other buffer.
  template <class Order>
  void Merge(Order& order, int32_t lLeftStart, int32_t lRightStart, int32_t lLeftEnd,
             int32_t lRightEnd, int iSource);

  // Whether row 0, which is read first, exists; shows the failure when not.
  bool FirstRowReadable(const platform::Variant& Data);
  void ShowFailure(const platform::ComError& e);

  platform::HostSite& site_;

  /// \name Set by each call of Sort
  int16_t iSortColumn = 0;  // -1: Data is a list
  int32_t lSortMethod = 0;  // 0: Variant order; any other value: text order
  // The merge's row numbers, moving in step with the keys of the order merged.
  std::array<std::vector<int32_t>, 2> vIndex;
  // The keys of the rows; only those of lSortMethod are used.
  sortkeys::VariantOrder variantOrder_;
  sortkeys::TextOrder textOrder_;
  sortkeys::TextMerge textMerge_;  // the texts, where the collator's keys are checked
};
