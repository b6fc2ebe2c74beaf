// Find: the nodes whose text or item ID holds a pattern, without regard to case, and the moves
// between them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "widgets/TreeView.h"

namespace host {

class Finder {
 public:
  // Searches every node of the tree (also those in closed folders), in the order of the rows; an
  // empty pattern matches nothing. The current match becomes the first one at or after the
  // highlighted node, so that typing more keeps the place. The first search reads the texts and
  // IDs of the whole tree, in tree order, into blocks that later searches scan.
  void search(const widgets::TreeView& tvw, std::u16string pattern);
  // Forgets the pattern and the matches.
  void clear();
  // Forgets the tree too: call it when Browse replaces the tree.
  void forget();

  const std::u16string& pattern() const { return pattern_; }
  const std::vector<widgets::Node>& matches() const { return matches_; }
  // The current match from 0, or -1 when there is none.
  int32_t current() const { return current_; }

  // Moves to the next / previous match (wrapping around) and highlights it in the tree, opening
  // the folders above it. False when there is no match.
  bool next(widgets::TreeView& tvw);
  bool previous(widgets::TreeView& tvw);
  // Highlights the current match (see next).
  bool show(widgets::TreeView& tvw) const;

  // Ticks (select) or clears every match with its branch, as the user's toggles of them one by
  // one would, in one operation of the control (one Change); keepGoing as for SelectNodes.
  // Returns the matches whose state changed.
  int32_t selectAll(OPCItemBrowser& control, bool select,
                    const std::function<bool(size_t)>& keepGoing = {}) const;

 private:
  // Each node with its text, followed by its item ID (empty for a folder), in one of blocks_.
  // Texts of ASCII alone are kept in lower case: an ASCII pattern is then found by a plain
  // search, and any other pattern matches them as it matches the original (they fold alike).
  struct Entry {
    widgets::Node node;
    const char16_t* text = nullptr;
    size_t textLength = 0, idLength = 0;
    bool lowered = false;
  };
  void read(const widgets::TreeView& tvw);
  // Copies the text and the ID one after the other into the last block, or a new one when they
  // do not fit, and returns the entry without its node.
  Entry keep(std::u16string_view text, std::u16string_view id);
  bool holdsPattern(const Entry& e, std::u16string_view text, const std::u16string& lowered) const;

  // Filled once and never moved, so the read copies each text once and grows nothing.
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  char16_t* free_ = nullptr;  // the unused end of the last block
  size_t freeLength_ = 0;
  std::vector<Entry> entries_;
  std::u16string pattern_;
  std::vector<widgets::Node> matches_;
  int32_t current_ = -1;
};

}  // namespace host
