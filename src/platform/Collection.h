// The keyed collection: text keys compared without regard to case, entries in the order of adding.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ComError.h"
#include "platform/TextCompare.h"

namespace platform {

template <class V>
class Collection {
 public:
  struct Entry {
    std::u16string key;  // as it was added
    V value;
  };

  size_t count() const { return entries_.size(); }

  // Adds an entry; a key already present in any letter case is failure 457.
  void add(const std::u16string& key, V value) {
    auto [it, added] = index_.try_emplace(TextFold(key), entries_.size());
    if (!added) Raise(err::kKeyAlreadyExists);
    entries_.push_back(Entry{key, std::move(value)});
  }

  // The value under key; a missing key is failure 5.
  const V& item(const std::u16string& key) const {
    const V* v = find(key);
    if (v == nullptr) Raise(err::kInvalidCall);
    return *v;
  }

  // The value under key, or null.
  const V* find(const std::u16string& key) const {
    auto it = index_.find(TextFold(key));
    return it == index_.end() ? nullptr : &entries_[it->second].value;
  }
  V* find(const std::u16string& key) {
    return const_cast<V*>(static_cast<const Collection*>(this)->find(key));
  }

  // The entries in the order of adding.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::u16string, size_t> index_;  // folded key -> position in entries_
};

}  // namespace platform
