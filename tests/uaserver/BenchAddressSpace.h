// The generated address space of the benchmark server: N Variables in folders of 100, the
// folders grouped ten to a folder above them up to the Objects folder, each Variable of one of
// a cycle of data types (scalars, a Duration, an array), with NodeIds of their path.
//
// Nothing is stored per Variable: its folder, name, data type and value follow from its number.
// Folder k of a level is "Folder<k+1>" within its parent; the NodeIds are ns=1 strings of the
// browse names joined by '.', "Folder2.Folder7.Folder1.Var42".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "opcua/BinaryWriter.h"
#include "opcua/NodeId.h"
#include "opcua/Types.h"

namespace uaserver {

inline constexpr uint32_t kVariablesPerFolder = 100;
inline constexpr uint32_t kFoldersPerFolder = 10;

class BenchAddressSpace {
 public:
  // A node: the Objects folder, a folder, a Variable, a data type the server describes, or one of
  // the Server object's variables that clients read.
  struct Node {
    enum class Kind : uint8_t { Objects, Folder, Variable, DataType, ServerVariable } kind;
    uint32_t number = 0;  // of the folder, the Variable, the data type or the server variable
  };

  explicit BenchAddressSpace(uint32_t variables);

  std::optional<Node> Find(const opcua::NodeId& id) const;

  // The forward hierarchical references of a node (children folders, then Variables), or the
  // inverse HasSubtype reference of a data type: how many, and each one encoded as a
  // ReferenceDescription with the fields the result mask asks for.
  uint32_t ReferenceCount(Node node, opcua::BrowseDirection direction) const;
  // What the NodeIds of a node's children start with (computed once per browsed node).
  std::string ChildPrefix(Node node) const;
  void WriteReference(opcua::BinaryWriter& w, Node node, const std::string& prefix, uint32_t index,
                      uint32_t resultMask) const;

  // A DataValue of one attribute (BadAttributeIdInvalid for one the node does not have).
  void WriteAttribute(opcua::BinaryWriter& w, Node node, uint32_t attributeId) const;

  uint32_t variables() const { return variables_; }
  bool HoldsVariables(uint32_t folder) const { return folders_[folder].holdsVariables; }

  // Server variables (namespace 0) and their values.
  struct Limits {
    uint32_t maxNodesPerBrowse = 0;
    uint32_t maxNodesPerRead = 0;
    uint32_t maxContinuationPoints = 0;
  };
  Limits limits;

 private:
  struct Folder {
    uint32_t parent;      // a folder number, or kNoFolder for one below the Objects folder
    uint32_t firstChild;  // folders of the level below, or Variables for a folder of the bottom
    uint32_t childCount;
    uint32_t ordinal;  // its place among its siblings, from 1
    bool holdsVariables;
  };
  static constexpr uint32_t kNoFolder = UINT32_MAX;

  std::string FolderPath(uint32_t folder) const;
  std::string VariablePath(uint32_t variable) const;
  void WriteVariableAttribute(opcua::BinaryWriter& w, uint32_t variable,
                              uint32_t attributeId) const;

  uint32_t variables_;
  std::vector<Folder> folders_;
  uint32_t topFirst_ = 0, topCount_ = 0;  // the folders below the Objects folder
};

}  // namespace uaserver
