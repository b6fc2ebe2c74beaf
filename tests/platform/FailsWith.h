// A check that a call fails with a given ComError, for the platform tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ComError.h"
#include "platform/Utf.h"

namespace platform::testing {

// Succeeds when f throws ComError with the number (and, when given, exactly the description).
template <class F>
::testing::AssertionResult FailsWith(F&& f, int32_t number, std::u16string description = {}) {
  try {
    f();
  } catch (const ComError& e) {
    if (e.number() == number && (description.empty() || e.description() == description)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "failed with " << e.what();
  }
  return ::testing::AssertionFailure() << "did not fail";
}

}  // namespace platform::testing
