// This file implements the tree's initialisation, the image keys and the type and access texts.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "control/OPCItemBrowser.h"
#include "platform/CodePage.h"

namespace {

using TextPair = std::pair<std::u16string_view, std::u16string_view>;

// Data type (decimal VARTYPE text) to image stem; every other text is "imgVariable".
constexpr std::array<TextPair, 11> kImageStems = {{
    {u"16", u"imgI1"},
    {u"17", u"imgU1"},
    {u"2", u"imgI2"},
    {u"18", u"imgU2"},
    {u"3", u"imgI4"},
    {u"19", u"imgU4"},
    {u"11", u"imgBoolean"},
    {u"4", u"imgR4"},
    {u"5", u"imgR8"},
    {u"8", u"imgString"},
    {u"7", u"imgDate"},
}};

// Data type (decimal VARTYPE text) to its name; every other text is "VT_EMPTY".
constexpr std::array<TextPair, 27> kTypeNames = {{
    {u"0", u"VT_EMPTY"}, {u"1", u"VT_NULL"},     {u"2", u"VT_I2"},       {u"3", u"VT_I4"},
    {u"4", u"VT_R4"},    {u"5", u"VT_R8"},       {u"6", u"VT_CY"},       {u"7", u"VT_DATE"},
    {u"8", u"VT_BSTR"},  {u"9", u"VT_DISPATCH"}, {u"10", u"VT_ERROR"},   {u"11", u"VT_BOOL"},
    {u"12", u""},        {u"13", u""},           {u"14", u"VT_DECIMAL"}, {u"15", u""},
    {u"16", u"VT_I1"},   {u"17", u"VT_UI1"},     {u"18", u"VT_UI2"},     {u"19", u"VT_UI4"},
    {u"20", u"VT_I8"},   {u"21", u"VT_UI8"},     {u"22", u"VT_INT"},     {u"23", u"VT_UINT"},
    {u"24", u""},        {u"25", u"VT_HRESULT"}, {u"8192", u"VT_ARRAY"},
}};

// The position of key in table, by exact text ("03" is not "3"); N when it is absent.
template <size_t N>
size_t IndexOf(const std::array<TextPair, N>& table, std::u16string_view key) {
  return static_cast<size_t>(std::find_if(table.begin(), table.end(),
                                          [key](const TextPair& p) { return p.first == key; }) -
                             table.begin());
}

template <size_t N>
std::optional<std::u16string_view> Lookup(const std::array<TextPair, N>& table,
                                          std::u16string_view key) {
  const size_t i = IndexOf(table, key);
  if (i == N) return std::nullopt;
  return table[i].second;
}

}  // namespace

bool OPCItemBrowser::InitTree() {
  try {
    while (tvw_.count() != 0) tvw_.remove(1);
    tvw_.refresh();
    tvw_.setSorted(Sorted != VARIANT_FALSE);
    tvw_.setLabelEdit(1);
    tvw_.setLineStyle(1);
    tvw_.setPathSeparator(std::u16string(1, PathSeparatorChar()));
    nodRoot =
        tvw_.add(widgets::Node(), widgets::Relationship::Last, OPCServerProgID, u"imgOrdnerZu_0");
    nodRoot.setExpandedImage(u"imgOrdnerAuf_0");
    nodRoot.setSorted(Sorted != VARIANT_FALSE);
    return true;
  } catch (const platform::ComError& e) {
    return Failed(e, u"InitTree");
  }
}

char16_t OPCItemBrowser::PathSeparatorChar() const {
  std::optional<char16_t> ch = platform::AnsiToChar(Separator);
  if (!ch) platform::Raise(platform::err::kInvalidCall);
  return *ch;
}

const std::u16string& OPCItemBrowser::GetImageKey(const std::u16string& sDataType) {
  // Made once: every item asks for one of them.
  static const auto kKeys = [] {
    std::array<std::u16string, kImageStems.size() + 1> keys;
    for (size_t i = 0; i < kImageStems.size(); ++i)
      keys[i] = std::u16string(kImageStems[i].second) + u"_0";
    keys.back() = u"imgVariable_0";
    return keys;
  }();
  return kKeys[IndexOf(kImageStems, sDataType)];  // the last for a type without its own
}

std::u16string OPCItemBrowser::GetDataTypeText(const std::u16string& sDataType) {
  return std::u16string(Lookup(kTypeNames, sDataType).value_or(u"VT_EMPTY"));
}

// An item that is neither readable nor writable (an OPC UA server's for this user) must not
// look writable to the host, so 0 has a text of its own; DA servers never hand out 0.
std::u16string OPCItemBrowser::GetAccessRightsText(int32_t lAccessRights) {
  switch (lAccessRights) {
    case 0:
      return u"-";
    case 1:
      return u"R";
    case 2:
      return u"W";
    default:
      return u"R/W";
  }
}
