// Whole files in and out, for the settings and the hosts' item files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The file's bytes. A missing file is failure 53 "File not found: <file>", one that cannot be
// read 75 "Path/File access error: <file> (<reason>)": no access, a folder, or anything else
// that is not a regular file (a FIFO is refused at once, never waited on).
std::string ReadFileBytes(const std::filesystem::path& file);

// The one writer of every output file. Creates the target's folder when it is missing, writes
// the bytes to a new file beside the target (created exclusively under an unpredictable name,
// so that no link planted there is followed), puts it on the disk and renames it over the
// target, so that a failure or a power cut leaves the old file and no partial one: failure 75
// naming the file and the reason. A replaced file keeps its permissions; one without write
// permission is refused and left untouched.
void WriteFileReplacing(const std::filesystem::path& file, std::string_view bytes);

// False for an existing regular file that WriteFileReplacing refuses to replace: one without
// write permission (none of its write bits set, or none for this user).
bool MayReplace(const std::filesystem::path& file);

}  // namespace platform
