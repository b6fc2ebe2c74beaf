// A folder of a fuzz run's own, for targets whose inputs read and write files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Makes a new folder under the temporary folder the current one; it is removed when the process
// ends.
inline void EnterRunFolder(const std::string& name) {
  static std::filesystem::path folder;
  folder = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}
