// This file implements the module state of the texts, the language choice and the lookup with
// its placeholders and escapes.
#include "resources/MXResource.h"

#include <optional>
#include <string_view>

#include "platform/ComError.h"
#include "platform/Convert.h"
#include "resources/Language.h"
#include "resources/MXResourceTable.h"

namespace MXResource {

namespace {

using platform::Variant;

struct ModuleState {
  int32_t lTextLCID = 0;
  int32_t lTextColumn = 0;
  platform::Collection<TextPair> colTexts;
};

// The state of this thread, with its table filled on first use.
ModuleState& State() {
  thread_local ModuleState state;
  thread_local bool filled = false;
  if (!filled) {
    filled = true;  // set first: the filling uses the state itself
    MXResourceTable::FillTextTable();
  }
  return state;
}

std::u16string Key(int32_t lIndex) { return u"R" + platform::NumberText(int64_t{lIndex}); }

// The text of lIndex in the current column, else the German one; empty when there is neither.
std::u16string RawText(const ModuleState& state, int32_t lIndex) {
  const TextPair* texts = state.colTexts.find(Key(lIndex));
  if (texts == nullptr) return {};
  const std::u16string& text = (*texts)[static_cast<size_t>(state.lTextColumn)];
  return text.empty() ? (*texts)[0] : text;
}

// The argument a placeholder names by the decimal digits its text begins with; none when there
// are no digits or they name no argument. An argument that has no text form inserts nothing.
std::optional<std::u16string> Argument(std::u16string_view body,
                                       const std::vector<Variant>& vArgs) {
  size_t n = 0;
  for (char16_t c : body) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + static_cast<size_t>(c - u'0');
    if (n > vArgs.size()) return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  try {
    return platform::ToText(vArgs[n - 1]);
  } catch (const platform::ComError&) {
    return std::u16string();
  }
}

char16_t Escaped(char16_t c) {
  switch (c) {
    case u'n':
      return u'\n';
    case u't':
      return u'\t';
    default:
      return c;  // also a backslash and "@" themselves
  }
}

// Scans the raw text once from the left; inserted arguments are never expanded again. A
// placeholder that names no argument repeats what the previous one inserted.
std::u16string Expand(std::u16string_view raw, const std::vector<Variant>& vArgs) {
  std::u16string out;
  std::u16string lastInserted;
  size_t i = 0;
  while (i < raw.size()) {
    const char16_t c = raw[i];
    if (c == u'@') {
      const size_t close = raw.find(u'@', i + 1);
      if (close == std::u16string_view::npos) {  // a lone "@" is dropped
        ++i;
        continue;
      }
      if (auto argument = Argument(raw.substr(i + 1, close - i - 1), vArgs)) {
        lastInserted = std::move(*argument);
      }
      out += lastInserted;
      i = close + 1;
    } else if (c == u'\\') {
      if (i + 1 < raw.size()) out += Escaped(raw[i + 1]);  // a final backslash is dropped
      i += 2;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

int32_t& lTextLCID() { return State().lTextLCID; }
int32_t lTextColumn() { return State().lTextColumn; }
const platform::Collection<TextPair>& colTexts() { return State().colTexts; }

void SelectLanguage() {
  ModuleState& state = State();
  if (std::optional<resources::Language> language =
          resources::Language::FromLCID(state.lTextLCID)) {
    state.lTextColumn = language->column();
  }
  MXResourceTable::FillTextTable();
}

void AddText(int32_t lIndex, const TextPair& vTexts) {
  platform::Collection<TextPair>& texts = State().colTexts;
  const std::u16string key = Key(lIndex);
  if (texts.find(key) == nullptr) texts.add(key, vTexts);
}

std::u16string GetText(int32_t lIndex, const std::vector<Variant>& vArgs) {
  const std::u16string raw = RawText(State(), lIndex);
  if (raw.empty()) return u"@" + platform::NumberText(int64_t{lIndex});
  return Expand(raw, vArgs);
}

}  // namespace MXResource
