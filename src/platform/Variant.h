// The automation Variant: a tagged value with the automation types and arrays of them.
//
// A Variant behaves as a value: a copy is independent. Texts are immutable and shared; arrays
// share their storage until one side writes (copy on write), so handing out a big table is cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// Type tags with their automation (VARTYPE) numbers.
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Int16 = 2,
  Int32 = 3,
  Float = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Bool = 11,
  Variant = 12,  // only as the element type of an array
  Int8 = 16,
  Byte = 17,
  UInt16 = 18,
  UInt32 = 19,
  Int64 = 20,
  UInt64 = 21,
  Array = 8192,  // the flag that marks an array
};

// Base of everything a Variant can refer to as an object.
class Object {
 public:
  virtual ~Object() = default;
};

class Variant;
struct ArrayData;

// An immutable text that its copies share, as the Variants made from it do: a copy costs no
// characters, and assigning another text replaces this one's (copy on write). It reads as the
// std::u16string it holds.
class SharedText {
 public:
  SharedText() = default;  // the empty text
  SharedText(std::u16string text);
  SharedText(const char16_t* text);  // a null pointer is the empty text
  // A text that lies in a block of the owner's, such as one holding several texts of a record:
  // it keeps the block alive, and its copies count their references on the block's count.
  static SharedText Within(const std::shared_ptr<const void>& owner, const std::u16string& text);

  const std::u16string& str() const;
  operator const std::u16string&() const { return str(); }
  bool empty() const { return str().empty(); }
  size_t size() const { return str().size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
  friend bool operator==(const SharedText& a, const std::u16string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char16_t* b) { return a.str() == b; }
  friend std::u16string operator+(const SharedText& a, const SharedText& b) {
    return a.str() + b.str();
  }
  friend std::u16string operator+(const SharedText& a, const std::u16string& b) {
    return a.str() + b;
  }
  friend std::u16string operator+(const SharedText& a, const char16_t* b) { return a.str() + b; }
  friend std::u16string operator+(std::u16string a, const SharedText& b) {
    return std::move(a) + b.str();
  }

 private:
  friend class Variant;
  explicit SharedText(std::shared_ptr<const std::u16string> text) : text_(std::move(text)) {}
  std::shared_ptr<const std::u16string> text_;  // null for the empty text
};

// Bounds of one array dimension; upper = lower + count - 1, so count 0 gives upper = lower - 1.
struct Bound {
  int32_t lower = 0;
  int32_t count = 0;
  int32_t upper() const { return lower + count - 1; }
};

// The most elements one array may hold; more is failure 7 (out of memory).
inline constexpr size_t kMaxArrayElements = size_t{1} << 28;

// A multi-dimensional array with any lower bounds, stored with the first index varying fastest.
// Copies share storage until one of them writes. Every index is checked: a bad one is failure 9.
class SafeArray {
 public:
  SafeArray();  // one dimension, no elements
  // Element type Variant holds any value; a scalar element type converts what is stored.
  SafeArray(VarType elementType, std::vector<Bound> bounds);
  static SafeArray Vector(std::vector<Variant> values, int32_t lower = 0);
  // An array of the given bounds holding the elements in storage order, each converted to the
  // element type; failure 9 when the count does not match the bounds.
  static SafeArray FromElements(VarType elementType, std::vector<Bound> bounds,
                                std::vector<Variant> elements);

  VarType elementType() const;
  int dims() const;
  // Dimensions count from 1, as LBound and UBound do; a dimension that does not exist is failure 9.
  int32_t lbound(int dim = 1) const;
  int32_t ubound(int dim = 1) const;
  const std::vector<Bound>& bounds() const;
  size_t size() const;

  const Variant& at(std::span<const int32_t> index) const;
  const Variant& at(int32_t i) const;
  const Variant& at(int32_t i, int32_t j) const;
  void set(std::span<const int32_t> index, Variant value);
  void set(int32_t i, Variant value);
  void set(int32_t i, int32_t j, Variant value);

  // ReDim Preserve: gives the last dimension a new upper bound, keeping the contents. Growth is
  // amortised, so growing a table one column at a time is linear overall.
  void redimPreserve(int32_t newUpperOfLastDim);

  // Storage order (first index fastest); for loops over every element.
  std::span<const Variant> elements() const;

  // The elements' storage as it stands, for filling a new table of `elements` over it without a
  // fresh allocation: taken when no other copy shares it and it holds room for that many and at
  // most twice that (this array is left with no elements), else an empty vector and this
  // unchanged.
  std::vector<Variant> takeStorage(size_t elements);

 private:
  explicit SafeArray(std::shared_ptr<ArrayData> data);
  size_t offset(std::span<const int32_t> index) const;
  ArrayData& mutableData();
  std::shared_ptr<ArrayData> data_;
};

class Variant {
 public:
  Variant() = default;  // Empty
  static Variant Null();
  static Variant Int16(int16_t v);
  static Variant Int32(int32_t v);
  static Variant Int64(int64_t v);
  static Variant Byte(uint8_t v);
  static Variant Float(float v);
  static Variant Double(double v);
  static Variant Bool(bool v);
  static Variant Currency(int64_t tenThousandths);
  static Variant Date(double oaDate);
  static Variant Error(int32_t scode);
  // A value of any integer type, Bool, Currency (ten-thousandths) or Error, range not checked;
  // Float, Double and Date hold the number, Empty and Null ignore it; other types are failure 13.
  static Variant OfType(VarType type, int64_t v);
  Variant(std::u16string text);
  Variant(const char16_t* text);            // a null pointer is the empty text
  Variant(const SharedText& text);          // shares the characters
  Variant(std::shared_ptr<Object> object);  // an empty pointer is the reference Nothing
  Variant(SafeArray array);

  VarType type() const { return type_; }  // Array for any array
  // The VarType function's number: 8192 plus the element type for an array.
  int32_t varTypeNumber() const;

  bool isEmpty() const { return type_ == VarType::Empty; }
  bool isNull() const { return type_ == VarType::Null; }
  bool isArray() const { return type_ == VarType::Array; }
  bool isText() const { return type_ == VarType::String; }
  bool isObject() const { return type_ == VarType::Object; }
  bool isBool() const { return type_ == VarType::Bool; }
  // Integers, floats, currency, dates and Booleans: the types that compare by value.
  bool isNumeric() const;
  bool isInteger() const;

  // Strict accessors: the stored value of exactly that kind, else failure 13.
  const std::u16string& asText() const;
  SharedText asSharedText() const;  // the text itself, shared; else failure 13
  const SafeArray& asArray() const;
  SafeArray& asArray();  // for writing; detaches shared storage on the next write
  const std::shared_ptr<Object>& asObject() const;
  bool asBool() const;
  int64_t asInteger() const;    // any integer type, Bool as -1 / 0
  double asNumber() const;      // any numeric type; currency scaled, Bool as -1 / 0
  int64_t asCurrency() const;   // a currency's count of ten-thousandths
  int32_t asErrorCode() const;  // an error value's code

  // Asks for the memory that copying or releasing this value touches (the count of a shared
  // text, object or array), for walks over many values that lie far apart. Changes nothing.
  void prefetch() const;

 private:
  using Text = std::shared_ptr<const std::u16string>;
  VarType type_ = VarType::Empty;
  std::variant<std::monostate, int64_t, uint64_t, double, Text, std::shared_ptr<Object>, SafeArray>
      value_;
};

// Builds a one-dimensional Variant array with lower bound 0, as Array(...) does.
Variant MakeArray(std::initializer_list<Variant> values);

// Same type and same value: floating-point values bit for bit, texts unit for unit, objects the
// same object, arrays the same element type, bounds and identical elements (nested arrays too).
bool Identical(const Variant& a, const Variant& b);

}  // namespace platform
