// This file implements Variant and SafeArray.
#include "platform/Variant.h"

#include <algorithm>
#include <bit>
#include <new>

#include "platform/ComError.h"
#include "platform/Convert.h"

namespace platform {

// Holds a tagged value of one of many types, reference-counted texts, and arrays that are copied
// when written. A Variant pairs a type tag with a stored alternative; the factories keep the two
// in step, and the typed accessors check the tag before they read. A SafeArray points to a counted
// ArrayData: reads go straight through the pointer, while set and redimPreserve first obtain an
// unshared one from mutableData. Indexes become storage positions through offset, and a value
// given to set passes through Stored. Misuse is raised as a numbered failure, not returned.
struct ArrayData {
  // Variant means that elements keep whatever type they come with; with another type, Stored
  // converts on the way in.
  VarType elementType = VarType::Variant;
  std::vector<Bound> bounds;
  // As many as the product of the counts in bounds. The first dimension varies fastest: counts 2
  // and 3 from 0 are laid out as (0,0), (1,0), (0,1), (1,1), (0,2), (1,2).
  std::vector<Variant> elements;
};

// ---- SafeArray ----

SafeArray::SafeArray() : SafeArray(VarType::Variant, {Bound{0, 0}}) {}

namespace {

// The number of elements of the bounds; failure 9 for a negative count, 7 when too many.
size_t ElementCount(const std::vector<Bound>& bounds) {
  size_t total = 1;
  for (const Bound& b : bounds) {
    // The highest index must fit in int32_t, so the sum is made in 64 bits: lower 1 with count
    // 2147483647 passes, lower 2 with the same count fails.
    if (b.count < 0 || int64_t{b.lower} + b.count - 1 > INT32_MAX) {
      Raise(err::kSubscriptOutOfRange);
    }
    // Dividing the limit instead of multiplying the total keeps the test itself from overflowing.
    // A zero count is let through first, since it would divide by zero; it makes the total 0.
    if (b.count != 0 && total > kMaxArrayElements / static_cast<size_t>(b.count)) {
      Raise(err::kOutOfMemory);
    }
    total *= static_cast<size_t>(b.count);
  }
  return total;
}

// Runs an allocation; running out of memory is failure 7 rather than a foreign exception.
template <class F>
void Allocate(F&& allocate) {
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    Raise(err::kOutOfMemory);
  }
}

// A value as an array of the element type holds it: converted, unless it has that type already.
Variant Stored(VarType elementType, Variant value) {
  if (elementType == VarType::Variant || value.type() == elementType) return value;
  return ConvertTo(elementType, value);
}

// The initial value of new elements: what Empty converts to in the element type, or Empty itself
// in an array of Variant.
Variant BlankOf(VarType elementType) {
  return elementType == VarType::Variant ? Variant() : ConvertTo(elementType, Variant());
}

}  // namespace

SafeArray::SafeArray(VarType elementType, std::vector<Bound> bounds)
    : data_(std::make_shared<ArrayData>()) {
  // Without a dimension the product in ElementCount would be 1, so an empty list becomes one
  // dimension of no elements. That also guarantees redimPreserve a last dimension.
  if (bounds.empty()) bounds.push_back(Bound{0, 0});
  size_t total = ElementCount(bounds);
  data_->elementType = elementType;
  data_->bounds = std::move(bounds);
  Allocate([&] { data_->elements.assign(total, BlankOf(elementType)); });
}

// Adopts elements that are already in storage order, first dimension fastest. Their number must
// match the bounds exactly, or failure 9 is raised before anything is converted.
SafeArray SafeArray::FromElements(VarType elementType, std::vector<Bound> bounds,
                                  std::vector<Variant> elements) {
  if (bounds.empty()) bounds.push_back(Bound{0, 0});
  if (ElementCount(bounds) != elements.size()) Raise(err::kSubscriptOutOfRange);
  for (Variant& e : elements) e = Stored(elementType, std::move(e));
  return SafeArray(
      std::make_shared<ArrayData>(ArrayData{elementType, std::move(bounds), std::move(elements)}));
}

// One dimension of mixed values, taken over without conversion because the element type is
// Variant. The number of values must fit in int32_t.
SafeArray SafeArray::Vector(std::vector<Variant> values, int32_t lower) {
  std::vector<Bound> bounds{Bound{lower, static_cast<int32_t>(values.size())}};
  return SafeArray(std::make_shared<ArrayData>(
      ArrayData{VarType::Variant, std::move(bounds), std::move(values)}));
}

SafeArray::SafeArray(std::shared_ptr<ArrayData> data) : data_(std::move(data)) {}

VarType SafeArray::elementType() const { return data_->elementType; }
int SafeArray::dims() const { return static_cast<int>(data_->bounds.size()); }
const std::vector<Bound>& SafeArray::bounds() const { return data_->bounds; }
size_t SafeArray::size() const { return data_->elements.size(); }
std::span<const Variant> SafeArray::elements() const { return data_->elements; }

int32_t SafeArray::lbound(int dim) const {
  if (dim < 1 || dim > dims()) Raise(err::kSubscriptOutOfRange);
  return data_->bounds[dim - 1].lower;
}

int32_t SafeArray::ubound(int dim) const {
  if (dim < 1 || dim > dims()) Raise(err::kSubscriptOutOfRange);
  return data_->bounds[dim - 1].upper();
}

// Adds up each index's distance from its lower bound times the stride, the product of the counts
// before it. With counts 2 and 3 from 0, index (1,2) gives 1*1 + 2*2 = 5. A wrong number of
// indexes is the same failure as one out of range.
size_t SafeArray::offset(std::span<const int32_t> index) const {
  const std::vector<Bound>& bounds = data_->bounds;
  if (index.size() != bounds.size()) Raise(err::kSubscriptOutOfRange);
  size_t offset = 0;
  size_t stride = 1;
  for (size_t d = 0; d < bounds.size(); ++d) {
    // Subtracted in 64 bits, as an int32_t difference could overflow when the lower bound is far
    // below zero.
    int64_t rel = static_cast<int64_t>(index[d]) - bounds[d].lower;
    if (rel < 0 || rel >= bounds[d].count) Raise(err::kSubscriptOutOfRange);
    offset += static_cast<size_t>(rel) * stride;
    stride *= static_cast<size_t>(bounds[d].count);
  }
  return offset;
}

// Gives this array data of its own before a write, so that other holders of the old data don't see
// the change. References taken earlier from at or bounds may still point into the old data.
ArrayData& SafeArray::mutableData() {
  if (data_.use_count() > 1) Allocate([&] { data_ = std::make_shared<ArrayData>(*data_); });
  return *data_;
}

const Variant& SafeArray::at(std::span<const int32_t> index) const {
  return data_->elements[offset(index)];
}
const Variant& SafeArray::at(int32_t i) const { return at(std::span<const int32_t>(&i, 1)); }
const Variant& SafeArray::at(int32_t i, int32_t j) const {
  const int32_t index[] = {i, j};
  return at(index);
}

void SafeArray::set(std::span<const int32_t> index, Variant value) {
  // The index is checked first, so a bad one fails before shared data is copied.
  size_t pos = offset(index);
  ArrayData& data = mutableData();
  data.elements[pos] = Stored(data.elementType, std::move(value));
}
void SafeArray::set(int32_t i, Variant value) {
  set(std::span<const int32_t>(&i, 1), std::move(value));
}
void SafeArray::set(int32_t i, int32_t j, Variant value) {
  const int32_t index[] = {i, j};
  set(index, std::move(value));
}

// Hands over the element buffer for reuse, with the old values still in it, and leaves this array
// empty. An empty vector comes back when the data is shared or the buffer's size is unsuitable.
std::vector<Variant> SafeArray::takeStorage(size_t elements) {
  if (!data_ || data_.use_count() > 1) return {};
  const size_t room = data_->elements.capacity();
  // The capacity must suffice without being more than about twice the need: for 100 elements, 100
  // to 201 is accepted, while 202 is refused because 202 / 2 exceeds 100.
  if (room < elements || room / 2 > elements) return {};
  std::vector<Variant> storage = std::move(data_->elements);
  data_->elements.clear();
  // The bounds must shrink along with the elements, or offset would accept indexes into storage
  // that is gone.
  data_->bounds = {Bound{0, 0}};
  return storage;
}

// Changes the upper bound of the last dimension alone and keeps the elements that still fit.
// Counts 2 and 3 grown to 2 and 4 go from 6 elements to 8, and the first 6 stay in place. An upper
// bound one below the lower leaves no elements.
void SafeArray::redimPreserve(int32_t newUpper) {
  const Bound& last = data_->bounds.back();
  int64_t newCount = static_cast<int64_t>(newUpper) - last.lower + 1;
  if (newCount < 0 || newCount > INT32_MAX) Raise(err::kSubscriptOutOfRange);
  std::vector<Bound> bounds = data_->bounds;
  bounds.back().count = static_cast<int32_t>(newCount);
  // Checked on a copy of the bounds, so that a refused size leaves the array as it was.
  size_t total = ElementCount(bounds);
  ArrayData& data = mutableData();
  // The last dimension varies slowest, so its elements form the tail of the storage and growing
  // it is an append; std::vector's geometric growth makes it amortised.
  Allocate([&] { data.elements.resize(total, BlankOf(data.elementType)); });
  // Set after the resize has succeeded: if memory runs out, the old bounds still match the old
  // elements.
  data.bounds = std::move(bounds);
}

// ---- SharedText ----

SharedText::SharedText(std::u16string text)
    : text_(text.empty() ? nullptr : std::make_shared<const std::u16string>(std::move(text))) {}

SharedText::SharedText(const char16_t* text)
    : SharedText(text ? std::u16string(text) : std::u16string()) {}

// Shares a text that lives inside a larger object without copying it: the pointer refers to text
// but counts as a reference to owner. The text must stay in place and unchanged for as long as
// owner's object lives.
SharedText SharedText::Within(const std::shared_ptr<const void>& owner,
                              const std::u16string& text) {
  if (text.empty()) return SharedText();
  return SharedText(std::shared_ptr<const std::u16string>(owner, &text));
}

// An empty text is held as a null pointer, so a static empty string stands in for it.
const std::u16string& SharedText::str() const {
  static const std::u16string kEmpty;
  return text_ ? *text_ : kEmpty;
}

// ---- Variant ----

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

// Builds a scalar from an integer, choosing the stored alternative that the accessors of that type
// read. The value isn't checked against the range of a narrower type, so the caller passes one
// that fits.
Variant Variant::OfType(VarType type, int64_t value) {
  Variant v;
  v.type_ = type;
  switch (type) {
    case VarType::UInt64:
      // Keeps the bits: -1 is stored as 18446744073709551615, and asInteger turns it back into -1.
      v.value_ = static_cast<uint64_t>(value);
      return v;
    case VarType::Bool:
      // True is normalised to -1, so 1 and 5 both become -1 and Identical finds them equal.
      v.value_ = int64_t{value != 0 ? -1 : 0};
      return v;
    case VarType::Currency:
    case VarType::Error:
      v.value_ = value;
      return v;
    case VarType::Empty:
      return Variant();
    case VarType::Null:
      return Null();
    case VarType::Float:
      return Float(static_cast<float>(value));
    case VarType::Double:
      return Double(static_cast<double>(value));
    case VarType::Date:
      return Date(static_cast<double>(value));
    default:
      // Works because type_ was set above: isInteger judges the requested type.
      if (!v.isInteger()) Raise(err::kTypeMismatch);  // texts, objects, arrays
      v.value_ = value;
      return v;
  }
}

Variant Variant::Int16(int16_t v) { return OfType(VarType::Int16, v); }
Variant Variant::Int32(int32_t v) { return OfType(VarType::Int32, v); }
Variant Variant::Int64(int64_t v) { return OfType(VarType::Int64, v); }
Variant Variant::Byte(uint8_t v) { return OfType(VarType::Byte, v); }
Variant Variant::Bool(bool b) { return OfType(VarType::Bool, b ? -1 : 0); }
Variant Variant::Currency(int64_t tenThousandths) {
  return OfType(VarType::Currency, tenThousandths);
}
Variant Variant::Error(int32_t scode) { return OfType(VarType::Error, scode); }

Variant Variant::Float(float f) {
  Variant v;
  v.type_ = VarType::Float;
  // Widened to double, the alternative shared with Double and Date; this is exact, so narrowing
  // again gives the same float.
  v.value_ = static_cast<double>(f);
  return v;
}

Variant Variant::Double(double d) {
  Variant v;
  v.type_ = VarType::Double;
  v.value_ = d;
  return v;
}

Variant Variant::Date(double oaDate) {
  Variant v = Double(oaDate);
  v.type_ = VarType::Date;
  return v;
}

Variant::Variant(std::u16string text) : Variant(SharedText(std::move(text))) {}

Variant::Variant(const char16_t* text) : Variant(text ? std::u16string(text) : std::u16string()) {}

namespace {
// One empty text for every empty Variant text, so that empty cells of big tables cost nothing.
const std::shared_ptr<const std::u16string>& EmptyText() {
  static const auto empty = std::make_shared<const std::u16string>();
  return empty;
}
}  // namespace

// A null text is replaced by the shared empty one, because asText dereferences the pointer without
// testing it.
Variant::Variant(const SharedText& text)
    : type_(VarType::String), value_(text.text_ ? text.text_ : EmptyText()) {}

Variant::Variant(std::shared_ptr<Object> object)
    : type_(VarType::Object), value_(std::move(object)) {}

Variant::Variant(SafeArray array) : type_(VarType::Array), value_(std::move(array)) {}

// An array reports 8192 plus the number of its element type; its dimensions play no part.
int32_t Variant::varTypeNumber() const {
  if (isArray()) return 8192 + static_cast<int32_t>(asArray().elementType());
  return static_cast<int32_t>(type_);
}

bool Variant::isInteger() const {
  switch (type_) {
    case VarType::Int8:
    case VarType::Byte:
    case VarType::Int16:
    case VarType::UInt16:
    case VarType::Int32:
    case VarType::UInt32:
    case VarType::Int64:
    case VarType::UInt64:
      return true;
    default:
      return false;
  }
}

// Wider than isInteger: dates and booleans count too, while Error doesn't, although it is also
// stored as an integer.
bool Variant::isNumeric() const {
  switch (type_) {
    case VarType::Float:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Bool:
      return true;
    default:
      return isInteger();
  }
}

const std::u16string& Variant::asText() const {
  if (type_ != VarType::String) Raise(err::kTypeMismatch);
  return *std::get<Text>(value_);
}

// Fetches the string or object that the pointer refers to, not a string's separately allocated
// characters. Other alternatives are left alone.
void Variant::prefetch() const {
  std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, std::shared_ptr<Object>>) {
          __builtin_prefetch(value.get());  // to read: a write prefetch is dropped on plain x86-64
        }
      },
      value_);
}

SharedText Variant::asSharedText() const {
  if (type_ != VarType::String) Raise(err::kTypeMismatch);
  const Text& text = std::get<Text>(value_);
  // Turns the empty text back into the null form that SharedText uses; a non-empty one is shared,
  // not copied.
  return SharedText(text->empty() ? nullptr : text);
}

const SafeArray& Variant::asArray() const {
  if (type_ != VarType::Array) Raise(err::kTypeMismatch);
  return std::get<SafeArray>(value_);
}

// Writing through the reference changes this Variant's array; data shared with another array is
// separated in mutableData at that moment.
SafeArray& Variant::asArray() {
  if (type_ != VarType::Array) Raise(err::kTypeMismatch);
  return std::get<SafeArray>(value_);
}

const std::shared_ptr<Object>& Variant::asObject() const {
  if (type_ != VarType::Object) Raise(err::kTypeMismatch);
  return std::get<std::shared_ptr<Object>>(value_);
}

// Strict: an integer isn't taken as a boolean but raises a type mismatch.
bool Variant::asBool() const {
  if (type_ != VarType::Bool) Raise(err::kTypeMismatch);
  return std::get<int64_t>(value_) != 0;
}

// Booleans give -1 or 0, and a UInt64 above the int64_t maximum comes out negative. Currency is
// refused, since its stored integer is scaled.
int64_t Variant::asInteger() const {
  if (type_ == VarType::UInt64) return static_cast<int64_t>(std::get<uint64_t>(value_));
  if (!isInteger() && type_ != VarType::Bool) Raise(err::kTypeMismatch);
  return std::get<int64_t>(value_);
}

int64_t Variant::asCurrency() const {
  if (type_ != VarType::Currency) Raise(err::kTypeMismatch);
  return std::get<int64_t>(value_);
}

int32_t Variant::asErrorCode() const {
  if (type_ != VarType::Error) Raise(err::kTypeMismatch);
  return static_cast<int32_t>(std::get<int64_t>(value_));
}

double Variant::asNumber() const {
  switch (type_) {
    case VarType::Float:
    case VarType::Double:
    case VarType::Date:
      return std::get<double>(value_);
    case VarType::Currency:
      // Stored in ten-thousandths: 12345 gives 1.2345.
      return static_cast<double>(std::get<int64_t>(value_)) / 10000.0;
    case VarType::UInt64:
      return static_cast<double>(std::get<uint64_t>(value_));
    default:
      // What passes here is Bool or an integer type other than UInt64, and those are stored as
      // int64_t.
      if (!isNumeric()) Raise(err::kTypeMismatch);
      return static_cast<double>(std::get<int64_t>(value_));
  }
}

Variant MakeArray(std::initializer_list<Variant> values) {
  return Variant(SafeArray::Vector(std::vector<Variant>(values)));
}

namespace {

// Identical, except for the elements of two arrays, which the caller compares.
bool IdenticalShallow(const Variant& a, const Variant& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case VarType::Empty:
    case VarType::Null:
      return true;
    case VarType::String:
      return a.asText() == b.asText();
    case VarType::Object:
      return a.asObject() == b.asObject();
    case VarType::Float:
      // Compared by bits: 0.0 and -0.0 differ, while a NaN equals one with the same bits, which ==
      // would deny.
      return std::bit_cast<uint32_t>(static_cast<float>(a.asNumber())) ==
             std::bit_cast<uint32_t>(static_cast<float>(b.asNumber()));
    case VarType::Double:
    case VarType::Date:
      return std::bit_cast<uint64_t>(a.asNumber()) == std::bit_cast<uint64_t>(b.asNumber());
    case VarType::Currency:
      return a.asCurrency() == b.asCurrency();
    case VarType::Error:
      return a.asErrorCode() == b.asErrorCode();
    case VarType::Array: {
      const SafeArray& x = a.asArray();
      const SafeArray& y = b.asArray();
      // Equal sizes here are what lets Identical walk both element lists with one index.
      if (x.elementType() != y.elementType() || x.size() != y.size()) return false;
      return std::equal(
          x.bounds().begin(), x.bounds().end(), y.bounds().begin(), y.bounds().end(),
          [](const Bound& p, const Bound& q) { return p.lower == q.lower && p.count == q.count; });
    }
    default:
      return a.asInteger() == b.asInteger();
  }
}

}  // namespace

// Takes pairs off the stack until one differs or none is left; a pair of arrays puts its element
// pairs on. The pointers refer to the arrays' own storage, so neither value may change during the
// call.
bool Identical(const Variant& a, const Variant& b) {
  // An explicit stack, so that deeply nested arrays cannot exhaust the call stack.
  std::vector<std::pair<const Variant*, const Variant*>> pending = {{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (!IdenticalShallow(*x, *y)) return false;
    if (!x->isArray()) continue;
    std::span<const Variant> xs = x->asArray().elements();
    std::span<const Variant> ys = y->asArray().elements();
    for (size_t i = 0; i < xs.size(); ++i) pending.emplace_back(&xs[i], &ys[i]);
  }
  return true;
}

}  // namespace platform
