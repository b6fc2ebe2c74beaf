// This file implements a fuzz target for settings files: any file either fails to load with a
// ComError or loads, saves and loads again to the same keys and values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ComError.h"
#include "platform/PropertyBag.h"
#include "platform/Variant.h"

namespace {

// The files of the run, in a folder of their own, removed at the end.
const std::filesystem::path kFolder =
    std::filesystem::temp_directory_path() / ("oib_settings_fuzz_" + std::to_string(getpid()));
const std::filesystem::path kInput = kFolder / "in.txt", kSaved = kFolder / "saved.txt";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::create_directories(kFolder);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(kFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  std::ofstream(kInput, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  FilePropertyBag first(kInput);
  try {
    first.load();
  } catch (const ComError&) {
    return 0;
  }
  FilePropertyBag copy(kSaved);
  for (const std::u16string& key : first.keys()) copy.write(key, *first.find(key), Variant());
  copy.save();
  FilePropertyBag again(kSaved);
  again.load();
  if (again.keys() != first.keys()) std::abort();
  for (const std::u16string& key : first.keys()) {
    if (!Identical(*again.find(key), *first.find(key))) std::abort();
  }
  return 0;
}
