// This file implements ComError and the table of usual failure descriptions.
#include "platform/ComError.h"

#include "platform/Utf.h"

namespace platform {

// Delegates to the two-argument constructor, so that what_ is built in one place only.
ComError::ComError(int32_t number) : ComError(number, StandardDescription(number)) {}

// what() is noexcept and returns a bare pointer, so its UTF-8 text is built here and kept as a
// member. The body runs after the initializers because text() reads both number_ and description_.
ComError::ComError(int32_t number, std::u16string description)
    : number_(number), description_(std::move(description)) {
  what_ = ToUtf8(text());
}

// blanks must not be negative: the cast to size_t would turn -1 into a huge count.
std::u16string ComError::text(int blanks) const {
  return FromUtf8(std::to_string(number_)) + std::u16string(static_cast<size_t>(blanks), u' ') +
         description_;
}

// The number is mapped before an empty description is filled in, so E_NOTIMPL without a
// description gets the text of 445. A description that the caller passes is kept even when the
// number changes.
ComError ComError::FromHResult(int32_t hresult, std::u16string description) {
  int32_t number = hresult;
  if (hresult == hr::kNotImpl) number = err::kNotImplemented;
  if (hresult == hr::kInvalidArg) number = err::kInvalidCall;
  if (description.empty()) description = StandardDescription(number);
  return ComError(number, std::move(description));
}

// Takes automation numbers and HRESULTs alike. E_NOTIMPL and E_INVALIDARG have no case of their
// own, so unmapped they get the default text; FromHResult maps them first.
std::u16string StandardDescription(int32_t number) {
  switch (number) {
    case err::kInvalidCall:
      return u"Invalid procedure call or argument";
    case err::kOverflow:
      return u"Overflow";
    case err::kOutOfMemory:
      return u"Out of memory";
    case err::kFileNotFound:
      return u"File not found";
    case err::kFileAccess:
      return u"Path/File access error";
    case err::kBadFileFormat:
      return u"Invalid file format";
    case err::kSubscriptOutOfRange:
      return u"Subscript out of range";
    case err::kTypeMismatch:
      return u"Type mismatch";
    case err::kObjectNotSet:
      return u"Object variable or With block variable not set";
    case err::kInvalidUseOfNull:
      return u"Invalid use of Null";
    case err::kInvalidPropertyValue:
      return u"Invalid property value";
    case err::kCannotCreateObject:
      return u"ActiveX component can't create object";
    case err::kNotImplemented:
      return u"Object doesn't support this action";
    case err::kUnknownMember:
      return u"Object doesn't support this property or method";
    case err::kKeyAlreadyExists:
      return u"This key is already associated with an element of this collection";
    case err::kElementNotFound:
      return u"Element not found";
    case hr::kServerNotFound:
      return u"The RPC server is unavailable or the server does not exist";
    case hr::kRpcUnavailable:
      return u"The RPC server is unavailable.";
    case hr::kFail:
      return u"Unspecified error";
    default:
      return u"Application-defined or object-defined error";
  }
}

}  // namespace platform
