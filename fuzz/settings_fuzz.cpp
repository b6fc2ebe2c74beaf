// This file implements a fuzz target for settings files: any file either fails to load with a
// ComError or loads, saves and loads again to the same keys and values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RunFolder.h"
#include "platform/ComError.h"
#include "platform/PropertyBag.h"
#include "platform/Variant.h"

// The files of a run, in a folder of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterRunFolder("oib_settings_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  const std::filesystem::path input = "in.txt", saved = "saved.txt";
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  FilePropertyBag first(input);
  try {
    first.load();
  } catch (const ComError&) {
    return 0;
  }
  FilePropertyBag copy(saved);
  for (const std::u16string& key : first.keys()) copy.write(key, *first.find(key), Variant());
  copy.save();
  FilePropertyBag again(saved);
  again.load();
  if (again.keys() != first.keys()) std::abort();
  for (const std::u16string& key : first.keys()) {
    if (!Identical(*again.find(key), *first.find(key))) std::abort();
  }
  return 0;
}
