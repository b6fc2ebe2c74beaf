// The one failure type of the system: a signed 32-bit number and a description.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace platform {

// Automation failure numbers used across the system.
namespace err {
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscriptOutOfRange = 9;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kObjectNotSet = 91;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kFileAccess = 75;
inline constexpr int32_t kInvalidUseOfNull = 94;
inline constexpr int32_t kBadFileFormat = 321;
inline constexpr int32_t kInvalidPropertyValue = 380;
inline constexpr int32_t kCannotCreateObject = 429;
inline constexpr int32_t kNotImplemented = 445;
inline constexpr int32_t kKeyAlreadyExists = 457;
inline constexpr int32_t kUnknownMember = 438;
inline constexpr int32_t kElementNotFound = 35601;
}  // namespace err

// HRESULTs that the automation component reports.
namespace hr {
inline constexpr int32_t kNotImpl = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kServerNotFound = static_cast<int32_t>(0x800706F4u);
inline constexpr int32_t kRpcUnavailable = static_cast<int32_t>(0x800706BAu);
}  // namespace hr

class ComError : public std::exception {
 public:
  // A failure with the usual description of its number (see StandardDescription).
  explicit ComError(int32_t number);
  ComError(int32_t number, std::u16string description);

  // The failure an automation caller sees for an HRESULT: E_NOTIMPL is 445, E_INVALIDARG is 5,
  // every other status keeps its value as a signed number.
  static ComError FromHResult(int32_t hresult, std::u16string description = {});

  int32_t number() const { return number_; }
  const std::u16string& description() const { return description_; }
  // The failure as it is shown: the number in decimal, `blanks` blanks (three as a rule) and the
  // description, "6   Overflow".
  std::u16string text(int blanks = 3) const;
  // text() in UTF-8, for logs and test output.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int32_t number_;
  std::u16string description_;
  std::string what_;
};

// The usual description of an automation failure number ("Overflow" for 6); for an unknown
// number "Application-defined or object-defined error".
std::u16string StandardDescription(int32_t number);

[[noreturn]] inline void Raise(int32_t number) { throw ComError(number); }

}  // namespace platform
