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
  // The first comparison reads row 0 before anything else. When row 0 is missing, fail as that
  // comparison would, before setting up buffers for rows that do not exist (a row dimension may
  // begin far above 0); once row 0 exists, the buffers are no larger than the data.
  if (n >= 1 && !FirstRowReadable(Data)) return Variant();

  const size_t rows = static_cast<size_t>(std::max(n, -1) + 1);
  for (std::vector<int32_t>& buffer : vIndex) buffer.assign(rows, 0);
  for (size_t i = 0; i < rows; ++i) vIndex[0][i] = static_cast<int32_t>(i);
  variantOrder_.Reset(lSortMethod == 0 ? rows : 0);
  textOrder_.Reset(lSortMethod == 0 ? 0 : rows);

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
  const auto rest = static_cast<size_t>(std::min<int64_t>(start, n + 1));
  std::copy(source.begin() + rest, source.end(), vIndex[1 - iSource].begin() + rest);
  if (lSortMethod == 0) {
    variantOrder_.keys.CopyTail(iSource, rest);
  } else {
    textOrder_.keys.CopyTail(iSource, rest);
  }
  return true;
}

template <class Order, class Fetch>
void CSort::MergeRuns(Order& order, const Fetch& fetch, int32_t left, int32_t right,
                      int32_t leftEnd, int32_t rightEnd, int iSource) {
  const std::vector<int32_t>& rows = vIndex[iSource];
  std::vector<int32_t>& outRows = vIndex[1 - iSource];
  std::vector<typename Order::Key>& keys = order.keys.buffer[iSource];
  std::vector<typename Order::Key>& outKeys = order.keys.buffer[1 - iSource];
  auto key = [&](int32_t pos) -> const typename Order::Key& {
    typename Order::Key& k = keys[pos];
    if (!Order::IsRead(k)) k = order.Read(fetch(rows[pos]));
    return k;
  };
  int32_t out = left;
  auto take = [&](int32_t pos) {
    outRows[out] = rows[pos];
    outKeys[out] = keys[pos];
    ++out;
  };
  while (left <= leftEnd && right <= rightEnd) {
    const typename Order::Key& a = key(left);
    const typename Order::Key& b = key(right);
    take(order.TakeLeft(a, b) ? left++ : right++);
  }
  // A run that is used up leaves the rest of the other to follow unchanged.
  while (left <= leftEnd) take(left++);
  while (right <= rightEnd) take(right++);
}

template <class Fetch>
void CSort::Merge(const Fetch& fetch, int32_t lLeftStart, int32_t lRightStart, int32_t lLeftEnd,
                  int32_t lRightEnd, int iSource, bool& bSuccess) {
  try {
    if (lSortMethod == 0) {
      MergeRuns(variantOrder_, fetch, lLeftStart, lRightStart, lLeftEnd, lRightEnd, iSource);
    } else {
      MergeRuns(textOrder_, fetch, lLeftStart, lRightStart, lLeftEnd, lRightEnd, iSource);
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
  site_.messageBox(e.text(1), platform::MsgButtons::OK, platform::kLibraryName);
}
