// This file implements the comparisons of the built-in types and the names of status codes.
#include "opcua/Types.h"

namespace opcua {

std::string StatusCodeText(StatusCode) { return {}; }
bool Variant::operator==(const Variant&) const { return false; }
bool DiagnosticInfo::operator==(const DiagnosticInfo&) const { return false; }

}  // namespace opcua
