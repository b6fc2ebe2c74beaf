// This file implements Node handles and the TreeView collection, options and geometry.
#include "widgets/TreeView.h"

#include <algorithm>
#include <cmath>

#include "platform/ComError.h"
#include "platform/SameText.h"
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

// The image list index of a key; "" is unset (-1); an unknown key fails. A list only grows, so
// the key asked last keeps its index, and a run of nodes with the same picture looks it up once.
int32_t ImageIndex(TreeStore& store, const std::u16string& key) {
  // Returning here also keeps an empty key away from the cached pair below, so unsetting a picture
  // leaves the last lookup in place.
  if (key.empty()) return -1;
  if (platform::SameText(key, store.lastImageKey)) return store.lastImageIndex;
  // With no image list, every key that gets this far fails as not found. The raise comes before
  // the cache is written, so the cache holds only keys that were found.
  int32_t index = store.images() == nullptr ? -1 : store.images()->indexOf(key);
  if (index < 0) RaiseNotFound();
  store.lastImageKey = key;
  store.lastImageIndex = index;
  return index;
}

// The view points at the text that the image list's key() gives, so it must not outlive that; the
// public getters that return a string copy it. A non-negative index implies a list, because
// ImageIndex yields one only from a list.
std::u16string_view ImageKey(const TreeStore& store, int32_t index) {
  return index < 0 ? std::u16string_view() : std::u16string_view(store.images()->key(index));
}

// Carries a Node where a platform::Object is wanted, such as a tag; fromObject finds it again by
// its dynamic type.
class NodeObject : public platform::Object {
 public:
  explicit NodeObject(Node node) : node(std::move(node)) {}
  Node node;
};

}  // namespace

// ---- Node ----

bool Node::operator==(const Node& other) const {
  // Does not go through live(), so empty and deleted handles compare without raising. The epoch
  // tells apart two nodes that had the same slot before and after the tree was emptied.
  return store_ == other.store_ && slot_ == other.slot_ && epoch_ == other.epoch_;
}

// The gate for access through a handle: an empty handle raises kObjectNotSet, while a removed node
// or an epoch that has passed raises the deleted error. Call it before using slot_, since a slot
// number alone may by now belong to another node.
TreeStore& Node::live() const {
  if (store_ == nullptr) platform::Raise(platform::err::kObjectNotSet);
  if (!store_->isLive(slot_, epoch_)) RaiseDeleted();
  return *store_;
}

std::u16string Node::text() const { return std::u16string(live().at(slot_).text.view()); }

void Node::setText(std::u16string_view text) { live().setText(slot_, text); }

Node Node::parent() const {
  TreeStore& s = live();
  // The parent of a top-level node is the sentinel, which handle() turns into an empty Node.
  return s.handle(s.at(slot_).parent);
}

Node Node::child() const {
  TreeStore& s = live();
  return s.handle(s.first(slot_));
}

Node Node::lastChild() const {
  TreeStore& s = live();
  return s.handle(s.last(slot_));
}

Node Node::next() const {
  TreeStore& s = live();
  return s.handle(s.next(slot_));
}

Node Node::previous() const {
  TreeStore& s = live();
  return s.handle(s.prev(slot_));
}

Node Node::firstSibling() const {
  TreeStore& s = live();
  return s.handle(s.first(s.at(slot_).parent));
}

Node Node::lastSibling() const {
  TreeStore& s = live();
  return s.handle(s.last(s.at(slot_).parent));
}

int32_t Node::children() const { return live().at(slot_).childCount; }

// The position among live nodes in order of adding, not a fixed id: with slots 1, 2 and 3 live,
// removing slot 2 moves the node in slot 3 from index 3 to 2.
int32_t Node::index() const { return live().indexOf(slot_); }

std::u16string Node::fullPath() const {
  TreeStore& s = live();
  std::vector<uint32_t> chain;
  // Collects slots from the node up to the top level, so the loop below reads the chain backwards:
  // a node B under A gives "A", the separator, "B".
  for (uint32_t x = slot_; x != kSentinel; x = s.at(x).parent) chain.push_back(x);
  std::u16string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) path += s.separator;
    path += s.at(*it).text.view();
  }
  return path;
}

int32_t Node::depth() const { return live().depth(slot_); }

std::u16string Node::image() const { return std::u16string(imageKey()); }

std::u16string_view Node::imageKey() const {
  TreeStore& s = live();
  return ImageKey(s, s.at(slot_).image);
}

void Node::setImage(const std::u16string& key) {
  TreeStore& s = live();
  // An unknown key raises before the assignment, so the node keeps its earlier picture.
  s.at(slot_).image = ImageIndex(s, key);
}

std::u16string Node::selectedImage() const {
  TreeStore& s = live();
  return std::u16string(ImageKey(s, s.at(slot_).selectedImage));
}

void Node::setSelectedImage(const std::u16string& key) {
  TreeStore& s = live();
  s.at(slot_).selectedImage = ImageIndex(s, key);
}

std::u16string Node::expandedImage() const {
  TreeStore& s = live();
  return std::u16string(ImageKey(s, s.at(slot_).expandedImage));
}

void Node::setExpandedImage(const std::u16string& key) {
  TreeStore& s = live();
  s.at(slot_).expandedImage = ImageIndex(s, key);
}

std::u16string Node::shownImage() const {
  TreeStore& s = live();
  const NodeRecord& rec = s.at(slot_);
  // Later lines override earlier ones, and an unset picture (-1) overrides nothing. With image 2,
  // expandedImage 5 and selectedImage -1, a node both expanded and selected shows 5.
  int32_t shown = rec.image;
  if (rec.expanded && rec.expandedImage >= 0) shown = rec.expandedImage;
  if (s.selected == slot_ && rec.selectedImage >= 0) shown = rec.selectedImage;
  return std::u16string(ImageKey(s, shown));
}

bool Node::sorted() const { return live().at(slot_).sorted; }

void Node::setSorted(bool sorted) { live().setSorted(slot_, sorted); }

std::shared_ptr<platform::Object> Node::tag() const { return live().at(slot_).tag; }

const platform::Object* Node::tagObject() const { return live().at(slot_).tag.get(); }

void Node::setTag(std::shared_ptr<platform::Object> tag) { live().at(slot_).tag = std::move(tag); }

bool Node::expanded() const { return live().at(slot_).expanded; }

void Node::setExpanded(bool expanded) { live().setExpanded(slot_, expanded); }

// True when all ancestors are expanded, whether or not the row is scrolled into view.
bool Node::visible() const { return live().rowOf(slot_) >= 0; }

void Node::ensureVisible() {
  TreeStore& s = live();
  // Going upwards, a collapsed ancestor that is not shown itself only gets its flag set; the
  // topmost collapsed one then builds all the newly shown rows in one pass. Afterwards rowOf
  // cannot give -1.
  for (uint32_t x = s.at(slot_).parent; x != kSentinel; x = s.at(x).parent) s.setExpanded(x, true);
  if (s.view != nullptr) s.view->scrollToRow(s.rowOf(slot_));
}

std::shared_ptr<platform::Object> Node::toObject() const {
  return std::make_shared<NodeObject>(*this);
}

// Null gives an empty Node and a foreign object a type mismatch. Whether the node still lives is
// not checked here, but at the handle's next use.
Node Node::fromObject(const std::shared_ptr<platform::Object>& object) {
  if (object == nullptr) return Node();
  auto* wrapped = dynamic_cast<const NodeObject*>(object.get());
  if (wrapped == nullptr) platform::Raise(platform::err::kTypeMismatch);
  return wrapped->node;
}

// ---- TreeView: collection, options, selection ----

TreeView::TreeView(const ImageList* images) : store_(std::make_shared<TreeStore>(images)) {
  store_->view = this;
}

TreeView::~TreeView() {
  // Handles share ownership of the store and can outlive the view. Clearing starts a new epoch, so
  // those handles raise the deleted error from then on.
  store_->view = nullptr;
  store_->clear();
}

const ImageList* TreeView::images() const { return store_->images(); }

int32_t TreeView::count() const { return store_->count(); }

uint32_t TreeView::slotOf(const Node& node) const {
  if (node.isNothing()) platform::Raise(platform::err::kObjectNotSet);
  if (node.store_ != store_) RaiseNotFound();
  // Called only for its check: a handle to a deleted node raises here.
  node.live();
  return node.slot_;
}

Node TreeView::add(const Node& relative, Relationship relationship, std::u16string_view text,
                   const std::u16string& image, const std::u16string& selectedImage) {
  TreeStore& s = *store_;
  if (static_cast<int>(relationship) < 0 || static_cast<int>(relationship) > 4) {
    platform::Raise(platform::err::kInvalidCall);
  }
  // Both keys are resolved before the store is touched, so an unknown picture adds no node.
  int32_t imageIndex = ImageIndex(s, image);
  int32_t selectedIndex = ImageIndex(s, selectedImage);
  // These defaults append at the end of the top level, which is what an empty relative gets for
  // any relationship but First.
  uint32_t parent = kSentinel, before = kNone;
  if (relative.isNothing()) {
    if (relationship == Relationship::First) before = s.first(kSentinel);
  } else {
    uint32_t r = slotOf(relative);
    parent = relationship == Relationship::Child ? r : s.at(r).parent;
    // Under a sorted parent the text decides the place: no links are read for it.
    if (!s.at(parent).sorted) {
      if (relationship == Relationship::First) before = s.first(parent);
      // If r is the last sibling this is kNone, which the store takes as "append".
      if (relationship == Relationship::Next) before = s.next(r);
      if (relationship == Relationship::Previous) before = r;
    }
  }
  uint32_t slot = s.add(parent, before, text);
  s.at(slot).image = imageIndex;
  s.at(slot).selectedImage = selectedIndex;
  return s.handle(slot);
}

void TreeView::remove(int32_t index) {
  if (index < 1 || index > count()) RaiseOutOfBounds();
  store_->remove(store_->slotAt(index));
}

Node TreeView::item(int32_t index) const {
  if (index < 1 || index > count()) RaiseOutOfBounds();
  return store_->handle(store_->slotAt(index));
}

void TreeView::clear() {
  store_->clear();
  topRow_ = 0;
}

TreeView::Iterator::Iterator(TreeStore* store, uint32_t slot)
    : store_(store), slot_(slot), epoch_(store->epoch()) {
  // The starting slot may belong to a removed node: if slot 1 is gone and slot 2 is live,
  // iteration begins at 2.
  if (slot_ != kNone && !store_->isLive(slot_, epoch_)) ++*this;
}

uint32_t TreeView::Iterator::current() const {
  // Slot count and epoch are read afresh each time, so nodes added during a loop are still
  // reached, and emptying the tree makes the iterator equal to end().
  return slot_ < store_->slotCount() && store_->epoch() == epoch_ ? slot_ : kNone;
}

Node TreeView::Iterator::operator*() const { return store_->handle(current()); }

TreeView::Iterator& TreeView::Iterator::operator++() {
  do {
    ++slot_;
  } while (current() != kNone && !store_->isLive(slot_, epoch_));
  return *this;
}

bool TreeView::Iterator::operator==(const Iterator& other) const {
  return current() == other.current();
}

TreeView::Iterator TreeView::begin() const { return Iterator(store_.get(), 1); }

TreeView::Iterator TreeView::end() const { return Iterator(store_.get(), kNone); }

// Visits every node in preorder, below collapsed nodes too: A with children B and C, followed by
// D, gives A, B, C, D.
void TreeView::forEachInTreeOrder(
    const std::function<void(const Node& node, std::u16string_view text)>& visit) const {
  TreeStore& s = *store_;
  const uint32_t epoch = s.epoch();
  uint32_t slot = s.first(kSentinel);
  while (slot != kNone) {
    visit(Node(store_, slot, epoch), s.at(slot).text);
    // The callback may have removed this node or emptied the tree, and its links then lead
    // nowhere; the whole walk ends. The epoch taken at the start also catches a tree refilled with
    // the same slots.
    if (!s.isLive(slot, epoch)) return;
    // Down to the first child, else on to the next sibling, else up until an ancestor has one.
    if (s.first(slot) != kNone) {
      slot = s.first(slot);
      continue;
    }
    while (slot != kSentinel && s.next(slot) == kNone) slot = s.at(slot).parent;
    // Reaching the sentinel means that no ancestor has a further sibling. It must not be passed to
    // next(), which would look up its parent, kNone, as a slot.
    slot = slot == kSentinel ? kNone : s.next(slot);
  }
}

bool TreeView::sorted() const { return store_->at(kSentinel).sorted; }

// The top level is sorted through the sentinel's flag, as for any other parent; the flag survives
// clear().
void TreeView::setSorted(bool sorted) { store_->setSorted(kSentinel, sorted); }

void TreeView::setLabelEdit(int32_t value) {
  if (value != 0 && value != 1) platform::Raise(platform::err::kInvalidPropertyValue);
  labelEdit_ = value;
}

int32_t TreeView::lineStyle() const { return store_->lineStyle; }

void TreeView::setLineStyle(int32_t value) {
  if (value != 0 && value != 1) platform::Raise(platform::err::kInvalidPropertyValue);
  store_->lineStyle = value;
}

std::u16string TreeView::pathSeparator() const { return store_->separator; }

void TreeView::setPathSeparator(std::u16string separator) {
  store_->separator = std::move(separator);
}

Node TreeView::selectedItem() const { return store_->handle(store_->selected); }

void TreeView::setSelectedItem(const Node& node) {
  if (node.isNothing()) {
    store_->selected = kNone;
    return;
  }
  uint32_t slot = slotOf(node);
  // Works on a copy because ensureVisible is not const. slotOf has already raised for a foreign or
  // deleted node, so a failure there neither expands anything nor changes the selection.
  Node(node).ensureVisible();
  select(slot);
}

void TreeView::select(uint32_t slot) { store_->selected = slot; }

}  // namespace widgets
