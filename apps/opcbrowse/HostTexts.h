// The terminal host's own texts, German or English as the control's texts are.
#pragma once

#include <cstdint>
#include <string>

#include "platform/HostSite.h"

namespace opcbrowse {

// The language the control's texts currently use (the text module's column).
bool ControlTextsEnglish();

// The one-line key help.
std::u16string KeyHelp(bool english);
// A message box button: "OK", "Yes" / "Ja", "No" / "Nein".
std::u16string ButtonText(platform::MsgResult button, bool english);

std::u16string SettingsSavedText(const std::u16string& file, bool english);
std::u16string NoSettingsFileText(bool english);

// The closing summary: how many items each change set holds and where they went.
std::u16string SummaryText(int32_t toAdd, int32_t toChange, int32_t toRemove, int32_t selected,
                           const std::u16string& outFile, bool english);

}  // namespace opcbrowse
