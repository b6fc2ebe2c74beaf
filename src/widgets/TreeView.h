// The tree view: a collection of nodes with pictures from an image list, the geometry of its rows
// in twips, hit testing, scrolling and the user's mouse and keys. It draws nothing; hosts draw
// the rows it hands out.
//
// Geometry (twips): every row is kRowHeight high. A node at depth d (0 for the top level) is
// indented by kIndent * (d + 1) with root lines (LineStyle 1) and kIndent * d without; the last
// kIndent of the indentation holds its expand button. Then follow its picture (kPictureWidth)
// and its label, kCharWidth for every UTF-16 unit of its text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"
#include "widgets/ImageList.h"
#include "widgets/Window.h"

namespace widgets {

inline constexpr float kRowHeight = 240;
inline constexpr float kIndent = 285;
inline constexpr float kPictureWidth = 480;
inline constexpr float kCharWidth = 105;

// Failure numbers of the tree beyond the platform's (descriptions "Index out of bounds",
// "Control has been deleted"; 35601 is platform::err::kElementNotFound "Element not found").
namespace err {
inline constexpr int32_t kIndexOutOfBounds = 35600;
inline constexpr int32_t kControlDeleted = 35605;
}  // namespace err

enum class Relationship { First = 0, Last = 1, Next = 2, Previous = 3, Child = 4 };

// Keys that produce no character; the tree handles them itself.
enum class Key { Up, Down, Left, Right, Home, End, PageUp, PageDown, Add, Subtract, Multiply };

class TreeStore;
class TreeView;

// A handle to a tree node, cheap to copy, like an object reference. A default-constructed Node is
// none (Nothing). Every member but isNothing, operator== and the conversions fails with 91 on a
// none node and with 35605 "Control has been deleted" on a node that was removed from its tree,
// or whose tree was cleared or destroyed.
class Node {
 public:
  Node() = default;
  bool isNothing() const { return store_ == nullptr; }
  bool operator==(const Node& other) const;

  std::u16string text() const;
  // Moves the node to its text position under a sorted parent.
  void setText(std::u16string_view text);

  // Relatives; none where there is no such node. A top-level node has no parent.
  Node parent() const;
  Node child() const;  // first child
  Node lastChild() const;
  Node next() const;  // next sibling
  Node previous() const;
  Node firstSibling() const;
  Node lastSibling() const;
  int32_t children() const;  // number of direct children

  // 1-based position in the tree's collection (the order of adding), in logarithmic time.
  int32_t index() const;
  // Texts from the top-level node down to this one, joined by the tree's PathSeparator.
  std::u16string fullPath() const;
  int32_t depth() const;  // 0 for a top-level node

  // Picture keys, read back as the image list spells them; "" is not set. A key that the image
  // list does not hold is failure 35601 "Element not found" and changes nothing.
  std::u16string image() const;
  // The same key without a copy, valid while the image list lives.
  std::u16string_view imageKey() const;
  void setImage(const std::u16string& key);
  std::u16string selectedImage() const;
  void setSelectedImage(const std::u16string& key);
  std::u16string expandedImage() const;
  void setExpandedImage(const std::u16string& key);
  // The key shown: the selected image while highlighted, the expanded image while expanded (each
  // if set), otherwise the image.
  std::u16string shownImage() const;

  // Keeps this node's children in text order (ignoring case; equal texts in the order of adding).
  bool sorted() const;
  void setSorted(bool sorted);

  std::shared_ptr<platform::Object> tag() const;
  const platform::Object* tagObject() const;  // the tag without a reference of its own
  void setTag(std::shared_ptr<platform::Object> tag);

  // Collapsing a node whose descendant is highlighted highlights the node itself.
  bool expanded() const;
  void setExpanded(bool expanded);
  // Expands every ancestor and scrolls the tree so that the node's row is shown.
  void ensureVisible();
  bool visible() const;  // all ancestors expanded

  // The node as an object reference for a Variant or dictionary, and back. fromObject of an empty
  // reference is none; of an object that is not a node, failure 13 "Type mismatch".
  std::shared_ptr<platform::Object> toObject() const;
  static Node fromObject(const std::shared_ptr<platform::Object>& object);

 private:
  friend class TreeStore;
  friend class TreeView;
  Node(std::shared_ptr<TreeStore> store, uint32_t slot, uint32_t epoch)
      : store_(std::move(store)), slot_(slot), epoch_(epoch) {}
  TreeStore& live() const;  // the store, after the checks above

  std::shared_ptr<TreeStore> store_;
  uint32_t slot_ = 0;
  uint32_t epoch_ = 0;
};

// The control's handlers of the tree's events; coordinates are twips relative to the tree.
class TreeEvents {
 public:
  virtual ~TreeEvents() = default;
  virtual void mouseDown(int16_t button, int16_t shift, float x, float y) = 0;
  virtual void click() = 0;
  // keyAscii is written back; 0 consumes the key.
  virtual void keyPress(int16_t& keyAscii) = 0;
};

// One shown row, for drawing.
struct Row {
  Node node;
  int32_t depth = 0;  // 0 for the top level
  bool hasChildren = false;
  bool expanded = false;
  bool hasPrevious = false;  // a sibling above: the line comes in from above
  bool hasNext = false;      // a sibling below: the line goes on down
  bool selected = false;
  std::u16string picture;  // the key shown (Node::shownImage)
  std::u16string text;
  float pictureLeft = 0;  // twips from the tree's left edge
  float labelLeft = 0;
  float labelWidth = 0;
};

// Mouse buttons and the shift state as the events carry them.
inline constexpr int16_t kLeftButton = 1;
inline constexpr int16_t kRightButton = 2;

class TreeView : public Window {
 public:
  // Picture keys are checked against images (not owned; may be nullptr: then every key fails).
  explicit TreeView(const ImageList* images);
  ~TreeView();
  TreeView(const TreeView&) = delete;
  TreeView& operator=(const TreeView&) = delete;

  const ImageList* images() const;

  /// \name The Nodes collection
  int32_t count() const;
  // Adds a node. With a relative: Child = its last child, First / Last = first / last of its
  // siblings, Next / Previous = right after / before it. Without (none): a top-level node, first
  // for First, else last. Under a sorted parent (or a sorted tree, for the top level) the node goes
  // to its text position instead. A relative that was removed is 35605, one of another tree 35601,
  // a bad key 35601; then nothing is added.
  Node add(const Node& relative, Relationship relationship, std::u16string_view text,
           const std::u16string& image, const std::u16string& selectedImage = u"");
  // Removes the node at the 1-based index with its subtree; later indexes move down.
  // An index outside 1..count() is failure 35600 "Index out of bounds".
  void remove(int32_t index);
  Node item(int32_t index) const;  // 1-based; 35600 outside 1..count()
  // Removes everything at once; every handle becomes deleted (35605).
  void clear();

  // Iterates every node once, in index order. Nodes removed meanwhile are skipped; nodes added
  // meanwhile are reached.
  class Iterator {
   public:
    Node operator*() const;
    Iterator& operator++();
    bool operator==(const Iterator& other) const;

   private:
    friend class TreeView;
    Iterator(TreeStore* store, uint32_t slot);
    uint32_t current() const;  // the slot, or UINT32_MAX at the end

    TreeStore* store_;
    uint32_t slot_;
    uint32_t epoch_;
  };
  Iterator begin() const;
  Iterator end() const;
  // Calls visit(node, text) for every node in tree order: each node before its children, siblings
  // in their order (the rows with every folder open). One pass over the storage, and the text is
  // no copy (valid during the call), so a search of the whole tree reads it cheaply. A visit that
  // removes its node or clears the tree ends the walk.
  void forEachInTreeOrder(
      const std::function<void(const Node& node, std::u16string_view text)>& visit) const;

  /// \name Options
  // Asks the host to redraw; counted so that hosts and tests can see the request.
  void refresh() { ++refreshCount_; }
  int64_t refreshCount() const { return refreshCount_; }
  bool sorted() const;  // the top level in text order
  void setSorted(bool sorted);
  int32_t labelEdit() const { return labelEdit_; }
  void setLabelEdit(int32_t value);  // 0 automatic, 1 manual; else 380
  int32_t lineStyle() const;
  void setLineStyle(int32_t value);  // 0 tree lines, 1 root lines; else 380
  std::u16string pathSeparator() const;
  void setPathSeparator(std::u16string separator);  // default "\"

  /// \name Selection and geometry
  Node selectedItem() const;
  // Highlights the node, expanding its ancestors and scrolling it into view; none clears the
  // highlight; a node of another tree is 35601.
  void setSelectedItem(const Node& node);
  // The node whose picture or label lies under the point (twips relative to the tree) among the
  // shown rows, else none (indentation, lines, buttons, empty space, outside the tree).
  Node hitTest(float x, float y) const;

  /// \name Scrolling and drawing
  int32_t shownRowCount() const;    // rows of all nodes whose ancestors are expanded
  int32_t topRow() const;           // first row in view, 0-based
  void setTopRow(int32_t row);      // clamped so that the last page stays full
  int32_t visibleRowCount() const;  // whole rows that fit in the height (at least 1)
  // Shown rows first .. first + count - 1 (fewer at the end), in time log n + count.
  std::vector<Row> rows(int32_t first, int32_t count) const;
  // The row of a shown node, else -1.
  int32_t rowOf(const Node& node) const;
  // Scrolls the least so that the row is in view.
  void scrollToRow(int32_t row);

  /// \name User input, as a host delivers it (ignored while disabled or hidden)
  void setEvents(TreeEvents* handler) { events_ = handler; }
  // Raises MouseDown; then a left press highlights the node under the picture or label, or
  // expands or collapses the node whose expand button is under it.
  void mouseDown(int16_t button, int16_t shift, float x, float y);
  // Raises Click when the left button, pressed over the tree, is released over it.
  void mouseUp(int16_t button, int16_t shift, float x, float y);
  // Raises KeyPress; a key left non-zero highlights the next shown node whose text begins with it.
  void keyPress(char16_t character);
  // Up / Down / Home / End / PageUp / PageDown move the highlight; Left collapses or goes to the
  // parent; Right expands or goes to the first child; Add / Subtract expand / collapse;
  // Multiply expands the whole branch. The highlighted row is scrolled into view.
  void keyDown(Key key);

 private:
  void select(uint32_t slot);
  uint32_t slotOf(const Node& node) const;  // checks the node is a live node of this tree
  uint32_t rowAt(float y) const;            // the node of the row at y, kNone when there is none
  void expandBranch(uint32_t slot);

  std::shared_ptr<TreeStore> store_;
  TreeEvents* events_ = nullptr;
  int32_t labelEdit_ = 0;
  int32_t topRow_ = 0;
  int64_t refreshCount_ = 0;
  bool leftPressed_ = false;
};

}  // namespace widgets
