// Runs a test's code under another default locale, and the collation locales that ICU has.
#pragma once

#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <string>
#include <thread>
#include <vector>

namespace platform::testing {

// Runs f in a thread of its own, whose collator follows the default locale set for it; the
// default locale comes back afterwards.
template <class F>
void InLocale(const std::string& locale, F f) {
  const std::string saved = uloc_getDefault();
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(locale.c_str(), &status);
  ASSERT_TRUE(U_SUCCESS(status)) << locale;
  std::thread(f).join();
  status = U_ZERO_ERROR;
  uloc_setDefault(saved.c_str(), &status);
}

// Every locale with collation data of its own, the root ("") first, and th_TH, which takes th's.
inline std::vector<std::string> CollationLocales() {
  std::vector<std::string> locales = {"", "th_TH"};
  for (int32_t i = 0; i < ucol_countAvailable(); ++i) locales.emplace_back(ucol_getAvailable(i));
  return locales;
}

}  // namespace platform::testing
