// Reaches the control's private members from tests, where the public interface cannot show a
// behaviour on its own (fields such as dicItemNodes, small pure operations).
#pragma once

#include "control/OPCItemBrowser.h"

class OPCItemBrowserTestAccess {
 public:
  static int32_t QueryMask(const OPCItemBrowser& c) { return c.lQueryMask; }
  static const platform::Dictionary<widgets::Node>& ItemNodes(const OPCItemBrowser& c) {
    return c.dicItemNodes;
  }
  static const platform::Dictionary<std::shared_ptr<CItemInfo>>& HostItems(
      const OPCItemBrowser& c) {
    return c.dicHostItems;
  }
  static widgets::Node Root(const OPCItemBrowser& c) { return c.nodRoot; }
  static bool FlatNamespace(const OPCItemBrowser& c) { return c.bFlatNamespace != 0; }

  // ---- additions of the individual test suites go below, each in a marked section ----

  // ---- selection, pre-selection, change sets, pruning (Selection*, Preselect*, ChangeSets*,
  // Pruning*, EndToEnd*) ----

  // A tree as the reading prepares it: InitTree's root alone (its text the ProgID, now sText),
  // the item dictionary empty, ten pruning passes.
  static widgets::Node MakeRoot(OPCItemBrowser& c, const std::u16string& sText) {
    c.put_OPCServerProgID(sText);
    c.InitTree();
    c.dicItemNodes.clear();
    c.dicSharedItemNodes.clear();
    c.lMaxPrunePass = 9;
    return c.nodRoot;
  }
  static widgets::Node AddFolder(OPCItemBrowser& c, const widgets::Node& nodParent,
                                 const std::u16string& sText) {
    widgets::Node nod =
        c.tvw_.add(nodParent, widgets::Relationship::Child, sText, u"imgOrdnerZu_0");
    nod.setExpandedImage(u"imgOrdnerAuf_0");
    return nod;
  }
  // An item node with its record as tag, entered in dicItemNodes under its ID or Name as
  // CompareField says (further nodes of a key as the reading enters them).
  static widgets::Node AddItem(OPCItemBrowser& c, const widgets::Node& nodParent,
                               const std::u16string& sText, std::shared_ptr<CItemInfo> info,
                               const std::u16string& sImage = u"imgI4_0") {
    widgets::Node nod = c.tvw_.add(nodParent, widgets::Relationship::Child, sText, sImage, sImage);
    std::u16string sKey = c.CompareField == eItemID ? info->ID : info->Name;
    nod.setTag(std::move(info));
    c.EnterItemNode(platform::Variant(sKey), nod);
    return nod;
  }
  static void AddHostItem(OPCItemBrowser& c, const platform::Variant& vKey,
                          std::shared_ptr<CItemInfo> info) {
    c.dicHostItems.addIfAbsent(vKey, std::move(info));
  }
  static bool SelectExistsItems(OPCItemBrowser& c) { return c.SelectExistsItems(); }
  static bool RemoveAllEmptyNodes(OPCItemBrowser& c) { return c.RemoveAllEmptyNodes(); }
  static void SetMaxPrunePass(OPCItemBrowser& c, int32_t lPass) { c.lMaxPrunePass = lPass; }
  static void ToggleNodeState(OPCItemBrowser& c, const widgets::Node& nod) {
    c.ToggleNodeState(nod);
  }
  static void SetChildNodesState(OPCItemBrowser& c, const widgets::Node& nod) {
    c.SetChildNodesState(nod);
  }
  static void UpdateParentNodesState(OPCItemBrowser& c, const widgets::Node& nod) {
    c.UpdateParentNodesState(nod);
  }
  // The stored DataSelected and DataToAdd dropped, so that the next reading builds them anew
  // beside nothing.
  static void DropSelectedAndToAdd(OPCItemBrowser& c) {
    c.DataSelected = platform::Variant();
    c.DataToAdd = platform::Variant();
  }
  // ---- end of selection, pre-selection, change sets, pruning ----

  // ---- control shell: Browse, Terminate, lifecycle ----
  static platform::ObjectRef<automation::OPCServer>& Server(OPCItemBrowser& c) {
    return c.oOPCServer;
  }
  static platform::ObjectRef<automation::OPCBrowser>& Browser(OPCItemBrowser& c) {
    return c.oBrowser;
  }
  static widgets::Node& MutableRoot(OPCItemBrowser& c) { return c.nodRoot; }
  static platform::Dictionary<widgets::Node>& MutableItemNodes(OPCItemBrowser& c) {
    return c.dicItemNodes;
  }
  static platform::Dictionary<std::shared_ptr<CItemInfo>>& MutableHostItems(OPCItemBrowser& c) {
    return c.dicHostItems;
  }
  // ---- end of control shell ----

  // ---- reading the server (Connect*, Read*, ItemProps*, HostItems*, Sanitise*, InitTree*) ----
  static platform::ObjectRef<automation::OPCBrowser> Connect(OPCItemBrowser& c) {
    return c.Connect();
  }
  static bool ReadAllOPCItems(OPCItemBrowser& c) { return c.ReadAllOPCItems(); }
  static bool ReadAllDataItems(OPCItemBrowser& c) { return c.ReadAllDataItems(); }
  static bool InitTree(OPCItemBrowser& c) { return c.InitTree(); }
  static const std::array<platform::Variant, 4>& FixedValues(const OPCItemBrowser& c) {
    return c.vFixedValues;
  }
  static int32_t MaxPrunePass(const OPCItemBrowser& c) { return c.lMaxPrunePass; }
  static std::u16string GetImageKey(const std::u16string& s) {
    return OPCItemBrowser::GetImageKey(s);
  }
  static std::u16string GetDataTypeText(const std::u16string& s) {
    return OPCItemBrowser::GetDataTypeText(s);
  }
  static std::u16string GetAccessRightsText(int32_t l) {
    return OPCItemBrowser::GetAccessRightsText(l);
  }
  static std::u16string ReplaceSpecialChars(const std::u16string& s) {
    return OPCItemBrowser::ReplaceSpecialChars(s);
  }
  // ---- end of reading the server ----
};
