// This file implements the addressing of OPC UA servers by URL and by catalog entry.
#include "automation/UaAddressing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "automation/NamespaceFile.h"
#include "automation/ServerFolders.h"
#include "opcua/EndpointUrl.h"
#include "opcua/SecurityPolicies.h"
#include "opcua/ServerTrust.h"
#include "platform/AsciiCase.h"
#include "platform/ComError.h"
#include "platform/FileText.h"
#include "platform/JsonReader.h"
#include "platform/Utf.h"

namespace automation {
namespace {

using Json = platform::JsonReader::Json;
constexpr std::string_view kUrlScheme = "opc.tcp://";
// Nesting limit for the full reading of an entry. KindReader takes the larger kMaxJsonDepth
// instead, because it also has to get through files of other kinds.
constexpr size_t kMaxEntryDepth = 16;

// The message names the file without its folder, then the JSON path, as in "plant.json: $.timeout:
// expected ...".
[[noreturn]] void Fault(const std::filesystem::path& file, const std::string& place,
                        const std::string& fault) {
  throw platform::ComError::FromHResult(
      platform::hr::kFail,
      platform::FromUtf8(file.filename().string() + ": " + place + ": " + fault));
}

// A reader of one server file: its faults name the file, then the line and column of a syntax
// fault or the JSON path of a value's fault; depth() counts the containers read Inside.
class ServerFileReader : public platform::JsonReader {
 public:
  // The path is kept by reference, so it must outlive the reader.
  ServerFileReader(const std::filesystem::path& file, size_t maxDepth)
      : JsonReader(maxDepth), file_(file) {}

 protected:
  void enter(bool) override { ++depth_; }
  void leave() override { --depth_; }
  int depth() const { return depth_; }
  const std::filesystem::path& file() const { return file_; }
  // A syntax fault has no dependable JSON path, so it is placed by line and column; a fault in a
  // value is placed by its path.
  platform::ComError failure(const platform::JsonPlace& place, bool syntax,
                             const std::string& what) const override {
    std::string where =
        syntax ? "line " + std::to_string(place.line) + ", column " + std::to_string(place.column)
               : place.path;
    return platform::ComError::FromHResult(
        platform::hr::kFail,
        platform::FromUtf8(file_.filename().string() + ": " + where + ": " + what));
  }

 private:
  const std::filesystem::path& file_;
  int depth_ = 0;
};

// The top-level "kind" of a server file, read in one pass that keeps nothing else.
class KindReader : public ServerFileReader {
 public:
  explicit KindReader(const std::filesystem::path& file)
      : ServerFileReader(file, static_cast<size_t>(kMaxJsonDepth)) {}
  std::optional<std::string> kind;

 protected:
  // Enters the top-level container, takes its "kind" member whole and skips the rest, whatever its
  // size.
  Take take() override {
    if (depth() == 0) return Take::Inside;
    return depth() == 1 && key() == "kind" ? Take::Whole : Take::Skip;
  }
  // A "kind" that is not a string leaves the field unset, and ReadCatalogEntry then treats the
  // file as one of another kind.
  void value(Json v) override {
    if (depth() == 1 && v.is_string()) kind = v.get<std::string>();
  }
};

std::string Text(const Json& value, const std::filesystem::path& file, const std::string& place) {
  if (!value.is_string()) Fault(file, place, "expected a text");
  return value.get<std::string>();
}

// Checks one top-level member and stores it in the target. An unknown key is a fault, so that a
// misspelt option is reported rather than silently ignored.
void ReadMember(UaTarget& target, const std::string& key, const Json& value,
                const std::filesystem::path& file) {
  std::string place = "$." + key;
  if (key == "kind" || key == "comment") return;
  if (key == "endpoint") {
    target.endpoint = Text(value, file, place);
    // Checks the scheme and nothing more; the rest of the URL is parsed in EndpointOnNode.
    if (!IsUaUrl(platform::FromUtf8(target.endpoint)))
      Fault(file, place, "expected an opc.tcp:// URL");
  } else if (key == "startNode") {
    target.startNode = Text(value, file, place);
  } else if (key == "itemIds") {
    std::string form = Text(value, file, place);
    if (form != "nodeid" && form != "nsu") Fault(file, place, "expected \"nodeid\" or \"nsu\"");
    target.namespaceUriIds = form == "nsu";
  } else if (key == "timeout") {
    // The type test comes first because it rules out texts, negative numbers and fractions before
    // get converts the value. The upper bound is 24 hours.
    if (!value.is_number_unsigned() || value.get<uint64_t>() == 0 ||
        value.get<uint64_t>() > 86400000)
      Fault(file, place, "expected milliseconds from 1 to 86400000");
    target.timeout = std::chrono::milliseconds(value.get<uint64_t>());
  } else if (key == "security") {
    opcua::SecurityChoice choice;
    if (!opcua::ParseSecurityChoice(Text(value, file, place), choice))
      Fault(file, place, "expected \"best\", \"None\", \"Sign\" or \"SignAndEncrypt\"");
    target.security = choice;
  } else if (key == "policy") {
    target.policy = Text(value, file, place);
    // "None" is accepted by name, without a lookup among the suites. The fault's list is built
    // from PolicySuites, so it follows that table.
    if (target.policy != "None" && !opcua::FindPolicySuite(target.policy)) {
      std::string names = "None";
      for (const opcua::PolicySuite& suite : opcua::PolicySuites()) {
        names += ", " + std::string(suite.name);
      }
      Fault(file, place, "expected a security policy (" + names + ")");
    }
  } else if (key == "user") {
    target.user = Text(value, file, place);
  } else if (key == "trustServer") {
    // Normalized before the check, which therefore accepts upper-case digits alone; 64 of them are
    // the 32 bytes of a SHA-256.
    target.trustServer = opcua::NormalizeFingerprint(Text(value, file, place));
    if (target.trustServer.size() != 64 ||
        target.trustServer.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
      Fault(file, place, "expected a SHA-256 fingerprint (64 hex digits)");
    }
  } else if (key == "passwordFile" || key == "userCertificate" || key == "userKey") {
    // A relative path counts from the server file's folder, not from the working directory; an
    // absolute path replaces the folder altogether.
    const std::filesystem::path path = file.parent_path() / Text(value, file, place);
    (key == "passwordFile" ? target.passwordFile
     : key == "userKey"    ? target.userKey
                           : target.userCertificate) = path;
  } else {
    Fault(file, place, "unknown key");
  }
}

// A secret's file: refused when its group or others may read it.
std::string ReadSecretFile(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    throw platform::ComError::FromHResult(platform::hr::kFail,
                                          platform::FromUtf8(file.string() + ": not found"));
  }
  // The mask covers every permission bit of group and others: 0640 leaves 040 and is refused, 0600
  // leaves 0 and passes.
  if ((st.st_mode & 077) != 0) {
    throw platform::ComError::FromHResult(
        platform::hr::kFail,
        platform::FromUtf8(file.string() +
                           ": others than its owner may read it; make it private (chmod 600)"));
  }
  return platform::ReadFileBytes(file);
}

// Drops the line breaks an editor leaves at the end: "abc\r\n" gives "abc". Spaces and line breaks
// inside the text stay part of the password.
std::string ReadPasswordFile(const std::filesystem::path& file) {
  std::string password = ReadSecretFile(file);
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
    password.pop_back();
  }
  return password;
}

// A catalog entry of kind "opcua": an object whose members are each small.
class EntryReader : public ServerFileReader {
 public:
  explicit EntryReader(const std::filesystem::path& file)
      : ServerFileReader(file, kMaxEntryDepth) {}
  UaTarget target;

 protected:
  // Members are taken whole, containers included, so each reaches value() at depth 1 as one
  // complete JSON value.
  Take take() override { return depth() == 0 ? Take::Inside : Take::Whole; }
  void value(Json v) override {
    // Depth 0 here means that the whole document is a single scalar.
    if (depth() == 0) Fault(file(), "$", "expected an object");
    ReadMember(target, key(), v, file());
  }
  void enter(bool array) override {
    // Tested before the base class counts the container, while depth 0 still means the top level.
    if (depth() == 0 && array) Fault(file(), "$", "expected an object");
    ServerFileReader::enter(array);
  }
};

// The entry's target, or nothing for a file of another kind (a namespace file, which the
// simulation server reads and reports on).
std::optional<UaTarget> ReadCatalogEntry(const std::filesystem::path& file) {
  const std::string content = platform::ReadFileBytes(file);
  KindReader kinds(file);
  try {
    kinds.read(content);
  } catch (const platform::ComError&) {
    // A syntax fault is passed on only if "opcua" was read before it. With another kind, or none
    // seen so far, the file counts as not ours.
    if (kinds.kind != "opcua") return std::nullopt;
    throw;
  }
  if (kinds.kind != "opcua") return std::nullopt;
  EntryReader entry(file);
  entry.read(content);
  // An empty "endpoint" has already failed the URL check, so empty here means that the key is
  // absent.
  if (entry.target.endpoint.empty()) Fault(file, "$", "missing \"endpoint\"");
  return entry.target;
}

}  // namespace

bool IsUaUrl(std::u16string_view progID) {
  return platform::AsciiStartsWithIgnoringCase(progID, kUrlScheme);
}

// A URL is its own target and needs no catalog. Otherwise nothing is returned both when no file
// matches and when the file is of another kind.
std::optional<UaTarget> FindUaTarget(std::u16string_view progID, const Catalog& catalog) {
  if (IsUaUrl(progID)) {
    UaTarget target;
    target.endpoint = platform::ToUtf8(progID);
    return target;
  }
  std::optional<ServerFile> file = FindServerFile(catalog.folders(), progID);
  if (!file) return std::nullopt;
  return ReadCatalogEntry(file->path);
}

// Lays the target's settings over the options; what the target leaves unset stays as it was. A
// certificate goes before a user name. A missing password is sought in the password file, then the
// environment, then by asking. Returns true only if the password came from askPassword.
bool ApplySecurity(const UaTarget& target, opcua::SecurityOptions& options) {
  if (target.security) options.choice = *target.security;
  if (!target.policy.empty()) options.policy = target.policy;
  if (!target.trustServer.empty()) options.trustedFingerprints.push_back(target.trustServer);
  opcua::UserIdentity& user = options.user;
  if (!target.userCertificate.empty()) {
    if (target.userKey.empty()) {
      throw platform::ComError::FromHResult(
          platform::hr::kFail, u"\"userCertificate\" needs \"userKey\", its private key");
    }
    // Called for its checks; the content is dropped, and a missing key file or one open to others
    // throws here.
    ReadSecretFile(target.userKey);
    user.kind = opcua::UserIdentity::Kind::Certificate;
    user.certificateFile = target.userCertificate;
    user.privateKeyFile = target.userKey;
  } else if (!target.user.empty()) {
    // A password already present belongs to the earlier user name and must not be sent with
    // another one.
    if (user.userName != target.user) user.password.clear();
    user.kind = opcua::UserIdentity::Kind::UserName;
    user.userName = target.user;
  }
  if (user.kind != opcua::UserIdentity::Kind::UserName || !user.password.empty()) return false;
  if (!target.passwordFile.empty()) {
    user.password = ReadPasswordFile(target.passwordFile);
    return false;
  }
  // A variable that is set but empty still counts, as an empty password, and nobody is asked.
  if (const char* password = std::getenv("OIB_UA_PASSWORD")) {
    user.password = password;
    return false;
  }
  std::optional<std::string> asked;
  if (options.askPassword) asked = options.askPassword(user.userName, false);
  if (!asked) {
    throw platform::ComError::FromHResult(
        platform::hr::kFail,
        platform::FromUtf8("no password for the user \"" + user.userName +
                           "\": set OIB_UA_PASSWORD or the catalog option \"passwordFile\""));
  }
  user.password = std::move(*asked);
  return true;
}

// Replaces the host alone and leaves the URL's other parts as parsed. A parse failure keeps its
// description but is rethrown as kInvalidArg, since the argument is at fault.
std::string EndpointOnNode(const std::string& endpoint, const std::optional<std::u16string>& node) {
  try {
    opcua::EndpointUrl url = opcua::ParseEndpointUrl(endpoint);
    if (node) url.host = platform::ToUtf8(*node);
    return url.ToString();
  } catch (const platform::ComError& e) {
    throw platform::ComError::FromHResult(platform::hr::kInvalidArg, e.description());
  }
}

NamespaceTable::NamespaceTable(const std::vector<std::string>& uris) {
  // Namespace indexes have 16 bits, so entries past 65,536 could not be addressed and would wrap
  // in the cast below.
  const size_t count = std::min<size_t>(uris.size(), size_t{UINT16_MAX} + 1);
  index_.reserve(count);
  // try_emplace leaves an existing entry alone, so a URI listed twice keeps its lowest index.
  for (size_t i = 0; i < count; ++i) index_.try_emplace(uris[i], static_cast<uint16_t>(i));
}

std::optional<uint16_t> NamespaceTable::indexOf(const std::string& uri) const {
  auto it = index_.find(uri);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

// An ID on another server, or with a URI not in the table, gives nothing. Without a URI the ID's
// own index holds; with one, the URI's position replaces it: in a table of "A", "B", the URI "B"
// gives index 1.
std::optional<opcua::NodeId> NamespaceTable::resolve(const opcua::ExpandedNodeId& id) const {
  if (id.serverIndex != 0) return std::nullopt;
  if (id.namespaceUri.empty()) return id.nodeId;
  std::optional<uint16_t> index = indexOf(id.namespaceUri);
  if (!index) return std::nullopt;
  opcua::NodeId resolved = id.nodeId;
  resolved.namespaceIndex = *index;
  return resolved;
}

}  // namespace automation
