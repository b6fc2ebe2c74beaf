// This file implements the sanitising of item names.
#include <algorithm>
#include <string_view>

#include "control/OPCItemBrowser.h"

namespace {

// Punctuation and blanks that become a low line; compared code unit by code unit, so other
// forms of these characters (full-width ones, for example) stay as they are.
constexpr std::u16string_view kSpecialChars = u"/ &!\"\u00A7$\\()[]={`\u00B4*+~'#|><;:.,-";
static_assert(kSpecialChars.size() == 29);

}  // namespace

std::u16string OPCItemBrowser::ReplaceSpecialChars(const std::u16string& sName) {
  std::u16string sResult = sName;
  std::replace_if(
      sResult.begin(), sResult.end(),
      [](char16_t ch) { return kSpecialChars.find(ch) != std::u16string_view::npos; }, u'_');
  if (!sResult.empty() && sResult.front() >= u'0' && sResult.front() <= u'9') sResult += u'_';
  return sResult;
}
