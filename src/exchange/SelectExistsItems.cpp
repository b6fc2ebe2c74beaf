// This file implements the pre-selection of the host's items.
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "control/OPCItemBrowser.h"

using platform::ComError;
using platform::SafeArray;
using platform::Variant;
using widgets::Node;

namespace {

// Looks a few keys ahead of a walk over the keys of a big table, where each key's text and
// slot lie far apart in memory: it asks for a key's text, then its characters, then its slot,
// so that they are at hand when the walk reaches the key.
class KeysAhead {
 public:
  KeysAhead(const SafeArray& aData, int32_t row, const platform::Dictionary<Node>& dic)
      : aData_(aData), row_(row), dic_(dic), first_(aData.lbound(2)), last_(aData.ubound(2)) {
    for (int32_t j = first_; j <= last_ && j < first_ + 3 * kAhead; ++j) {
      aData_.at(row_, j).prefetch();
      if (j < first_ + 2 * kAhead) PrefetchCharacters(j);
      if (j < first_ + kAhead) hashes_[Ring(j)] = dic_.prefetch(aData_.at(row_, j));
    }
  }

  // The hash of column j, asked for before; call it for each column in turn.
  std::optional<uint32_t> hashOf(int32_t j) {
    const std::optional<uint32_t> hash = hashes_[Ring(j)];
    if (j + 3 * kAhead <= last_) aData_.at(row_, j + 3 * kAhead).prefetch();
    if (j + 2 * kAhead <= last_) PrefetchCharacters(j + 2 * kAhead);
    if (j + kAhead <= last_) hashes_[Ring(j)] = dic_.prefetch(aData_.at(row_, j + kAhead));
    return hash;
  }

 private:
  static constexpr int32_t kAhead = 8;

  size_t Ring(int32_t j) const { return static_cast<size_t>(j - first_) % kAhead; }

  void PrefetchCharacters(int32_t j) const {
    const Variant& key = aData_.at(row_, j);
    if (key.isText()) __builtin_prefetch(key.asText().data());
  }

  const SafeArray& aData_;
  const int32_t row_;
  const platform::Dictionary<Node>& dic_;
  const int32_t first_;
  const int32_t last_;
  std::array<std::optional<uint32_t>, kAhead> hashes_;
};

}  // namespace

// Ticks the host's items first and recomputes the folders above them afterwards, once per
// parent. Ticked nodes are grouped by their parent node itself (by its Index, which stays put
// here): a key made of path texts would merge two folders whose names contain the separator.
// An item the tree shows at several places is ticked at every one of them.
bool OPCItemBrowser::SelectExistsItems() {
  try {
    const int32_t k = KeyRow();
    const Variant vData = get_Data();
    std::vector<Node> vGroups;  // the first ticked node under each parent, in the order met
    std::unordered_set<int32_t> parents;
    Node nodLastParent;  // items of one folder mostly come together: their parent is met once
    auto tick = [&](const Node& nod) {
      WriteItemState(nod, u'1');
      Node nodParent = nod.parent();
      if (!nodLastParent.isNothing() && nodParent == nodLastParent) return;
      if (parents.insert(nodParent.index()).second) vGroups.push_back(nod);
      nodLastParent = std::move(nodParent);
    };
    if (vData.isArray()) {
      const SafeArray& aData = vData.asArray();
      KeysAhead keys(aData, k, dicItemNodes);
      for (int32_t j = aData.lbound(2); j <= aData.ubound(2); ++j) {
        const Variant* pKey = &aData.at(k, j);
        const Node* pNode = dicItemNodes.find(*pKey, keys.hashOf(j));
        std::optional<Variant> vOwnForm;
        if (pNode == nullptr && (vOwnForm = OwnFormOfHostKey(*pKey))) {
          pKey = &*vOwnForm;
          pNode = dicItemNodes.find(*pKey);
        }
        if (pNode == nullptr) continue;
        tick(*pNode);
        if (dicSharedItemNodes.count() == 0) continue;
        if (const std::vector<Node>* pMore = dicSharedItemNodes.find(*pKey)) {
          for (const Node& nod : *pMore) tick(nod);
        }
      }
    }
    if (!vGroups.empty()) put_MaxCount(static_cast<int32_t>(vGroups.size()));
    pgs_.setValue(0);
    UpdateParentsOfGroups(vGroups);
    return true;
  } catch (const ComError& e) {
    return Failed(e, u"SelectExistsItems");
  }
}

// Only item IDs have other forms, and only the server knows them.
std::optional<Variant> OPCItemBrowser::OwnFormOfHostKey(const Variant& vKey) {
  if (CompareField != eItemID || !vKey.isText() || oOPCServer.isNothing()) return std::nullopt;
  std::optional<std::u16string> sOwn = oOPCServer->itemIDInOwnForm(vKey.asText());
  if (!sOwn) return std::nullopt;
  Variant vOwn(std::move(*sOwn));
  dicHostKeyAliases.addIfAbsent(vOwn, vKey);
  return vOwn;
}

// Walking up to the root for every group would recompute a folder once per group below it,
// and each time read all of its children: quadratic for a wide folder of small folders. Every
// folder is instead recomputed once, in the walk of the last group below it, when all of its
// children already have their final states. The states are those of the full walks.
void OPCItemBrowser::UpdateParentsOfGroups(const std::vector<Node>& vGroups) {
  UpdateParentsOfNodes(vGroups, [this] { ValueChanged(); });
}

void OPCItemBrowser::UpdateParentsOfNodes(const std::vector<Node>& vNodes,
                                          const std::function<void()>& onNode) {
  std::unordered_map<int32_t, size_t> lastNode;  // folder Index -> last node below it
  for (size_t i = vNodes.size(); i-- > 0;) {
    for (Node nod = vNodes[i]; !IsRootNode(nod); nod = nod.parent()) {
      if (!lastNode.try_emplace(nod.parent().index(), i).second) break;
    }
  }
  for (size_t i = 0; i < vNodes.size(); ++i) {
    for (Node nod = vNodes[i]; !IsRootNode(nod);) {
      Node nodParent = nod.parent();
      if (lastNode.at(nodParent.index()) != i) break;
      WriteNodeState(nodParent, ParentStateOf(nod));
      nod = std::move(nodParent);
    }
    if (onNode) onNode();
  }
}
