// This file implements the generated address space of the benchmark server.
#include "tests/uaserver/BenchAddressSpace.h"

#include <algorithm>
#include <charconv>

namespace uaserver {
namespace {

using opcua::BinaryWriter;
using opcua::BuiltinType;
using opcua::NodeId;

// The index of the namespace that holds the generated nodes. It must match the position of the
// bench URI in the namespace array that WriteAttribute sends: entry 0 is the OPC UA standard
// namespace, entry 1 this server's own.
constexpr uint16_t kNamespace = 1;
constexpr uint32_t kOrganizes = 35, kHasComponent = 47, kHasSubtype = 45;
constexpr uint32_t kFolderType = 61, kBaseDataVariableType = 63;
constexpr uint32_t kDuration = 290, kDouble = 11;
constexpr uint32_t kServerNamespaceArray = 2255, kServerState = 2259;
// The Server variables that Find accepts. WriteAttribute picks the value by the same numbers and
// treats the last one as its default case, so a number added here needs a case of its own there.
constexpr uint32_t kServerVariables[] = {
    kServerNamespaceArray, kServerState, opcua::ids::kMaxNodesPerBrowse,
    opcua::ids::kMaxNodesPerRead, opcua::ids::kMaxBrowseContinuationPoints};

// The data types the Variables cycle through: the DataType attribute, and whether the value is
// an array of three.
struct VariableType {
  // What the DataType attribute reports. It differs from the encoded type for kDuration, whose
  // values travel as Double; a client can learn that from the inverse reference that
  // WriteReference gives for the Duration node.
  uint32_t dataType;
  BuiltinType builtin;
  bool array;
};
// Variable number n takes entry n % 13, so variable 10 is a Duration and variable 11 the array.
// Inserting or reordering entries changes the types served under existing paths.
constexpr VariableType kTypes[] = {
    {1, BuiltinType::Boolean, false},        {4, BuiltinType::Int16, false},
    {6, BuiltinType::Int32, false},          {7, BuiltinType::UInt32, false},
    {10, BuiltinType::Float, false},         {11, BuiltinType::Double, false},
    {12, BuiltinType::String, false},        {13, BuiltinType::DateTime, false},
    {3, BuiltinType::Byte, false},           {8, BuiltinType::Int64, false},
    {kDuration, BuiltinType::Double, false}, {11, BuiltinType::Double, true},
    {5, BuiltinType::UInt16, false},
};

// Reads the number in a path part such as "Var12" with stem "Var", giving 12. A leading zero is
// refused so that a node has one spelling only: "Var012", "Var0", "Var", "Var1x" and a number
// beyond 32 bits all give nullopt.
std::optional<uint32_t> NumberAfter(std::string_view text, std::string_view stem) {
  if (!text.starts_with(stem) || text.size() == stem.size() || text[stem.size()] == '0')
    return std::nullopt;
  uint32_t n = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data() + stem.size(), end, n);
  if (ec != std::errc() || at != end || n == 0) return std::nullopt;
  return n;
}

// Encoding byte 0x03 announces a string identifier after a two-byte namespace index. With the two
// high flag bits clear, the same bytes are also a valid ExpandedNodeId, which is why
// WriteReference can use this for its target.
void WriteStringNodeId(BinaryWriter& w, std::string_view id) {
  w.WriteByte(0x03);
  w.WriteUInt16(kNamespace);
  w.WriteString(id);
}

// A DataValue whose mask 0x02 announces a status code and no value.
void WriteBad(BinaryWriter& w, opcua::StatusCode status) {
  w.WriteByte(0x02);
  w.WriteUInt32(status);
}

// A DataValue holding a scalar Variant of the type; `value` writes the value.
template <class Write>
void WriteScalar(BinaryWriter& w, BuiltinType type, Write value) {
  // Mask 0x01 means that only a value follows; a DataValue without a status code counts as Good.
  w.WriteByte(0x01);
  w.WriteByte(static_cast<uint8_t>(type));
  value();
}

// BrowseName is a QualifiedName and DisplayName a LocalizedText, so the same text needs two
// encodings. Callers pass one of these two attributes; anything but BrowseName takes the second
// branch.
void WriteName(BinaryWriter& w, std::string_view name, uint32_t attributeId) {
  if (attributeId == opcua::attr::kBrowseName) {
    WriteScalar(w, BuiltinType::QualifiedName, [&] {
      w.WriteUInt16(kNamespace);
      w.WriteString(name);
    });
  } else {
    WriteScalar(w, BuiltinType::LocalizedText, [&] {
      // Only the text part is present, no locale.
      w.WriteByte(0x02);
      w.WriteString(name);
    });
  }
}

}  // namespace

// Builds the folder tree from the bottom up into one vector. Bottom folders come first, so folder
// i holds the variables from i * kVariablesPerFolder on, and VariablePath and Find rely on that.
// Each further level is appended behind the one it groups, so the children of a folder have
// consecutive numbers and firstChild with childCount describes them. With no variables there are
// no folders and topCount_ is 0.
BenchAddressSpace::BenchAddressSpace(uint32_t variables) : variables_(variables) {
  const uint32_t bottom = (variables + kVariablesPerFolder - 1) / kVariablesPerFolder;
  for (uint32_t i = 0; i < bottom; ++i) {
    const uint32_t first = i * kVariablesPerFolder;
    // The last folder takes what is left over. The parent stays kNoFolder unless a level above is
    // added below.
    folders_.push_back({kNoFolder, first, std::min(kVariablesPerFolder, variables - first),
                        i % kFoldersPerFolder + 1, true});
  }
  uint32_t levelStart = 0, levelCount = bottom;
  // Groups the current level until it fits directly under Objects. With F for kFoldersPerFolder, F
  // + 1 bottom folders give two groups, of F children and 1 child, and the loop ends there. F must
  // be greater than 1, or a level would never shrink.
  while (levelCount > kFoldersPerFolder) {
    const uint32_t groups = (levelCount + kFoldersPerFolder - 1) / kFoldersPerFolder;
    const auto start = static_cast<uint32_t>(folders_.size());
    for (uint32_t g = 0; g < groups; ++g) {
      const uint32_t first = levelStart + g * kFoldersPerFolder;
      const uint32_t count = std::min(kFoldersPerFolder, levelStart + levelCount - first);
      folders_.push_back({kNoFolder, first, count, g % kFoldersPerFolder + 1, false});
      for (uint32_t c = 0; c < count; ++c) {
        // Children are reached by index, not by a kept reference, because push_back may move the
        // vector's elements.
        folders_[first + c].parent = start + g;
        folders_[first + c].ordinal = c + 1;
      }
    }
    levelStart = start;
    levelCount = groups;
  }
  // The last level built hangs under Objects; its folders keep kNoFolder as parent, which ends the
  // walk in FolderPath.
  topFirst_ = levelStart;
  topCount_ = levelCount;
  for (uint32_t c = 0; c < topCount_; ++c) folders_[topFirst_ + c].ordinal = c + 1;
}

// Collects ordinals from the folder up to its top-level ancestor, then joins them in reverse,
// giving for example "Folder2.Folder1". Find reads such a path back.
std::string BenchAddressSpace::FolderPath(uint32_t folder) const {
  std::vector<uint32_t> ordinals;
  for (uint32_t f = folder; f != kNoFolder; f = folders_[f].parent)
    ordinals.push_back(folders_[f].ordinal);
  std::string path;
  for (auto it = ordinals.rbegin(); it != ordinals.rend(); ++it) {
    if (!path.empty()) path += '.';
    path += "Folder" + std::to_string(*it);
  }
  return path;
}

// Dividing gives the folder directly because the bottom folders are the first entries of folders_.
// The variable must be below the constructor's count; it is not checked here.
std::string BenchAddressSpace::VariablePath(uint32_t variable) const {
  const uint32_t folder = variable / kVariablesPerFolder;
  return FolderPath(folder) + ".Var" + std::to_string(variable % kVariablesPerFolder + 1);
}

// Resolves a NodeId without a table of nodes: numeric ids are compared with the few standard ones
// of namespace 0, and string ids are walked down the tree part by part. Unknown ids give nullopt.
std::optional<BenchAddressSpace::Node> BenchAddressSpace::Find(const NodeId& id) const {
  if (const auto* number = std::get_if<uint32_t>(&id.identifier)) {
    if (id.namespaceIndex != 0) return std::nullopt;
    if (*number == opcua::ids::kObjectsFolder) return Node{Node::Kind::Objects, 0};
    if (*number == kDuration) return Node{Node::Kind::DataType, *number};
    if (std::find(std::begin(kServerVariables), std::end(kServerVariables), *number) !=
        std::end(kServerVariables))
      return Node{Node::Kind::ServerVariable, *number};
    return std::nullopt;
  }
  const auto* text = std::get_if<std::string>(&id.identifier);
  if (!text || id.namespaceIndex != kNamespace) return std::nullopt;
  std::string_view path = *text;
  // The range of candidates for the next path part: first is the number of the child with ordinal
  // 1, count how many there are. They are folder numbers until a bottom folder is reached, then
  // variable numbers.
  uint32_t first = topFirst_, count = topCount_;
  std::optional<uint32_t> folder;
  while (!path.empty()) {
    const size_t dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    // Below a bottom folder only a variable can follow, and it must be the last part:
    // "Folder1.Var2.Var3" is refused. The check against count also refuses ordinals past the end
    // of a partly filled last folder.
    if (folder && folders_[*folder].holdsVariables) {
      const std::optional<uint32_t> n = NumberAfter(part, "Var");
      if (!n || *n > count || dot != std::string_view::npos) return std::nullopt;
      return Node{Node::Kind::Variable, first + *n - 1};
    }
    const std::optional<uint32_t> n = NumberAfter(part, "Folder");
    if (!n || *n > count) return std::nullopt;
    folder = first + *n - 1;
    first = folders_[*folder].firstChild;
    count = folders_[*folder].childCount;
    if (dot == std::string_view::npos) return Node{Node::Kind::Folder, *folder};
  }
  // Reached for an empty id and for one that ends in a dot, such as "Folder1.".
  return std::nullopt;
}

// Gives the number of references that WriteReference can write for the node, so its valid indexes
// are 0 up to this count less one. Generated nodes report only their children, so an inverse
// browse of a folder gives 0; the DataType node has just its inverse reference to Double.
uint32_t BenchAddressSpace::ReferenceCount(Node node, opcua::BrowseDirection direction) const {
  const bool forward = direction != opcua::BrowseDirection::Inverse;
  const bool inverse = direction != opcua::BrowseDirection::Forward;
  switch (node.kind) {
    case Node::Kind::Objects:
      return forward ? topCount_ : 0;
    case Node::Kind::Folder:
      return forward ? folders_[node.number].childCount : 0;
    case Node::Kind::DataType:
      return inverse ? 1 : 0;
    case Node::Kind::Variable:
    case Node::Kind::ServerVariable:
      break;
  }
  return 0;
}

// The part of the child ids that all children of a node share, to be passed to WriteReference.
// Top-level folders have ids without a prefix, hence the empty string for Objects.
std::string BenchAddressSpace::ChildPrefix(Node node) const {
  return node.kind == Node::Kind::Folder ? FolderPath(node.number) + "." : std::string();
}

// Writes one ReferenceDescription. Its fields have fixed places in the encoding, so a field that
// resultMask leaves out is still written, as a null or zero value. The node must be one with a
// ReferenceCount above 0: a variable's number would be taken for a folder index here.
void BenchAddressSpace::WriteReference(BinaryWriter& w, Node node, const std::string& prefix,
                                       uint32_t index, uint32_t resultMask) const {
  namespace mask = opcua::result_mask;
  if (node.kind == Node::Kind::DataType) {
    w.WriteNodeId(resultMask & mask::kReferenceType ? NodeId(0, kHasSubtype) : NodeId());
    // Not forward: Duration is the subtype, Double the supertype.
    w.WriteBoolean(false);
    w.WriteNodeId(NodeId(0, kDouble));
    w.WriteUInt16(0);
    if (resultMask & mask::kBrowseName)
      w.WriteString("Double");
    else
      w.WriteNullString();
    w.WriteByte(0);
    w.WriteInt32(resultMask & mask::kNodeClass ? int32_t{64} : 0);
    w.WriteNodeId(NodeId());
    return;
  }
  // Tells whether the children are folders, not the node itself; this picks the reference type,
  // name stem, node class and type definition below.
  const bool isFolder = node.kind == Node::Kind::Objects || !folders_[node.number].holdsVariables;
  const uint32_t first =
      node.kind == Node::Kind::Objects ? topFirst_ : folders_[node.number].firstChild;
  const uint32_t number = first + index;
  // The child's browse name and NodeId: "Folder<n>" or "Var<n>" after the parent's path.
  char name[24];
  // A folder's firstChild is a multiple of kVariablesPerFolder, so for variables the remainder is
  // the index within the folder.
  const uint32_t ordinal = isFolder ? folders_[number].ordinal : number % kVariablesPerFolder + 1;
  const char* stem = isFolder ? "Folder" : "Var";
  const size_t stemSize = isFolder ? 6 : 3;
  std::copy(stem, stem + stemSize, name);
  // The stem and at most ten digits fit into the 24 bytes. to_chars adds no terminating zero, so
  // the length comes from the returned end.
  const auto end = std::to_chars(name + stemSize, name + sizeof name, ordinal).ptr;
  const std::string_view browseName(name, static_cast<size_t>(end - name));
  std::string id;
  id.reserve(prefix.size() + browseName.size());
  id.append(prefix).append(browseName);

  w.WriteNodeId(resultMask & mask::kReferenceType ? NodeId(0, isFolder ? kOrganizes : kHasComponent)
                                                  : NodeId());
  w.WriteBoolean(true);
  WriteStringNodeId(w, id);
  if (resultMask & mask::kBrowseName) {
    w.WriteUInt16(kNamespace);
    w.WriteString(browseName);
  } else {
    w.WriteUInt16(0);
    w.WriteNullString();
  }
  if (resultMask & mask::kDisplayName) {
    w.WriteByte(0x02);
    w.WriteString(browseName);
  } else {
    w.WriteByte(0);
  }
  w.WriteInt32(resultMask & mask::kNodeClass ? (isFolder ? 1 : 2) : 0);
  w.WriteNodeId(resultMask & mask::kTypeDefinition
                    ? NodeId(0, isFolder ? kFolderType : kBaseDataVariableType)
                    : NodeId());
}

// Writes exactly one DataValue. A case that does not know the attribute breaks out of the switch
// and ends at the bad status at the bottom, so the caller gets a result for that attribute too.
void BenchAddressSpace::WriteAttribute(BinaryWriter& w, Node node, uint32_t attributeId) const {
  namespace attr = opcua::attr;
  const auto nodeClass = [&](int32_t c) {
    WriteScalar(w, BuiltinType::Int32, [&] { w.WriteInt32(c); });
  };
  switch (node.kind) {
    case Node::Kind::Variable:
      return WriteVariableAttribute(w, node.number, attributeId);
    case Node::Kind::Objects:
    case Node::Kind::Folder: {
      const std::string name = node.kind == Node::Kind::Objects
                                   ? std::string("Objects")
                                   : "Folder" + std::to_string(folders_[node.number].ordinal);
      if (attributeId == attr::kNodeClass) return nodeClass(1);
      if (attributeId == attr::kBrowseName || attributeId == attr::kDisplayName)
        return WriteName(w, name, attributeId);
      break;
    }
    case Node::Kind::DataType:
      if (attributeId == attr::kNodeClass) return nodeClass(64);
      if (attributeId == attr::kBrowseName || attributeId == attr::kDisplayName)
        return WriteName(w, "Duration", attributeId);
      break;
    case Node::Kind::ServerVariable:
      if (attributeId == attr::kNodeClass) return nodeClass(2);
      if (attributeId != attr::kValue) break;
      switch (node.number) {
        case kServerNamespaceArray:
          w.WriteByte(0x01);
          // Bit 0x80 marks an array; its length follows as an Int32, then the elements.
          w.WriteByte(static_cast<uint8_t>(BuiltinType::String) | 0x80);
          w.WriteInt32(2);
          w.WriteString("http://opcfoundation.org/UA/");
          w.WriteString("urn:opc-item-browser:bench");
          return;
        case kServerState:
          // State 0 is Running.
          return WriteScalar(w, BuiltinType::Int32, [&] { w.WriteInt32(0); });
        case opcua::ids::kMaxNodesPerBrowse:
          return WriteScalar(w, BuiltinType::UInt32,
                             [&] { w.WriteUInt32(limits.maxNodesPerBrowse); });
        case opcua::ids::kMaxNodesPerRead:
          return WriteScalar(w, BuiltinType::UInt32,
                             [&] { w.WriteUInt32(limits.maxNodesPerRead); });
        default:
          return WriteScalar(w, BuiltinType::UInt16, [&] {
            // This standard variable is a UInt16, so only limits up to 65535 arrive unchanged.
            w.WriteUInt16(static_cast<uint16_t>(limits.maxContinuationPoints));
          });
      }
  }
  WriteBad(w, opcua::status::kBadAttributeIdInvalid);
}

// Derives type, access and value from the variable number alone, so nothing is stored per variable
// and repeated reads agree.
void BenchAddressSpace::WriteVariableAttribute(BinaryWriter& w, uint32_t variable,
                                               uint32_t attributeId) const {
  namespace attr = opcua::attr;
  const VariableType& type = kTypes[variable % std::size(kTypes)];
  // Bit 1 allows reading and bit 2 writing: every third variable, starting with 0, is read-only.
  const uint8_t access = variable % 3 == 0 ? 1 : 3;
  switch (attributeId) {
    case attr::kNodeId:
      return WriteScalar(w, BuiltinType::NodeId,
                         [&] { WriteStringNodeId(w, VariablePath(variable)); });
    case attr::kNodeClass:
      return WriteScalar(w, BuiltinType::Int32, [&] { w.WriteInt32(2); });
    case attr::kBrowseName:
    case attr::kDisplayName:
      return WriteName(w, "Var" + std::to_string(variable % kVariablesPerFolder + 1), attributeId);
    case attr::kDataType:
      return WriteScalar(w, BuiltinType::NodeId, [&] { w.WriteNodeId(NodeId(0, type.dataType)); });
    case attr::kValueRank:
      // Rank 1 is a one-dimensional array, -1 a scalar.
      return WriteScalar(w, BuiltinType::Int32, [&] { w.WriteInt32(type.array ? 1 : -1); });
    case attr::kAccessLevel:
    case attr::kUserAccessLevel:
      return WriteScalar(w, BuiltinType::Byte, [&] { w.WriteByte(access); });
    case attr::kValue:
      break;
    default:
      return WriteBad(w, opcua::status::kBadAttributeIdInvalid);
  }
  // Staying within 0 to 99 lets the number fit the Byte type and keeps the 32-bit product in the
  // DateTime case from overflowing. Variable 212, for example, has type entry 4, Float, and small
  // 12, so its value is 3.0.
  const uint32_t small = variable % 100;
  w.WriteByte(0x01);
  w.WriteByte(static_cast<uint8_t>(type.builtin) | (type.array ? 0x80 : 0));
  // Has to come before the switch, which would write a single Double for this type.
  if (type.array) {
    w.WriteInt32(3);
    for (int i = 1; i <= 3; ++i) w.WriteDouble(i);
    return;
  }
  switch (type.builtin) {
    case BuiltinType::Boolean:
      return w.WriteBoolean(variable % 2 == 0);
    case BuiltinType::Byte:
      return w.WriteByte(static_cast<uint8_t>(small));
    case BuiltinType::Int16:
      return w.WriteInt16(static_cast<int16_t>(small));
    case BuiltinType::UInt16:
      return w.WriteUInt16(static_cast<uint16_t>(small));
    case BuiltinType::Int32:
      return w.WriteInt32(static_cast<int32_t>(small));
    case BuiltinType::UInt32:
      return w.WriteUInt32(small);
    case BuiltinType::Int64:
      return w.WriteInt64(small);
    case BuiltinType::Float:
      return w.WriteFloat(static_cast<float>(small) / 4);
    case BuiltinType::Double:
      return w.WriteDouble(static_cast<double>(small) / 8);
    case BuiltinType::DateTime:
      // DateTime counts in steps of 100 ns, so this adds small whole seconds to a fixed start.
      return w.WriteInt64(opcua::DateTime{133000000000000000} + small * 10000000);
    // String is the one type of kTypes without a case above; variable 6 reads "Value6". A new type
    // in the table needs its own case, or its type byte would not match the string written here.
    default:
      return w.WriteString("Value" + std::to_string(variable));
  }
}

}  // namespace uaserver
