// The host's property bag: settings under text keys, read with a default and written with one.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ComError.h"
#include "platform/Variant.h"

namespace platform {

class PropertyBag {
 public:
  virtual ~PropertyBag() = default;
  // The value stored under key (keys compare exactly), or defaultValue when there is none.
  virtual Variant read(const std::u16string& key, const Variant& defaultValue) = 0;
  // Stores value under key. This system's bags keep every value, also one equal to its default.
  virtual void write(const std::u16string& key, const Variant& value,
                     const Variant& defaultValue) = 0;
  // The failure to raise when the value read under key does not fit its property (e, such as
  // 6 Overflow): e itself, or for a bag from a file a failure naming the file and the line.
  virtual ComError valueFailure(const std::u16string& key, const ComError& e) const { return e; }
};

// A bag in memory; keys in the order of their first writing.
class MemoryPropertyBag : public PropertyBag {
 public:
  Variant read(const std::u16string& key, const Variant& defaultValue) override;
  void write(const std::u16string& key, const Variant& value, const Variant& defaultValue) override;

  bool has(const std::u16string& key) const { return find(key) != nullptr; }
  // The value stored under key, or null.
  const Variant* find(const std::u16string& key) const;
  const std::vector<std::u16string>& keys() const { return keys_; }

 private:
  std::vector<std::u16string> keys_;
  std::vector<Variant> values_;
  std::unordered_map<std::u16string, size_t> index_;
};

// A bag kept in a UTF-8 text file of lines "key = literal" (platform/VariantLiteral.h). Blank
// lines and lines whose first non-blank character is "#" are comments. A key is a non-empty run
// of characters other than blanks, control characters and "="; it does not begin with "#".
class FilePropertyBag : public MemoryPropertyBag {
 public:
  explicit FilePropertyBag(std::filesystem::path path) : path_(std::move(path)) {}

  // Reads the file's properties into the bag. A missing file is failure 53, an unreadable one
  // 75; a malformed one is failure 321 whose description names the file, the line and the fault.
  void load();
  // Writes every property of the bag to the file, replacing it as a whole (failure 75 when the
  // file cannot be written).
  void save() const;
  // Raises failure 5 when the key cannot stand in the file (a control character, a blank, "=",
  // a first "#", or a first U+FEFF, which a reader would take for a byte-order mark).
  void write(const std::u16string& key, const Variant& value, const Variant& defaultValue) override;
  // For a key read from the file: failure 321 "<file>, line <n>: <key>: <e's description>".
  ComError valueFailure(const std::u16string& key, const ComError& e) const override;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::unordered_map<std::u16string, int> lines_;  // the line of each key read from the file
};

}  // namespace platform
