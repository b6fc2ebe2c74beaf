// Namespace files: the JSON form of a simulation server's namespace (format in
// data/servers/README.md).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "automation/Namespace.h"

namespace automation {

// JSON nesting deeper than this is refused before parsing.
inline constexpr int kMaxJsonDepth = 512;

// Parses a namespace. A broken text is a ComError E_FAIL whose description is
// "<source>: <place>: <fault>", the place a JSON path ("$.branches[0].leaves[2].type") or
// "line L, column C".
std::shared_ptr<const Namespace> ParseNamespace(std::string_view json, std::u16string_view source);

// Reads and parses a file; the source in descriptions is the file's name without its folder.
std::shared_ptr<const Namespace> LoadNamespaceFile(const std::filesystem::path& file);

}  // namespace automation
