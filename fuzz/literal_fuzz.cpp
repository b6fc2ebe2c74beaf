// This file implements a fuzz target for the literal parser and the text conversions: no input
// may crash them, and every literal that parses must format and parse back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/Utf.h"
#include "platform/VariantLiteral.h"

namespace {

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const platform::ComError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  std::u16string text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  Try([&] {
    Variant v = ParseLiteral(text);
    if (!Identical(ParseLiteral(FormatLiteral(v)), v)) std::abort();
  });
  Variant asText(text);
  Try([&] { ToInt16(asText); });
  Try([&] { ToInt32(asText); });
  Try([&] { ToDouble(asText); });
  Try([&] { ToBool(asText); });
  Try([&] { ConvertTo(VarType::Date, asText); });
  Try([&] { ConvertTo(VarType::Currency, asText); });
  return 0;
}
