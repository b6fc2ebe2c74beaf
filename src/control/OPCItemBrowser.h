// The item-browser control: the one class a host sees, with its state and its interface.
//
// The member functions live in the folder of their subsystem; each group below names its file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/OPCServer.h"
#include "exchange/CItemInfo.h"
#include "platform/ComError.h"
#include "platform/Dictionary.h"
#include "platform/HostSite.h"
#include "platform/ObjectRef.h"
#include "platform/PropertyBag.h"
#include "platform/Variant.h"
#include "widgets/ImageList.h"
#include "widgets/SimpleControls.h"
#include "widgets/TreeView.h"

// Booleans at the interface are COM Booleans.
using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum enmLanguage : int32_t { eLGerman = 1031, eLEnglish = 1033 };
enum enmBrowseSuccess : int32_t { eSuccess = 0, eFailed = 1, eErrors = 2 };

class OPCItemBrowser : private widgets::TreeEvents {
 public:
  // How the last read fell short: the failure that first cut the tree, the path of the branch
  // it cut (levels joined by the separator character, "" for the top), and whether it ended the
  // read (the connection lost, a namespace too large to hold).
  struct PartialRead {
    int32_t lFailure = 0;
    std::u16string sBranch;
    bool bEnded = false;
  };

  // The host hands over its site (message boxes, pending messages, sleep, repaint, the Change
  // event) and the creation of the OPC automation server object. The site must outlive the
  // control.
  OPCItemBrowser(platform::HostSite& site, automation::ServerFactory createServer);
  ~OPCItemBrowser() override;
  OPCItemBrowser(const OPCItemBrowser&) = delete;
  OPCItemBrowser& operator=(const OPCItemBrowser&) = delete;

  /// \name Lifecycle events, called by the host. Implementations are in control/Lifecycle.cpp.
  /// @{
  void Initialize();
  void InitProperties();
  void ReadProperties(platform::PropertyBag& bag);
  void WriteProperties(platform::PropertyBag& bag);
  void Resize();
  /// @}

  /// \name The host-side size of the control (twips); a host calls Resize after changing it.
  /// @{
  float ScaleWidth() const { return scaleWidth_; }
  float ScaleHeight() const { return scaleHeight_; }
  void SetExtent(float width, float height);
  /// @}

  /// \name _OPCItemBrowser, in slot order. Accessors are in control/Properties.cpp, Browse and
  /// Terminate in control/Browse.cpp, Information, MaxCount and ValueChanged in
  /// control/Layout.cpp, the change sets in exchange/ChangeSets.cpp.
  /// @{
  std::u16string get_OPCServerProgID() const;
  void put_OPCServerProgID(std::u16string sNewValue);
  std::u16string get_ComputerName() const;
  void put_ComputerName(std::u16string sNewValue);
  int16_t get_Separator() const;
  void put_Separator(int16_t iNewValue);
  platform::Variant get_Data() const;
  void put_Data(const platform::Variant& vNewValue);
  void put_DataStruct(const platform::Variant& vNewValue);
  int32_t get_CompareField() const;
  void put_CompareField(int32_t eNewValue);
  platform::Variant get_errors() const;
  void put_errors(const platform::Variant& vNewValue);
  platform::Variant get_ErrorTexts() const;
  void put_ErrorTexts(const platform::Variant& vNewValue);
  VARIANT_BOOL get_ShowSystemItems() const;
  void put_ShowSystemItems(VARIANT_BOOL bNewValue);
  std::u16string get_SystemItemInitString() const;
  void put_SystemItemInitString(std::u16string sNewValue);
  VARIANT_BOOL get_ReplaceItemName() const;
  void put_ReplaceItemName(VARIANT_BOOL bNewValue);
  int32_t get_Language() const;
  void put_Language(int32_t eNewValue);
  VARIANT_BOOL get_Sorted() const;
  void put_Sorted(VARIANT_BOOL bNewValue);
  VARIANT_BOOL get_TypeAccessNumeric() const;
  void put_TypeAccessNumeric(VARIANT_BOOL bNewValue);
  platform::Variant get_DataSelected();
  platform::Variant get_DataNoSelected();
  platform::Variant get_DataToAdd();
  platform::Variant get_DataToRemove();
  enmBrowseSuccess Browse();
  VARIANT_BOOL Terminate();
  void put_Information(const std::u16string& sNewValue);
  void put_MaxCount(int32_t lNewValue);
  void ValueChanged();
  platform::Variant get_DataToChange();
  platform::Variant get_DataToAddIndex();
  platform::Variant get_DataToChangeIndex();
  platform::Variant get_DataToRemoveIndex();
  /// @}

  // Whether the last Browse left a partial tree, and why; then Browse returned eErrors and the
  // information line says so.
  const std::optional<PartialRead>& PartialTree() const { return udtPartial; }
  // The key under which the host's table holds a tree item's key, where the host wrote the item
  // ID in another form that the server understands (after Browse); nullopt otherwise.
  std::optional<platform::Variant> HostKeyAlias(const platform::Variant& vKey) const;
  // Whether the tree shows the item of the key at several places (after Browse).
  bool IsShownAtSeveralPlaces(const platform::Variant& vKey) const {
    return dicSharedItemNodes.count() != 0 && dicSharedItemNodes.exists(vKey);
  }

  // The leftmost twips of a node's picture where a click toggles the node: its check box.
  static constexpr float kToggleZone = 210;

  /// \name The user's toggles of many nodes at once (a host's "tick every match"), in
  /// tree/Selection.cpp.
  /// @{
  // Ticks (select) or clears each node with its branch as the user's toggles of them one by one
  // would (a partly selected node is cleared as by two toggles), skipping the nodes that have
  // that state already; then repaints and raises Change once. Every folder above them is
  // recomputed once per chunk of nodes instead of once per node. After each chunk, keepGoing is
  // asked with the nodes looked at so far; false stops there, with every folder's state right.
  // Returns the nodes whose state was changed. REQUIRES: nodes in the order of the rows.
  int32_t SelectNodes(const std::vector<widgets::Node>& nodes, bool select,
                      const std::function<bool(size_t)>& keepGoing = {});
  static constexpr size_t kSelectChunk = 16384;
  /// @}

  /// \name Child controls, for hosts that draw the control and deliver the user's input.
  /// @{
  widgets::TreeView& tvw() { return tvw_; }
  const widgets::TreeView& tvw() const { return tvw_; }
  const widgets::ProgressBar& pgs() const { return pgs_; }
  const widgets::Label& lblInfo() const { return lblInfo_; }
  const widgets::TextBox& txt() const { return txt_; }
  /// @}

 private:
  friend class OPCItemBrowserTestAccess;

  /// \name Browse sequence. Implementations are in control/Browse.cpp.
  /// @{
  bool IsOk();
  /// @}

  /// \name Layout. Implementations are in control/Layout.cpp.
  /// @{
  bool OrderElements();
  // The heights of the information line and the progress bar (twips), from the start on.
  static constexpr float kLabelHeight = 225;
  static constexpr float kBarHeight = 150;
  // The two moves of the information display, closed to open and back.
  void OpenInformation();
  void CloseInformation();
  // The tree's height with the display open: the bottom strip off, but never below 0.
  float OpenTreeHeight() const;
  /// @}

  /// \name Failure messages. Implementations are in control/Messages.cpp.
  /// @{
  // A message box; without a title of its own it carries the library name.
  platform::MsgResult MsgBox(const std::u16string& prompt,
                             platform::MsgButtons buttons = platform::MsgButtons::OK,
                             const std::u16string& title = platform::kLibraryName);
  // The usual failure message: number, three blanks, description; OK; the operation as title.
  void ShowFailure(const platform::ComError& failure, const std::u16string& title);
  // ShowFailure, then false: the end of an operation that catches its failures.
  bool Failed(const platform::ComError& failure, const std::u16string& title);
  /// @}

  /// \name Server connection and namespace reading. Implementations are in opc/Connect.cpp,
  /// opc/ReadAllOPCItems.cpp and opc/GetItemProperties.cpp.
  /// @{
  platform::ObjectRef<automation::OPCBrowser> Connect();
  bool ReadAllOPCItems();
  bool ReadFlat(const widgets::Node& nodParent);
  bool ReadHirarchical(automation::OPCBrowser& browser, const widgets::Node& nodParent,
                       const std::u16string& sParentPath);
  bool GetItemProperties(const std::u16string& sName, TItemInfo& udtItem);
  // The item step for one listed leaf name: its node, record and dictionary entry below
  // nodParent. psParentPath is the parent's path in a hierarchical read, nullptr in a flat one.
  // False when GetItemProperties failed (it has told the user); other failures are raised.
  bool ReadItem(const std::u16string& sName, TItemInfo& udtItem, const widgets::Node& nodParent,
                const std::u16string* psParentPath);
  // Enters an item node under its key: the first node of a key in dicItemNodes, every further
  // one in dicSharedItemNodes, so that a key shown at several places stays one item.
  void EnterItemNode(const platform::Variant& vKey, const widgets::Node& nod,
                     std::optional<uint32_t> hash = std::nullopt);
  // A failure after which asking the server further is useless: the connection is lost, or the
  // namespace is larger than a read may hold.
  static bool EndsTheRead(const platform::ComError& e);
  // The read ends here: one message with the failure and how far the read came.
  void EndRead(const platform::ComError& e, const std::u16string& sTitle);
  // A failure while reading a branch (sReadBranch): one that ends the read is told at once and
  // gives true; any other is remembered as the branch falling short (the first such is kept) and
  // gives false, for the caller to tell as it does.
  bool EndReadOrNotePartial(const platform::ComError& e, const std::u16string& sTitle);
  // A node added as the last child of nodParent; a parent that is none is failure 91.
  widgets::Node AddChildNode(const widgets::Node& nodParent, const std::u16string& sText,
                             const std::u16string& sImage, const std::u16string& sSelectedImage);
  /// @}

  /// \name Tree building and node images. Implementations are in tree/InitTree.cpp.
  /// @{
  bool InitTree();
  static const std::u16string& GetImageKey(const std::u16string& sDataType);
  static std::u16string GetDataTypeText(const std::u16string& sDataType);
  static std::u16string GetAccessRightsText(int32_t lAccessRights);
  // The character whose ANSI code is Separator: the tree's PathSeparator and the joint of item
  // paths. A code outside 0 to 255 is failure 5.
  char16_t PathSeparatorChar() const;
  /// @}

  /// \name Three-state selection and the tree's event handlers. Implementations are in
  /// tree/Selection.cpp.
  /// @{
  void ToggleNodeState(const widgets::Node& nod);
  void SetChildNodesState(const widgets::Node& nod);
  void UpdateParentNodesState(const widgets::Node& nod);
  void mouseDown(int16_t button, int16_t shift, float x, float y) override;
  void click() override;
  void keyPress(int16_t& keyAscii) override;
  // The state of a node, the last character of its Image ("0", "1" or "2"); 0 without an image.
  static char16_t NodeState(const widgets::Node& nod);
  // Writes state t: a folder gets the folder keys of t, any other node Image and SelectedImage
  // with t as their last character.
  static void WriteNodeState(widgets::Node nod, char16_t t);
  // Writes t as into an item, whatever the node is.
  static void WriteItemState(widgets::Node nod, char16_t t);
  // The state that nod and its siblings give their parent by the three-state rule.
  static char16_t ParentStateOf(const widgets::Node& nod);
  static bool IsRootNode(const widgets::Node& nod);
  /// @}

  /// \name Pruning of empty folders. Implementations are in tree/Pruning.cpp.
  /// @{
  bool RemoveAllEmptyNodes();
  /// @}

  /// \name Host item table and item record. Implementations are in exchange/HostItems.cpp.
  /// @{
  bool SetDataStruct(const platform::Variant& vValue);
  bool ReadAllDataItems();
  /// @}

  /// \name Pre-selection. Implementation is in exchange/SelectExistsItems.cpp.
  /// @{
  bool SelectExistsItems();
  // A host's item ID in the form the server hands out, where the host wrote another form the
  // server understands; the alias is remembered for the change sets.
  std::optional<platform::Variant> OwnFormOfHostKey(const platform::Variant& vKey);
  // Recomputes every folder above the given nodes and advances the progress once per node.
  void UpdateParentsOfGroups(const std::vector<widgets::Node>& vGroups);
  // Recomputes every folder above the given nodes once, each when all its children have their
  // final states; onNode is called after each node's walk.
  void UpdateParentsOfNodes(const std::vector<widgets::Node>& vNodes,
                            const std::function<void()>& onNode);
  /// @}

  /// \name Change sets. Implementations are in exchange/ChangeSets.cpp.
  /// @{
  bool MakeDataSelected();
  bool MakeDataNoSelected();
  bool MakeDataToAdd();
  bool MakeDataToChange();
  bool MakeDataToRemove();
  // The key row of the host table and the item tables: 1 (name) for eItemName, else 0 (ID).
  int32_t KeyRow() const;
  // The records of the item nodes in state s, in the order of the tree's collection.
  std::vector<const CItemInfo*> ItemsInState(char16_t s) const;
  // The selected items, one record per key: a key shown at several places counts once, as
  // selected when any of its nodes is ticked.
  std::vector<const CItemInfo*> SelectedItems() const;
  // The items not selected, one record per key, none whose key has a ticked node.
  std::vector<const CItemInfo*> NotSelectedItems() const;
  // The host's record under a key of the tree, also where the host wrote the ID in another form.
  const std::shared_ptr<CItemInfo>* HostItemOf(const platform::Variant& vKey) const;
  // The index list of a stored change set (bList: a key list): 0 without an array, Empty for a
  // CompareField outside the enumeration.
  platform::Variant IndexList(const platform::Variant& vSet, bool bList);
  /// @}

  /// \name Name sanitising. Implementation is in exchange/NameSanitising.cpp.
  /// @{
  static std::u16string ReplaceSpecialChars(const std::u16string& sName);
  /// @}

  /// \name Fields, in the order of the design. A new object holds zero values (empty, 0, false)
  /// until InitProperties or ReadProperties gives the persisted ones theirs.
  /// @{
  std::u16string OPCServerProgID;
  std::u16string ComputerName;
  int16_t Separator = 0;
  platform::Variant Data;
  int32_t lQueryMask = 0;
  std::array<platform::Variant, 4> vFixedValues;
  int32_t CompareField = 0;
  platform::Variant errors;
  platform::Variant ErrorTexts;
  VARIANT_BOOL ShowSystemItems = VARIANT_FALSE;
  std::u16string SystemItemInitString;
  VARIANT_BOOL ReplaceItemName = VARIANT_FALSE;
  int32_t Language = 0;
  VARIANT_BOOL Sorted = VARIANT_FALSE;
  VARIANT_BOOL TypeAccessNumeric = VARIANT_FALSE;
  platform::Variant DataToRemove;
  platform::Variant DataToAdd;
  platform::Variant DataToChange;
  platform::Variant DataSelected;
  platform::Variant DataNoSelected;
  VARIANT_BOOL bFlatNamespace = VARIANT_FALSE;
  platform::ObjectRef<automation::OPCServer> oOPCServer;
  platform::ObjectRef<automation::OPCBrowser> oBrowser;
  widgets::Node nodRoot;
  platform::Dictionary<std::shared_ptr<CItemInfo>> dicHostItems;
  platform::Dictionary<widgets::Node> dicItemNodes;
  // The further nodes of keys that the tree shows at several places (the first is in
  // dicItemNodes), and the host's keys under the server's own form of the item ID where the
  // host wrote another.
  platform::Dictionary<std::vector<widgets::Node>> dicSharedItemNodes;
  platform::Dictionary<platform::Variant> dicHostKeyAliases;
  int32_t lMaxPrunePass = 0;
  std::optional<PartialRead> udtPartial;
  std::u16string sReadBranch;  // the path of the level being read, with a leading separator
  float sngMouseX = 0;
  float sngMouseY = 0;
  /// @}

  /// \name Platform and child controls.
  /// @{
  platform::HostSite& site_;
  automation::ServerFactory createServer_;
  float scaleWidth_ = 4800;
  float scaleHeight_ = 3600;
  widgets::TreeView tvw_;
  widgets::ProgressBar pgs_;
  widgets::Label lblInfo_;
  widgets::TextBox txt_;
  /// @}
};
