// Whole files in and out, for the settings and the hosts' item files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The file's bytes. A missing file is failure 53 "File not found: <file>", one that cannot be
// read (a folder, no access) 75 "Path/File access error: <file>".
std::string ReadFileBytes(const std::filesystem::path& file);

// The one writer of every output file. Creates the target's folder when it is missing, writes
// the bytes to a new file beside the target (created exclusively under an unpredictable name,
// so that no link planted there is followed) and renames it over the target, so that a failure
// leaves the old file and no partial one: failure 75 naming the file and the reason.
void WriteFileReplacing(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform
