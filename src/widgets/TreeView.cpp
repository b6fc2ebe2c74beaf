// This file implements Node handles and the TreeView collection, options and geometry.
#include "widgets/TreeView.h"

#include <algorithm>
#include <cmath>

#include "platform/ComError.h"
#include "widgets/TreeStore.h"

namespace widgets {

namespace {

using platform::ComError;

[[noreturn]] void RaiseDeleted() {
  throw ComError(err::kControlDeleted, u"Control has been deleted");
}
[[noreturn]] void RaiseOutOfBounds() {
  throw ComError(err::kIndexOutOfBounds, u"Index out of bounds");
}
[[noreturn]] void RaiseNotFound() { throw ComError(platform::err::kElementNotFound); }

// The image list index of a key; "" is unset (-1); an unknown key fails.
int32_t ImageIndex(const TreeStore& store, const std::u16string& key) {
  if (key.empty()) return -1;
  int32_t index = store.images() == nullptr ? -1 : store.images()->indexOf(key);
  if (index < 0) RaiseNotFound();
  return index;
}

std::u16string ImageKey(const TreeStore& store, int32_t index) {
  return index < 0 ? std::u16string() : store.images()->key(index);
}

class NodeObject : public platform::Object {
 public:
  explicit NodeObject(Node node) : node(std::move(node)) {}
  Node node;
};

}  // namespace

// ---- Node ----

bool Node::operator==(const Node& other) const {
  return store_ == other.store_ && slot_ == other.slot_ && epoch_ == other.epoch_;
}

TreeStore& Node::live() const {
  if (store_ == nullptr) platform::Raise(platform::err::kObjectNotSet);
  if (!store_->isLive(slot_, epoch_)) RaiseDeleted();
  return *store_;
}

namespace {
// A handle to a slot of the store, none for kNone and the sentinel.
Node Handle(TreeStore& store, uint32_t slot);
}  // namespace

std::u16string Node::text() const { return live().at(slot_).text; }

void Node::setText(std::u16string text) { live().setText(slot_, std::move(text)); }

#define WIDGETS_NODE_LINK(name, field)                        \
  Node Node::name() const {                                    \
    TreeStore& s = live();                                     \
    return Handle(s, s.at(slot_).field);                       \
  }
WIDGETS_NODE_LINK(parent, parent)
WIDGETS_NODE_LINK(child, first)
WIDGETS_NODE_LINK(lastChild, last)
WIDGETS_NODE_LINK(next, next)
WIDGETS_NODE_LINK(previous, prev)
#undef WIDGETS_NODE_LINK

Node Node::firstSibling() const {
  TreeStore& s = live();
  return Handle(s, s.at(s.at(slot_).parent).first);
}

Node Node::lastSibling() const {
  TreeStore& s = live();
  return Handle(s, s.at(s.at(slot_).parent).last);
}

int32_t Node::children() const { return live().at(slot_).childCount; }

int32_t Node::index() const { return live().indexOf(slot_); }

std::u16string Node::fullPath() const {
  TreeStore& s = live();
  std::vector<uint32_t> chain;
  for (uint32_t x = slot_; x != kSentinel; x = s.at(x).parent) chain.push_back(x);
  std::u16string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) path += s.separator;
    path += s.at(*it).text;
  }
  return path;
}

int32_t Node::depth() const { return live().depth(slot_); }

std::u16string Node::image() const {
  TreeStore& s = live();
  return ImageKey(s, s.at(slot_).image);
}

void Node::setImage(const std::u16string& key) {
  TreeStore& s = live();
  s.at(slot_).image = ImageIndex(s, key);
}

std::u16string Node::selectedImage() const {
  TreeStore& s = live();
  return ImageKey(s, s.at(slot_).selectedImage);
}

void Node::setSelectedImage(const std::u16string& key) {
  TreeStore& s = live();
  s.at(slot_).selectedImage = ImageIndex(s, key);
}

std::u16string Node::expandedImage() const {
  TreeStore& s = live();
  return ImageKey(s, s.at(slot_).expandedImage);
}

void Node::setExpandedImage(const std::u16string& key) {
  TreeStore& s = live();
  s.at(slot_).expandedImage = ImageIndex(s, key);
}

std::u16string Node::shownImage() const {
  TreeStore& s = live();
  const NodeRecord& rec = s.at(slot_);
  if (s.selected == slot_ && rec.selectedImage >= 0) return ImageKey(s, rec.selectedImage);
  if (rec.expanded && rec.expandedImage >= 0) return ImageKey(s, rec.expandedImage);
  return ImageKey(s, rec.image);
}

bool Node::sorted() const { return live().at(slot_).sorted; }

void Node::setSorted(bool sorted) { live().setSorted(slot_, sorted); }

std::shared_ptr<platform::Object> Node::tag() const { return live().at(slot_).tag; }

void Node::setTag(std::shared_ptr<platform::Object> tag) { live().at(slot_).tag = std::move(tag); }

bool Node::expanded() const { return live().at(slot_).expanded; }

void Node::setExpanded(bool expanded) { live().setExpanded(slot_, expanded); }

bool Node::visible() const { return live().rowOf(slot_) >= 0; }

void Node::ensureVisible() {
  TreeStore& s = live();
  for (uint32_t x = s.at(slot_).parent; x != kSentinel; x = s.at(x).parent) s.setExpanded(x, true);
  if (s.view != nullptr) s.view->scrollToRow(s.rowOf(slot_));
}

std::shared_ptr<platform::Object> Node::toObject() const {
  return std::make_shared<NodeObject>(*this);
}

Node Node::fromObject(const std::shared_ptr<platform::Object>& object) {
  if (object == nullptr) return Node();
  auto* wrapped = dynamic_cast<const NodeObject*>(object.get());
  if (wrapped == nullptr) platform::Raise(platform::err::kTypeMismatch);
  return wrapped->node;
}

namespace {
Node Handle(TreeStore& store, uint32_t slot) {
  if (slot == kNone || slot == kSentinel) return Node();
  return store.handle(slot);
}
}  // namespace

}  // namespace widgets
