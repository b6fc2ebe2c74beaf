// The German and English texts of the control, looked up by number in the current language.
//
// The state is per thread: every control instance on a user-interface thread shares it. The
// table is filled when the thread first uses the state, so it is complete before any lookup.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Collection.h"
#include "platform/Variant.h"
#include "resources/Language.h"

namespace MXResource {

// The wording of one text in each language, in the order of the columns (German, English).
using TextPair = std::array<std::u16string, resources::Language::kColumns>;

/// \name Module state of this thread
// The locale from which SelectLanguage chooses the column (1031 German, 1033 English); 0 at first.
int32_t& lTextLCID();
// The column that lookups read: 0 German, 1 English; 0 at first. Only SelectLanguage sets it.
int32_t lTextColumn();
// The table: the pair of texts of index i under the key "R<i>". Only AddText adds to it.
const platform::Collection<TextPair>& colTexts();

// Sets lTextColumn from lTextLCID (1031 → 0, 1033 → 1, else unchanged), then fills the table.
void SelectLanguage();

// Adds the pair under "R<lIndex>"; a key that is present keeps its entry, without a failure.
void AddText(int32_t lIndex, const TextPair& vTexts);

// The text of lIndex in the current column, falling back to German, else "@<lIndex>".
// "@n@" becomes argument n (from 1) as text, a lone "@" is dropped; "\\", "\@", "\n" and "\t"
// are escapes, a backslash before any other character is dropped. Never fails.
std::u16string GetText(int32_t lIndex, const std::vector<platform::Variant>& vArgs = {});

}  // namespace MXResource
