// The keyed dictionary: Variant keys compared exactly, entries in the order of adding.
//
// Texts compare case-sensitively and a text never equals a number; numbers of any type compare
// by value. Add, lookup and remove take constant average time.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ComError.h"
#include "platform/Variant.h"

namespace platform {

// Hash and equality of dictionary keys. An array cannot be a key (failure 5).
struct VariantKeyHash {
  size_t operator()(const Variant& key) const;
};
struct VariantKeyEqual {
  bool operator()(const Variant& a, const Variant& b) const;
};
// Raises failure 5 when the value cannot serve as a key.
void CheckKey(const Variant& key);

template <class V>
class Dictionary {
 public:
  struct Entry {
    Variant key;
    V value;
  };

  size_t count() const { return index_.size(); }
  bool exists(const Variant& key) const { return find(key) != nullptr; }

  // Adds an entry; a key that is present already is failure 457.
  void add(const Variant& key, V value) {
    CheckKey(key);
    if (index_.count(key)) Raise(err::kKeyAlreadyExists);
    index_.emplace(key, entries_.size());
    entries_.push_back(Entry{key, std::move(value)});
  }

  // Adds the entry unless the key is present; returns whether it was added.
  bool addIfAbsent(const Variant& key, V value) {
    CheckKey(key);
    auto [it, added] = index_.try_emplace(key, entries_.size());
    if (added) entries_.push_back(Entry{key, std::move(value)});
    return added;
  }

  const V* find(const Variant& key) const {
    CheckKey(key);
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second]->value;
  }
  V* find(const Variant& key) {
    return const_cast<V*>(static_cast<const Dictionary*>(this)->find(key));
  }

  bool remove(const Variant& key) {
    CheckKey(key);
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    entries_[it->second].reset();
    index_.erase(it);
    if (entries_.size() > 32 && index_.size() < entries_.size() / 2) compact();
    return true;
  }

  void clear() {
    entries_.clear();
    index_.clear();
  }

  // Calls f(key, value) for every entry, in the order of adding.
  template <class F>
  void forEach(F&& f) const {
    for (const std::optional<Entry>& e : entries_) {
      if (e) f(e->key, e->value);
    }
  }

 private:
  void compact() {
    std::vector<std::optional<Entry>> live;
    live.reserve(index_.size());
    for (std::optional<Entry>& e : entries_) {
      if (e) {
        index_[e->key] = live.size();
        live.push_back(std::move(e));
      }
    }
    entries_ = std::move(live);
  }

  std::vector<std::optional<Entry>> entries_;
  std::unordered_map<Variant, size_t, VariantKeyHash, VariantKeyEqual> index_;
};

}  // namespace platform
