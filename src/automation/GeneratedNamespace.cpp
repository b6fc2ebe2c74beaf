// This file implements namespaces whose names and items are computed from their position.
//
// Branches are numbered as in a heap: the root is 0 and child k (0-based) of branch n is
// n * fanout + 1 + k, so a branch's level, parent and name follow from its number. Leaves are
// numbered through the branches of the deepest level in order, `items` per branch.
#include "automation/GeneratedNamespace.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "automation/OPCServer.h"
#include "platform/AsciiCase.h"
#include "platform/ComError.h"

namespace automation {
namespace {

using platform::Variant;

// Leaf k of a branch takes entry k % 13, so leaves 0 and 13 share a type. SampleValue must be able
// to make a value for each entry.
constexpr std::array<int32_t, 13> kTypes{2, 3, 4, 5, 8, 11, 7, 16, 17, 18, 19, 6, 8192 + 5};
constexpr std::u16string_view kSystemPrefix = u"_System.";

// Digits come out lowest first and are then copied in reverse. The loop runs at least once so that
// 0 gives "0", and 20 digits hold the largest uint64_t.
void AppendNumber(std::u16string& s, uint64_t n) {
  char16_t digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) s.push_back(digits[--count]);
}

std::u16string Numbered(std::u16string_view stem, uint64_t n) {
  std::u16string s(stem);
  AppendNumber(s, n);
  return s;
}

// The number of a name "<stem><n>" written without leading zeros, 1 <= n <= max.
std::optional<uint64_t> NumberOf(std::u16string_view name, std::u16string_view stem, uint64_t max) {
  // Refusing a leading zero leaves one spelling per number, so "Folder01" is not taken for
  // "Folder1". At most 19 digits are read, which cannot overflow 64 bits.
  if (!name.starts_with(stem) || name.size() == stem.size() || name[stem.size()] == u'0' ||
      name.size() - stem.size() > 19)
    return std::nullopt;
  uint64_t n = 0;
  for (char16_t c : name.substr(stem.size())) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + (c - u'0');
  }
  // With a max of 0 nothing matches, which is how callers get no result for a kind of name that
  // does not occur.
  if (n < 1 || n > max) return std::nullopt;
  return n;
}

Variant SampleValue(int32_t type, uint64_t k) {
  // Kept below 100 so that the value fits even the one-byte integer types.
  auto small = static_cast<int64_t>(k % 100);
  switch (type) {
    case 4:
      return Variant::Float(static_cast<float>(small) / 4);
    case 5:
      return Variant::Double(static_cast<double>(small) / 8);
    case 6:
      return Variant::Currency(small * 10000);
    case 7:
      return Variant::Date(45000.0 + static_cast<double>(small));
    case 8:
      return Variant(Numbered(u"Value", k));
    case 11:
      return Variant::Bool(k % 2 == 0);
    case 8192 + 5:
      return Variant(platform::SafeArray::Vector(
          {Variant::Double(1), Variant::Double(2), Variant::Double(3)}));
    default:
      return Variant::OfType(static_cast<platform::VarType>(type), small);
  }
}

class Generated : public Namespace {
 public:
  // A depth or fanout of 0 leaves the root as the only branch, so both are set to 0 together. The
  // system count is worked out in 64 bits and rounds down: 25 percent of 10 items is 2.
  explicit Generated(const GeneratedParams& p)
      : flat_(p.flat),
        fanout_(p.flat || p.depth == 0 ? 0 : p.fanout),
        depth_(fanout_ == 0 ? 0 : p.depth),
        items_(p.items),
        system_(uint64_t{p.items} * p.systemPercent / 100) {
    uint64_t levelSize = 1;
    // Each round moves deepestStart_ past the level before. With fanout 3 and depth 2, levelSize
    // becomes 3 and then 9 while deepestStart_ becomes 1 and then 4, so the deepest branches are 4
    // to 12.
    for (uint32_t level = 1; level <= depth_ && fanout_ > 1; ++level) {
      levelSize *= fanout_;
      deepestStart_ += levelSize / fanout_;
      // Checked in each round, so that levelSize is still small when it is next multiplied and
      // cannot overflow.
      if (deepestStart_ + levelSize > kMaxGenerated) tooLarge();
    }
    // With fanout 1 the branches form a chain in which a branch's number is its level. The loop
    // above is skipped, as it would take one round per level.
    if (fanout_ == 1) deepestStart_ = depth_;
    leafBranches_ = levelSize;
    // leafBranches_ is already bounded here, so its product with a 32-bit item count fits 64 bits.
    // Refusing more than 100 percent keeps system_ from exceeding items_, which the subtraction in
    // leafIndex relies on.
    if (deepestStart_ + leafBranches_ > kMaxGenerated + 1 ||
        leafBranches_ * items_ > kMaxGenerated || p.systemPercent > 100)
      tooLarge();
  }

  int32_t organization() const override { return flat_ ? OPCFlat : OPCHierarchical; }
  const ServerBehaviour& behaviour() const override { return behaviour_; }

  uint64_t branchCount(Handle branch) const override {
    return level(branch) < depth_ ? fanout_ : 0;
  }
  Handle branchAt(Handle branch, uint64_t i) const override { return branch * fanout_ + 1 + i; }
  Branch branch(Handle branch) const override {
    Branch b;
    // The position among its siblings, from 1. With fanout 3, the children of branch 1 are 4, 5
    // and 6, and branch 6 is (6 - 1) % 3 + 1 = 3, "Folder3".
    if (branch != kRoot) b.name = Numbered(u"Folder", (branch - 1) % fanout_ + 1);
    return b;
  }
  std::optional<Handle> findBranch(Handle parent, std::u16string_view name) const override {
    auto k = NumberOf(name, u"Folder", fanout_);
    // The numbering itself has no end, so without the level check a deepest branch would seem to
    // have children.
    if (!k || level(parent) >= depth_) return std::nullopt;
    return branchAt(parent, *k - 1);
  }

  uint64_t leafCount(Handle branch) const override { return isDeepest(branch) ? items_ : 0; }
  Handle leafAt(Handle branch, uint64_t i) const override {
    // With deepestStart_ 4 and 5 items per branch, leaf 2 of branch 6 is (6 - 4) * 5 + 2 = 12.
    // Going back, 12 / 5 gives the branch offset 2 and 12 % 5 the leaf 2.
    return (branch - deepestStart_) * items_ + i;
  }
  uint64_t allLeafCount() const override { return leafBranches_ * items_; }
  Handle allLeafAt(uint64_t i) const override { return i; }
  Variant listedName(Handle leaf) const override { return Variant(leafName(leaf % items_)); }

  Item item(Handle leaf) const override {
    Item it = attributes(leaf);
    it.name = leafName(leaf % items_);
    it.itemID = itemID(leaf);
    return it;
  }
  Item attributes(Handle leaf) const override {
    uint64_t k = leaf % items_;
    Item it;
    // Type, rights and value depend only on the position within the branch, so leaves at the same
    // position in different branches have equal attributes.
    it.dataType = kTypes[k % kTypes.size()];
    it.accessRights = static_cast<int32_t>(k % 3) + 1;
    it.value = SampleValue(it.dataType, k);
    return it;
  }

  std::u16string itemID(Handle leaf) const override {
    const uint64_t k = leaf % items_;
    const std::u16string name = leafName(k);
    std::u16string id;
    // Eight characters are "Folder", one digit and a dot. Longer numbers only make the text grow
    // further.
    id.reserve(kSystemPrefix.size() + 8 * depth_ + name.size());
    if (k < system_) id += kSystemPrefix;
    appendPath(id, deepestStart_ + leaf / items_);
    id += name;
    return id;
  }
  // Generated items have neither faults nor access paths.
  Faults itemFaults(Handle) const override { return {}; }
  std::vector<std::u16string> accessPaths(Handle) const override { return {}; }

  std::optional<Handle> findLeaf(Handle branch, std::u16string_view name) const override {
    auto k = leafIndex(name);
    if (!k || !isDeepest(branch)) return std::nullopt;
    return leafAt(branch, *k);
  }
  std::optional<Handle> findLeafAnywhere(std::u16string_view name) const override {
    // Every deepest branch holds the same leaf names, so the first match in the flat list lies in
    // the first of these branches.
    return findLeaf(deepestStart_, name);
  }

  std::optional<Handle> findItem(std::u16string_view id) const override {
    bool system = id.starts_with(kSystemPrefix);
    if (system) id.remove_prefix(kSystemPrefix.size());
    // Level by level from the root, so that no level is worked out from a branch's number.
    Handle b = kRoot;
    // With fanout 3 and depth 2, "Folder1.Folder3.Item3" goes from branch 0 to 1 and then to 1 * 3
    // + 1 + 2 = 6, leaving "Item3" for the leaf. An ID with too few levels runs out of dots and is
    // not found.
    for (uint32_t level = 0; level < depth_; ++level) {
      size_t dot = id.find(u'.');
      if (dot == std::u16string_view::npos) return std::nullopt;
      auto k = NumberOf(id.substr(0, dot), u"Folder", fanout_);
      if (!k) return std::nullopt;
      b = branchAt(b, *k - 1);
      id.remove_prefix(dot + 1);
    }
    auto k = leafIndex(id);
    // The prefix must agree with the kind of leaf: "Sys1" without "_System." and "Item1" with it
    // are both unknown, so each leaf has exactly one ID.
    if (!k || (*k < system_) != system) return std::nullopt;
    return leafAt(b, *k);
  }

 private:
  [[noreturn]] static void tooLarge() {
    throw platform::ComError::FromHResult(
        platform::hr::kInvalidArg,
        u"A generated namespace has at most 10000000 branches and 10000000 items");
  }

  uint64_t level(Handle branch) const {
    // Needed for fanout 0, where the size below would drop to 0 and the loop could not advance.
    // For fanout 1 it saves a step per level.
    if (fanout_ <= 1) return branch;
    uint64_t level = 0, start = 0, size = 1;
    while (branch >= start + size) {
      start += size;
      size *= fanout_;
      ++level;
    }
    return level;
  }
  bool isDeepest(Handle branch) const {
    return branch >= deepestStart_ && branch < deepestStart_ + leafBranches_;
  }

  std::u16string leafName(uint64_t k) const {
    // With 10 items of which 2 are system items, leaves 0 and 1 are "Sys1" and "Sys2", and leaf 2
    // is "Item1". leafIndex reverses this and must change with it.
    return k < system_ ? Numbered(u"Sys", k + 1) : Numbered(u"Item", k - system_ + 1);
  }
  std::optional<uint64_t> leafIndex(std::u16string_view name) const {
    if (auto n = NumberOf(name, u"Sys", system_)) return *n - 1;
    if (auto n = NumberOf(name, u"Item", items_ - system_)) return system_ + *n - 1;
    return std::nullopt;
  }

  // Appends the branch names from the root down to the branch, each followed by '.'. The names
  // are written from the bottom up into their places, so the path costs no further texts.
  void appendPath(std::u16string& out, Handle branch) const {
    constexpr std::u16string_view kStem = u"Folder";
    auto digits = [](uint64_t n) {
      size_t count = 1;
      while (n >= 10) {
        n /= 10;
        ++count;
      }
      return count;
    };
    size_t end = out.size();
    // A first pass measures the path so that the text is resized once. For the root neither loop
    // runs and nothing is appended.
    for (Handle b = branch; b != kRoot; b = (b - 1) / fanout_)
      end += kStem.size() + digits((b - 1) % fanout_ + 1) + 1;
    out.resize(end);
    for (Handle b = branch; b != kRoot; b = (b - 1) / fanout_) {
      // Written backwards from the end: with fanout 3, branch 6 puts down "Folder3." and its
      // parent 1 then puts "Folder1." before it. Both passes must count the same characters, or
      // the names would miss their places.
      out[--end] = u'.';
      for (uint64_t n = (b - 1) % fanout_ + 1; n != 0; n /= 10)
        out[--end] = static_cast<char16_t>(u'0' + n % 10);
      end -= kStem.size();
      std::copy(kStem.begin(), kStem.end(), out.begin() + static_cast<ptrdiff_t>(end));
    }
  }

  bool flat_;
  uint64_t fanout_, depth_, items_, system_;
  uint64_t deepestStart_ = 0;  // number of the first branch of the deepest level
  uint64_t leafBranches_ = 1;  // branches of the deepest level
  ServerBehaviour behaviour_;
};

std::optional<uint32_t> ParseNumber(std::u16string_view s) {
  std::string ascii;
  for (char16_t c : s) {
    // Checked before the narrowing below, which could otherwise turn another character into a
    // digit.
    if (c < u'0' || c > u'9') return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  uint32_t n = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), n);
  // An empty part, as in "Sim.Gen.2..5", and a number beyond 32 bits both give nullopt. Leading
  // zeros are accepted here, unlike in NumberOf.
  if (ascii.empty() || ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
  return n;
}

}  // namespace

std::shared_ptr<const Namespace> GeneratedNamespace(const GeneratedParams& params) {
  return std::make_shared<Generated>(params);
}

std::optional<GeneratedParams> ParseGeneratedProgID(std::u16string_view progID) {
  bool flat = platform::AsciiStartsWithIgnoringCase(progID, u"Sim.GenFlat.");
  if (!flat && !platform::AsciiStartsWithIgnoringCase(progID, u"Sim.Gen.")) return std::nullopt;
  // The lengths of the two prefixes, final dot included.
  progID.remove_prefix(flat ? 12 : 8);
  std::vector<uint32_t> numbers;
  while (true) {
    size_t dot = progID.find(u'.');
    // After the last dot, find gives npos and substr takes the whole rest, so a trailing dot
    // leaves an empty part and fails.
    auto n = ParseNumber(progID.substr(0, dot));
    if (!n) return std::nullopt;
    numbers.push_back(*n);
    if (dot == std::u16string_view::npos) break;
    progID.remove_prefix(dot + 1);
  }
  // The item count is the last required number and the percentage may follow. "Sim.Gen.2.3.100.25"
  // gives depth 2, fanout 3, 100 items and 25 percent. Limits are checked when the namespace is
  // built.
  size_t required = flat ? 1 : 3;
  if (numbers.size() != required && numbers.size() != required + 1) return std::nullopt;
  GeneratedParams p;
  p.flat = flat;
  if (!flat) {
    p.depth = numbers[0];
    p.fanout = numbers[1];
  }
  p.items = numbers[required - 1];
  if (numbers.size() > required) p.systemPercent = numbers[required];
  return p;
}

}  // namespace automation
