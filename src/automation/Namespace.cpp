// This file implements the operation names and fault raising shared by all namespaces.
#include "automation/Namespace.h"

#include <array>

#include "automation/OPCServer.h"
#include "platform/ComError.h"

namespace automation {
namespace {

// The size must match the number of entries: a spare one would be zero-filled, pairing Connect
// with an empty name that OperationByName would then find.
constexpr std::array<std::pair<Operation, std::string_view>, 15> kOperationNames{{
    {Operation::Connect, "connect"},
    {Operation::ServerState, "serverState"},
    {Operation::CreateBrowser, "createBrowser"},
    {Operation::GetItemProperties, "getItemProperties"},
    {Operation::Disconnect, "disconnect"},
    {Operation::Organization, "organization"},
    {Operation::AccessRights, "accessRights"},
    {Operation::ShowBranches, "showBranches"},
    {Operation::ShowLeafs, "showLeafs"},
    {Operation::Count, "count"},
    {Operation::Names, "names"},
    {Operation::MoveDown, "moveDown"},
    {Operation::MoveUp, "moveUp"},
    {Operation::GetItemID, "getItemID"},
    {Operation::GetAccessPaths, "getAccessPaths"},
}};

}  // namespace

// An operation absent from the table gives an empty view. The names are literals, so the returned
// view stays valid.
std::string_view OperationName(Operation op) {
  for (const auto& [o, name] : kOperationNames)
    if (o == op) return name;
  return {};
}

// The comparison is exact, so "getitemid" is unknown although "getItemID" is found.
std::optional<Operation> OperationByName(std::string_view name) {
  for (const auto& [o, n] : kOperationNames)
    if (n == name) return o;
  return std::nullopt;
}

// Returns normally when the map has no entry for op, so a call can run this first and then do its
// work. An entry throws whatever its status is.
void RaiseIfFaulty(const Faults& faults, Operation op) {
  auto it = faults.find(op);
  if (it != faults.end())
    throw platform::ComError::FromHResult(it->second.hresult, it->second.description);
}

bool Namespace::flat() const { return organization() == OPCFlat; }

}  // namespace automation
