// This file implements the reading of an item's current value for the details.
#include "host/LiveValue.h"

#include "host/HostTexts.h"
#include "host/ItemDetails.h"
#include "host/TreeItems.h"
#include "platform/ComError.h"
#include "platform/Convert.h"

namespace host {

namespace {

using platform::Variant;
using resources::Language;

// The rights are compared as texts, in both spellings: the numbers 1 and 3, or R and R/W. Any
// other text, the empty one included, makes read return nothing before a connection is tried.
bool Readable(const CItemInfo& item) {
  const std::u16string& rights = item.AccessRights.str();
  return rights == u"1" || rights == u"3" || rights == u"R" || rights == u"R/W";
}

// Element i (from 0) of a property answer, whatever its lower bound.
const Variant* Element(const Variant& answer, int32_t i) {
  // Null covers both an answer that is no array and one with more than one dimension; read takes a
  // null value as a failure but a null error as status 0.
  if (!answer.isArray() || answer.asArray().dims() != 1) return nullptr;
  const platform::SafeArray& a = answer.asArray();
  if (i >= int32_t(a.size())) return nullptr;
  // With a lower bound of 1, element 2 is read at index 3; with 0, at index 2.
  return &a.at(a.lbound(1) + i);
}

std::u16string StatusText(int32_t status) { return platform::ComError::FromHResult(status).text(); }

}  // namespace

std::optional<LiveValue> LiveValueReader::read(const OPCItemBrowser& control,
                                               const widgets::Node& node, Language language) {
  const CItemInfo* item = node.isNothing() ? nullptr : ItemOf(node);
  if (item == nullptr || !Readable(*item)) return std::nullopt;
  LiveValue live;
  try {
    std::u16string progID = control.get_OPCServerProgID();
    std::u16string computer = control.get_ComputerName();
    // After a failed connect server_ is empty, so each later read comes in here again and the test
    // on refused_ below must stop it.
    if (!server_ || progID != progID_ || computer != computer_) {
      // A connection that failed is not tried again until disconnect(): it may have asked the
      // user (a certificate, a password), who should not be asked every second.
      if (refused_ && progID == progID_ && computer == computer_) {
        live.value = live.quality = live.timestamp = *refused_;
        return live;
      }
      // This must come before the new names are stored: it closes the old connection and clears a
      // refusal that belonged to the old target.
      disconnect();
      // Both names are stored before connecting, so that a refusal is remembered together with the
      // target that gave it.
      progID_ = progID;
      computer_ = computer;
      try {
        server_ = servers_();
        server_->connect(progID, computer.empty() ? std::nullopt : std::optional(computer));
      } catch (const platform::ComError& e) {
        server_.reset();
        // Set before the rethrow, because the outer handler looks at refused_ to tell a failed
        // connect from a failed read.
        refused_ = e.text();
        throw;
      }
    }
    platform::SafeArray ids(platform::VarType::Variant, {platform::Bound{1, 3}});
    // Indexes 1, 2 and 3 get the property numbers 2, 3 and 4, the same order as texts below.
    for (int32_t i = 0; i < 3; ++i) ids.set(1 + i, Variant::Int32(2 + i));
    Variant values, errors;
    server_->getItemProperties(item->ID.str(), 3, ids, values, errors);
    std::u16string* texts[3] = {&live.value, &live.quality, &live.timestamp};
    for (int32_t i = 0; i < 3; ++i) {
      const Variant* error = Element(errors, i);
      const Variant* value = Element(values, i);
      int32_t status = error != nullptr && error->isInteger() ? platform::ToInt32(*error) : 0;
      // A nonzero status wins even if a value came with it; a missing value without a status is
      // shown as the general failure.
      if (status != 0 || value == nullptr) {
        *texts[i] = StatusText(status != 0 ? status : platform::hr::kFail);
      } else if (i == 1 && value->isInteger()) {
        *texts[i] = QualityText(platform::ToInt32(*value), language);
      } else {
        *texts[i] = CellText(*value);
      }
    }
    live.elsewhere = server_->connectedElsewhere();
  } catch (const platform::ComError& e) {
    // After a failed connect this call would wipe refused_ and the next read would connect again.
    // After any other failure the connection is dropped, so the next read makes a new one.
    if (!refused_) disconnect();
    live.value = live.quality = live.timestamp = e.text();
  }
  return live;
}

void LiveValueReader::disconnect() {
  // Cleared ahead of the early return, since a refused connect leaves no server_ behind.
  refused_.reset();
  if (!server_) return;
  try {
    server_->disconnect();
  } catch (const platform::ComError&) {
    // A connection that fails to close is let go all the same.
  }
  server_.reset();
}

std::vector<DetailRow> LiveValueRows(const LiveValue& live, Language language) {
  std::vector<DetailRow> rows = {
      {Text(language, {u"Wert", u"Value"}), live.value, std::nullopt, false},
      {Text(language, {u"Qualität", u"Quality"}), live.quality, std::nullopt, false},
      {Text(language, {u"Zeitstempel", u"Timestamp"}), live.timestamp, std::nullopt, false}};
  if (live.elsewhere) {
    rows.push_back({Text(language, {u"Verbunden mit", u"Connected to"}),
                    live.elsewhere->connected +
                        Text(language, {u" (der Server nennt ", u" (the server names "}) +
                        live.elsewhere->named + u")",
                    std::nullopt, false});
  }
  return rows;
}

std::u16string QualityText(int32_t quality, Language language) {
  std::u16string code = u" (" + platform::NumberText(int64_t(quality)) + u")";
  // Only the two top bits of the low byte choose the word, while the code shows the whole number:
  // 216 (0xD8) gives 0xC0, so "good (216)". The remaining pattern 0x80 counts as bad, like 0.
  switch (quality & 0xC0) {
    case 0xC0:
      return Text(language, {u"gut", u"good"}) + code;
    case 0x40:
      return Text(language, {u"unsicher", u"uncertain"}) + code;
    default:
      return Text(language, {u"schlecht", u"bad"}) + code;
  }
}

}  // namespace host
