// The sorted order of a table's rows by one column, or of a list's entries, as row numbers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/ComError.h"
#include "platform/HostSite.h"
#include "platform/Variant.h"
#include "sort/SortKeys.h"

// Sorts without moving the data: a bottom-up merge sort moves row numbers between two buffers.
// An instance keeps nothing between calls that a later call uses.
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
  // One pass of run width w from buffer iSource into the other; false when a merge failed.
  bool MergePass(const platform::Variant& Data, int32_t n, int64_t w, int iSource);

  // Merge the runs lLeftStart..lLeftEnd and lRightStart..lRightEnd (the right one may be empty)
  // of buffer iSource into the same positions of the other buffer. bSuccess receives false
  // when a key cannot be read or compared; the failure has then been shown.
  void MergeList(const platform::Variant& Data, int32_t lLeftStart, int32_t lRightStart,
                 int32_t lLeftEnd, int32_t lRightEnd, int iSource, bool& bSuccess);
  void MergeTable(const platform::Variant& Data, int32_t lLeftStart, int32_t lRightStart,
                  int32_t lLeftEnd, int32_t lRightEnd, int iSource, bool& bSuccess);
  // The merge itself, in the order of lSortMethod; fetch(row) reads the key of a row.
  template <class Fetch>
  void Merge(const Fetch& fetch, int32_t lLeftStart, int32_t lRightStart, int32_t lLeftEnd,
             int32_t lRightEnd, int iSource, bool& bSuccess);
  template <class Order, class Fetch>
  void MergeRuns(Order& order, const Fetch& fetch, int32_t left, int32_t right, int32_t leftEnd,
                 int32_t rightEnd, int iSource);

  // Whether row 0, which the first comparison reads, exists; shows the failure when not.
  bool FirstRowReadable(const platform::Variant& Data);
  void ShowFailure(const platform::ComError& e);

  platform::HostSite& site_;

  /// \name Set by each call of Sort
  int16_t iSortColumn = 0;  // -1: Data is a list
  int32_t lSortMethod = 0;  // 0: Variant order; any other value: text order
  std::array<std::vector<int32_t>, 2> vIndex;
  // The keys of the rows, moving in step with vIndex; only the one of lSortMethod is used.
  sortkeys::VariantOrder variantOrder_;
  sortkeys::TextOrder textOrder_;
};
