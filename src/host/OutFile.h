// The check of an output file before the session, so that a bad path fails before any work.
#pragma once

#include <filesystem>

namespace host {

// Creates the file's folder when it is missing and probes that a file can be created in it,
// without touching the target. A target that is a folder or a file without write permission, or
// a folder that cannot be created or written, is failure 75 naming the file and the reason.
void PrepareOutFile(const std::filesystem::path& file);

}  // namespace host
