// This file implements CSort, the bottom-up merge sort of row numbers.
#include "sort/CSort.h"

#include <algorithm>

#include "platform/Convert.h"

using platform::ComError;
using platform::SafeArray;
using platform::Variant;

CSort::CSort(platform::HostSite& site) : site_(site) {}

Variant CSort::Sort(const Variant& Data, int16_t DataSortColumnIndex, int32_t SortMethod,
                    int32_t bSortiertOrIndex) {
  iSortColumn = DataSortColumnIndex;
  lSortMethod = SortMethod;
  const int32_t n = Data.asArray().ubound(iSortColumn == -1 ? 1 : 2);
  // Once row 0 exists, the row dimension begins at or below 0, so the buffers for rows 0..n
  // are no larger than the data itself.
  if (n >= 1 && !FirstRowReadable(Data)) return Variant();

  const size_t rows = static_cast<size_t>(std::max(n, -1) + 1);
  for (std::vector<int32_t>& buffer : vIndex) buffer.assign(rows, 0);
  for (size_t i = 0; i < rows; ++i) vIndex[0][i] = static_cast<int32_t>(i);
  variantKeys_.Reset(lSortMethod == 0 ? rows : 0);
  textKeys_.Reset(lSortMethod == 0 ? 0 : rows);

  int iSource = 0;
  for (int64_t w = 1; w <= n; w *= 2) {
    if (!MergePass(Data, n, w, iSource)) return Variant();
    iSource = 1 - iSource;
  }

  std::vector<Variant> result;
  result.reserve(rows);
  for (int32_t row : vIndex[iSource]) result.push_back(Variant::Int32(row));
  return Variant(SafeArray::Vector(std::move(result)));
}

bool CSort::MergePass(const Variant& Data, int32_t n, int64_t w, int iSource) {
  int64_t start = 0;
  for (; start + w - 1 <= n; start += 2 * w) {
    const auto leftStart = static_cast<int32_t>(start);
    const auto leftEnd = static_cast<int32_t>(start + w - 1);
    const auto rightEnd = static_cast<int32_t>(std::min<int64_t>(start + 2 * w - 1, n));
    bool bSuccess = false;
    if (iSortColumn == -1) {
      MergeList(Data, leftStart, leftEnd + 1, leftEnd, rightEnd, iSource, bSuccess);
    } else {
      MergeTable(Data, leftStart, leftEnd + 1, leftEnd, rightEnd, iSource, bSuccess);
    }
    if (!bSuccess) return false;
  }
  // The rows left over, fewer than w, form no pair and keep their places.
  const std::vector<int32_t>& source = vIndex[iSource];
  std::copy(source.begin() + start, source.end(), vIndex[1 - iSource].begin() + start);
  return true;
}

namespace {

// Merges two runs of source into the same positions of destination; keys.TakeLeft decides
// each pair. A run that is used up leaves the rest of the other to follow unchanged.
template <class Keys, class Fetch>
void MergeRuns(Keys& keys, const Fetch& fetch, const std::vector<int32_t>& source,
               std::vector<int32_t>& destination, int32_t left, int32_t right, int32_t leftEnd,
               int32_t rightEnd) {
  int32_t out = left;
  while (left <= leftEnd && right <= rightEnd) {
    const bool takeLeft = keys.TakeLeft(source[left], source[right], fetch);
    destination[out++] = takeLeft ? source[left++] : source[right++];
  }
  auto rest = destination.begin() + out;
  rest = std::copy(source.begin() + left, source.begin() + leftEnd + 1, rest);
  std::copy(source.begin() + right, source.begin() + rightEnd + 1, rest);
}

}  // namespace

template <class Fetch>
void CSort::Merge(const Fetch& fetch, int32_t lLeftStart, int32_t lRightStart, int32_t lLeftEnd,
                  int32_t lRightEnd, int iSource, bool& bSuccess) {
  const std::vector<int32_t>& source = vIndex[iSource];
  std::vector<int32_t>& destination = vIndex[1 - iSource];
  try {
    if (lSortMethod == 0) {
      MergeRuns(variantKeys_, fetch, source, destination, lLeftStart, lRightStart, lLeftEnd,
                lRightEnd);
    } else {
      MergeRuns(textKeys_, fetch, source, destination, lLeftStart, lRightStart, lLeftEnd,
                lRightEnd);
    }
    bSuccess = true;
  } catch (const ComError& e) {
    ShowFailure(e);
    bSuccess = false;
  }
}

void CSort::MergeList(const Variant& Data, int32_t lLeftStart, int32_t lRightStart,
                      int32_t lLeftEnd, int32_t lRightEnd, int iSource, bool& bSuccess) {
  const SafeArray& list = Data.asArray();
  auto fetch = [&list](int32_t row) -> const Variant& { return list.at(row); };
  Merge(fetch, lLeftStart, lRightStart, lLeftEnd, lRightEnd, iSource, bSuccess);
}

void CSort::MergeTable(const Variant& Data, int32_t lLeftStart, int32_t lRightStart,
                       int32_t lLeftEnd, int32_t lRightEnd, int iSource, bool& bSuccess) {
  const SafeArray& table = Data.asArray();
  const int16_t column = iSortColumn;
  auto fetch = [&table, column](int32_t row) -> const Variant& { return table.at(column, row); };
  Merge(fetch, lLeftStart, lRightStart, lLeftEnd, lRightEnd, iSource, bSuccess);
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
  site_.messageBox(platform::NumberText(static_cast<int64_t>(e.number())) + u" " + e.description(),
                   platform::MsgButtons::OK, platform::kLibraryName);
}
