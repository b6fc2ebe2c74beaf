// Tests of reading the persisted properties from a settings file whose values do not fit.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ControlFixture.h"
#include "platform/FailsWith.h"
#include "platform/PropertyBag.h"

namespace {

// Loading the bag happens outside the checked call, so the bad value has to surface in
// ReadProperties, as kBadFileFormat.
TEST_F(ControlFixture, ASettingsValueThatDoesNotFitNamesTheFileTheLineAndTheKey) {
  struct Case {
    std::string line;
    std::u16string fault;
  };
  const Case cases[] = {
      {"Separator = 1e9#", u"Separator: Overflow"},
      {"Language = \"abc\"", u"Language: Type mismatch"},
  };
  // The process ID in the name keeps test processes running side by side from overwriting each
  // other's file.
  std::filesystem::path file =
      std::filesystem::path(::testing::TempDir()) / ("oib_settings_" + std::to_string(getpid()));
  for (const Case& c : cases) {
    std::ofstream(file) << "Sorted = True\n" << c.line << "\n";
    platform::FilePropertyBag bag(file);
    bag.load();
    auto control = MakeControl();
    EXPECT_TRUE(platform::testing::FailsWith([&] { control->ReadProperties(bag); },
                                             platform::err::kBadFileFormat,
                                             file.u16string() + u", line 2: " + c.fault))
        << c.line;
  }
  std::filesystem::remove(file);
}

}  // namespace
