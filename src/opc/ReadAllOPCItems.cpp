// This file implements the reading of the server's namespace into the tree.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "platform/Convert.h"
#include "platform/TextCompare.h"
#include "resources/MXResource.h"

namespace {

using NameList = std::shared_ptr<const std::vector<platform::Variant>>;

// The browser's current list; a component that hands out none is failure 91.
NameList NamesOf(automation::OPCBrowser& oSource) {
  NameList aNames = oSource.names();
  if (!aNames) platform::Raise(platform::err::kObjectNotSet);
  return aNames;
}

// One level of the hierarchical read: the branch being walked and how far its walk has come.
// Its path is the first lPathLength characters of the read's path, which grows by a level on
// the way down and is cut back on the way up, so deep namespaces cost no copies of long paths.
struct Level {
  enum class Stage { Start, Branches, AfterChild };
  Level(widgets::Node nod, size_t lLength) : nodParent(std::move(nod)), lPathLength(lLength) {}
  widgets::Node nodParent;
  size_t lPathLength = 0;
  Stage stage = Stage::Start;
  NameList branches;
  size_t next = 0;
};

// A record's text; a short number ("3", "0", "-1": the usual data types, access rights and field
// sizes) is one text that every record shares.
platform::SharedText RecordText(std::u16string text) {
  static const std::array<platform::SharedText, 257> kNumbers = [] {
    std::array<platform::SharedText, 257> numbers;
    for (int64_t n = -1; n <= 255; ++n) numbers[n + 1] = platform::NumberText(n);
    return numbers;
  }();
  if (text.empty() || text.size() > 3) return platform::SharedText(std::move(text));
  int32_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return text == u"-1" ? kNumbers[0] : platform::SharedText(text);
    n = n * 10 + (c - u'0');
  }
  if (n <= 255 && kNumbers[n + 1] == text) return kNumbers[n + 1];
  return platform::SharedText(std::move(text));
}

// The item's path: the parent's path (which begins with the separator) without its first
// character, the separator and the name; the name alone at the top.
std::u16string JoinedPath(const std::u16string& sParentPath, char16_t chSeparator,
                          const std::u16string& sName) {
  if (sParentPath.empty()) return sName;
  std::u16string sPath;
  sPath.reserve(sParentPath.size() + sName.size());
  sPath.append(sParentPath, 1);
  sPath += chSeparator;
  sPath += sName;
  return sPath;
}

// A level's path as hosts see it: without the separator it begins with.
std::u16string BranchPath(const std::u16string& sPath) {
  return sPath.empty() ? sPath : sPath.substr(1);
}

}  // namespace

bool OPCItemBrowser::EndsTheRead(const platform::ComError& e) {
  return e.number() == platform::hr::kRpcUnavailable || e.number() == automation::hr::kOutOfMemory;
}

void OPCItemBrowser::EndRead(const platform::ComError& e, const std::u16string& sTitle) {
  udtPartial = PartialRead{e.number(), BranchPath(sReadBranch), true};
  MsgBox(e.text() + u"\r\n" + MXResource::GetText(13, {platform::Variant::Int32(tvw_.count())}),
         platform::MsgButtons::OK, sTitle);
}

bool OPCItemBrowser::EndReadOrNotePartial(const platform::ComError& e,
                                          const std::u16string& sTitle) {
  if (EndsTheRead(e)) {
    EndRead(e, sTitle);
    return true;
  }
  if (!udtPartial) udtPartial = PartialRead{e.number(), BranchPath(sReadBranch), false};
  return false;
}

// A failure that ends the read is told once, and nothing more is asked of the server; a branch
// that fails part-way leaves a partial tree, which Browse reports.
bool OPCItemBrowser::ReadAllOPCItems() {
  udtPartial.reset();
  sReadBranch.clear();
  try {
    oBrowser = Connect();
    if (oBrowser.isNothing()) return false;
    // Held here, so that a host releasing oBrowser meanwhile cannot pull the browser away.
    std::shared_ptr<automation::OPCBrowser> oHeldBrowser = oBrowser.shared();
    InitTree();
    oHeldBrowser->putAccessRights(0);
    oHeldBrowser->showLeafs(true);
    pgs_.setValue(0);
    dicItemNodes.clear();
    dicSharedItemNodes.clear();
    dicHostKeyAliases.clear();
    lMaxPrunePass = 9;
    const widgets::Node nodTop = nodRoot;
    if (oHeldBrowser->organization() == automation::OPCFlat) {
      bFlatNamespace = VARIANT_TRUE;
      oHeldBrowser->showLeafs(true);
      ReadFlat(nodTop);
    } else {
      bFlatNamespace = VARIANT_FALSE;
      oHeldBrowser->showLeafs(false);
      ReadHirarchical(*oHeldBrowser, nodTop, u"");
    }
    return true;
  } catch (const platform::ComError& e) {
    if (!EndsTheRead(e)) return Failed(e, u"MerovanXBrowser : ReadAllOPCItems");
    EndRead(e, u"MerovanXBrowser : ReadAllOPCItems");
    return true;
  }
}

bool OPCItemBrowser::ReadFlat(const widgets::Node& nodParent) {
  try {
    if (oBrowser->count() > 0) put_MaxCount(oBrowser->count());
    pgs_.setValue(0);
    TItemInfo udtItem;
    NameList aNames = NamesOf(*oBrowser);
    dicItemNodes.reserve(dicItemNodes.count() + aNames->size());  // the one list of every leaf
    for (const platform::Variant& vName : *aNames)
      if (!ReadItem(platform::ToText(vName), udtItem, nodParent, nullptr)) return false;
    return true;
  } catch (const platform::ComError& e) {
    if (EndReadOrNotePartial(e, u"MerovanXBrowser : ReadFlat")) return false;
    return Failed(e, u"MerovanXBrowser : ReadFlat");
  }
}

// Walks the branches depth first with a stack of levels instead of the call stack, so that the
// server decides no recursion depth; the calls reach the browser in the same order as a
// recursive walk, and a failing level ends only itself.
bool OPCItemBrowser::ReadHirarchical(automation::OPCBrowser& browser,
                                     const widgets::Node& nodParent,
                                     const std::u16string& sParentPath) {
  std::u16string sPath = sParentPath;
  std::vector<Level> aLevels;
  aLevels.emplace_back(nodParent, sPath.size());
  bool bResult = false;
  while (!aLevels.empty()) {
    std::optional<bool> bEnded;  // set when the current level has ended, to its result
    try {
      Level& udtLevel = aLevels.back();
      sPath.resize(udtLevel.lPathLength);
      sReadBranch = sPath;
      if (udtLevel.stage == Level::Stage::Start) {
        browser.showBranches();
        udtLevel.branches = NamesOf(browser);
      } else if (udtLevel.stage == Level::Stage::AfterChild) {
        browser.moveUp();
      }
      udtLevel.stage = Level::Stage::Branches;
      if (udtLevel.next < udtLevel.branches->size()) {
        std::u16string sName = platform::ToText((*udtLevel.branches)[udtLevel.next++]);
        browser.moveDown(sName);
        if (ReplaceItemName) sName = ReplaceSpecialChars(sName);
        widgets::Node nod = AddChildNode(udtLevel.nodParent, sName, u"imgOrdnerZu_0", u"");
        nod.setExpandedImage(u"imgOrdnerAuf_0");
        nod.setSorted(Sorted != VARIANT_FALSE);
        sPath += PathSeparatorChar();
        sPath += sName;
        udtLevel.stage = Level::Stage::AfterChild;
        aLevels.emplace_back(std::move(nod), sPath.size());
        continue;
      }
      browser.showLeafs(false);
      if (browser.count() > 0) put_MaxCount(browser.count());
      pgs_.setValue(0);
      TItemInfo udtItem;
      NameList aNames = NamesOf(browser);
      bEnded = true;
      for (const platform::Variant& vName : *aNames) {
        if (!ReadItem(platform::ToText(vName), udtItem, udtLevel.nodParent, &sPath)) {
          bEnded = false;
          break;
        }
      }
    } catch (const platform::ComError& e) {
      if (EndReadOrNotePartial(e, u"ReadHirarchical")) return false;
      ShowFailure(e, u"ReadHirarchical");
      bEnded = false;
    }
    if (udtPartial && udtPartial->bEnded) return false;
    if (bEnded) {
      bResult = *bEnded;
      aLevels.pop_back();
    }
  }
  return bResult;
}

bool OPCItemBrowser::ReadItem(const std::u16string& sName, TItemInfo& udtItem,
                              const widgets::Node& nodParent, const std::u16string* psParentPath) {
  if (!GetItemProperties(sName, udtItem)) return false;
  // An empty prefix marks no item: otherwise default settings would hide every item.
  const bool bSystem = ShowSystemItems == VARIANT_FALSE && !SystemItemInitString.empty() &&
                       platform::TextStartsWith(udtItem.ID, SystemItemInitString);
  if (!bSystem) {
    if (ReplaceItemName) udtItem.Name = ReplaceSpecialChars(udtItem.Name);
    const std::u16string& sImage = GetImageKey(udtItem.DataType);
    widgets::Node nod = AddChildNode(nodParent, udtItem.Name, sImage, sImage);
    if (psParentPath) udtItem.Name = JoinedPath(*psParentPath, PathSeparatorChar(), udtItem.Name);
    // The working record is filled afresh for the next leaf, so its texts move into the record.
    // The ID and the name lie in one block, so that a table's cells made from them count their
    // references in one place per item.
    auto aTexts = std::make_shared<const std::array<std::u16string, 2>>(
        std::array<std::u16string, 2>{std::move(udtItem.ID), std::move(udtItem.Name)});
    const std::u16string& sKey = (*aTexts)[CompareField == eItemID ? 0 : 1];
    // The key's slot lies anywhere in a big dictionary: it is asked for while the record is made.
    const std::optional<uint32_t> hash = dicItemNodes.prefetchText(sKey);
    auto oInfo = std::make_shared<CItemInfo>();
    oInfo->ID = platform::SharedText::Within(aTexts, (*aTexts)[0]);
    oInfo->Name = platform::SharedText::Within(aTexts, (*aTexts)[1]);
    oInfo->AccessRights = RecordText(std::move(udtItem.AccessRights));
    oInfo->DataType = RecordText(std::move(udtItem.DataType));
    oInfo->FieldSize = RecordText(platform::NumberText(int64_t{udtItem.FieldSize}));
    oInfo->AccessPath = RecordText(std::move(udtItem.AccessPath));
    nod.setTag(std::move(oInfo));
    const platform::Variant vKey(platform::SharedText::Within(aTexts, sKey));
    EnterItemNode(vKey, nod, hash);
  }
  ValueChanged();
  return true;
}

void OPCItemBrowser::EnterItemNode(const platform::Variant& vKey, const widgets::Node& nod,
                                   std::optional<uint32_t> hash) {
  if (dicItemNodes.addIfAbsent(vKey, nod, hash)) return;
  std::vector<widgets::Node>* pMore = dicSharedItemNodes.find(vKey);
  if (pMore == nullptr) {
    dicSharedItemNodes.add(vKey, {nod});
  } else {
    pMore->push_back(nod);
  }
}

widgets::Node OPCItemBrowser::AddChildNode(const widgets::Node& nodParent,
                                           const std::u16string& sText,
                                           const std::u16string& sImage,
                                           const std::u16string& sSelectedImage) {
  if (nodParent.isNothing()) platform::Raise(platform::err::kObjectNotSet);
  return tvw_.add(nodParent, widgets::Relationship::Child, sText, sImage, sSelectedImage);
}
