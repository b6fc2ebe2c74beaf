// Tests of the background reading of an OPC UA address space against scripted servers: limits
// the server enforces without stating them, lists that cannot be completed, graphs that would
// make the tree or the reading unbounded, long chains of data types and many namespaces.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "automation/UaAddressSpace.h"
#include "automation/UaBrowser.h"
#include "opcua/Client.h"
#include "opcua/FakePeer.h"
#include "platform/Utf.h"

namespace {

using automation::UaAddressSpace;
using opcua::NodeId;
using opcua::ReferenceDescription;
using opcua::testing::FakePeer;
using opcua::testing::FakeServer;
using opcua::testing::PeerConnection;
using platform::ComError;
using Request = FakeServer::Request;

// Puts a text identifier in namespace 1, so Node("F3") is the node that the failure texts write as
// "ns=1;s=F3".
NodeId Node(const std::string& name) { return NodeId(1, name); }

// Leaves the namespace URI of the target empty, so the index inside the NodeId counts; the
// namespace test fills the URI in afterwards. The reference type is a number in namespace 0.
ReferenceDescription Ref(const NodeId& target, const std::string& name, opcua::NodeClass nodeClass,
                         uint32_t referenceType = 35 /* Organizes */) {
  ReferenceDescription r;
  r.referenceTypeId = NodeId(0, referenceType);
  r.nodeId.nodeId = target;
  r.browseName = {1, name};
  r.nodeClass = nodeClass;
  return r;
}

// An address space written as functions, served a page at a time. Continuation points name
// an entry of `points_`; a test may answer a request itself through `intercept`.
class ScriptedSpace {
 public:
  // The forward references of a node. It is called again for each page that is served, and pages
  // are cut by offset, so it must return the same list in the same order every time.
  std::function<std::vector<ReferenceDescription>(const NodeId&)> references;
  // Answers inverse browses. By default no node has a supertype, so an inverse browse comes back
  // with an empty list.
  std::function<std::optional<NodeId>(const NodeId&)> supertype = [](const NodeId&) {
    return std::nullopt;
  };
  // The default is i=6, the standard Int32, which the tests expect to see as variant type 3.
  std::function<NodeId(const NodeId&)> dataType = [](const NodeId&) { return NodeId(0, 6u); };
  // Large enough that most lists here go out in one page. Tests of paging lower it: with 2, five
  // variables take three pages.
  size_t pageSize = 1000;
  // Returns true when it answered the request.
  std::function<bool(PeerConnection&, const Request&)> intercept;
  // Per page: may change the result before it goes out (a status; a point, "new" for a fresh
  // one at the same offset).
  std::function<void(const NodeId&, size_t offset, opcua::BrowseResult&)> page;
  // Counts BrowseNext requests, not the points in them. It is atomic because requests are answered
  // while the test's own thread is busy with the client.
  std::atomic<int> browseNexts{0};

  FakeServer server;
  // Null until Connect; the tests also take the endpoint from it that failure texts begin with.
  std::unique_ptr<FakePeer> peer;

  ScriptedSpace() {
    // The callback keeps a pointer to this object, so the object must stay where it is for as long
    // as the server may call.
    server.onService = [this](PeerConnection& c, const Request& r) { return Answer(c, r); };
  }

  // Starts the peer and connects a client to it. Set the functions above beforehand, since the
  // peer may call them from then on. The ten second timeouts make a request without an answer fail
  // rather than hang the test.
  std::shared_ptr<opcua::Client> Connect() {
    peer = std::make_unique<FakePeer>([this](PeerConnection& c) { server.Serve(c); });
    opcua::ClientOptions options;
    options.connectTimeout = options.requestTimeout = std::chrono::seconds(10);
    return opcua::Client::Connect(peer->endpoint(), options);
  }

  // The point is the index of a new entry as decimal text: the first is "0", the next "1". Entries
  // are never removed, so a point can be resolved any number of times, and tests can fill the
  // table beforehand to know which numbers stand for what.
  std::string Point(const NodeId& node, size_t offset) {
    std::lock_guard lock(mutex_);
    points_.emplace_back(node, offset);
    return std::to_string(points_.size() - 1);
  }
  // Throws for text that is not a number or names no entry, so a test that hands out its own
  // points must have created their entries first.
  std::pair<NodeId, size_t> Resolve(const std::string& point) {
    std::lock_guard lock(mutex_);
    return points_.at(std::stoul(point));
  }

  // Cuts one page out of the node's full list. With a page size of 2 and five variables, the
  // offsets are 0, 2 and 4; the first two pages carry a point for the next offset and the last,
  // with one variable, carries none.
  opcua::BrowseResult Page(const NodeId& node, size_t offset, bool inverse) {
    std::vector<ReferenceDescription> all;
    // The inverse list holds the supertype at most, over reference type 45, HasSubtype. Its
    // direction is not kept in a point, which works because one reference never fills more than a
    // page.
    if (inverse) {
      if (std::optional<NodeId> super = supertype(node))
        all.push_back(Ref(*super, "super", opcua::NodeClass::DataType, 45));
    } else {
      all = references(node);
    }
    opcua::BrowseResult result;
    // An offset past the end of the list is allowed: the end falls below it, the loop adds nothing
    // and no point is made. The test with endless methods relies on this, as its pages are filled
    // by the hook alone.
    size_t end = std::min(all.size(), offset + pageSize);
    for (size_t i = offset; i < end; ++i) result.references.push_back(all[i]);
    if (end < all.size()) result.continuationPoint = Point(node, end);
    // Runs after the regular point was made, so a hook that overwrites the point leaves an unused
    // entry in the table.
    if (page) page(node, offset, result);
    // The fresh point has this page's own offset, not the next one, so following it serves the
    // same place again under a new name.
    if (result.continuationPoint == "new") result.continuationPoint = Point(node, offset);
    return result;
  }

 private:
  bool Answer(PeerConnection& c, const Request& r) {
    // Comes first, so a test can refuse a request before any of it is served and before
    // browseNexts counts it.
    if (intercept && intercept(c, r)) return true;
    switch (opcua::MessageTypeId(r.body)) {
      case opcua::BrowseRequest::kTypeId: {
        opcua::BrowseResponse response;
        // Results go out in the order of the requested nodes, because the client matches them by
        // position.
        for (const auto& d : opcua::DecodeMessage<opcua::BrowseRequest>(r.body).nodesToBrowse)
          response.results.push_back(
              Page(d.nodeId, 0, d.direction == opcua::BrowseDirection::Inverse));
        c.Answer(r, opcua::EncodeMessage(response));
        return true;
      }
      case opcua::BrowseNextRequest::kTypeId: {
        ++browseNexts;
        opcua::BrowseNextResponse response;
        for (const std::string& p :
             opcua::DecodeMessage<opcua::BrowseNextRequest>(r.body).continuationPoints) {
          auto [node, offset] = Resolve(p);
          // Forward only: an inverse list always fits in its first page.
          response.results.push_back(Page(node, offset, false));
        }
        c.Answer(r, opcua::EncodeMessage(response));
        return true;
      }
      case opcua::ReadRequest::kTypeId: {
        opcua::ReadResponse response;
        for (const auto& id : opcua::DecodeMessage<opcua::ReadRequest>(r.body).nodesToRead)
          response.results.push_back(AttributeOf(id));
        c.Answer(r, opcua::EncodeMessage(response));
        return true;
      }
    }
    // Other services are reported as not answered here.
    return false;
  }

  // Only the data type depends on the node. Value rank -1 makes each variable a scalar, and access
  // level 3 sets the bits for reading and writing. Any other attribute reads as Int32 0.
  opcua::DataValue AttributeOf(const opcua::ReadValueId& id) {
    opcua::DataValue v;
    v.hasValue = true;
    switch (id.attributeId) {
      case opcua::attr::kDataType:
        v.value = {opcua::BuiltinType::NodeId, false, {dataType(id.nodeId)}, {}};
        break;
      case opcua::attr::kValueRank:
        v.value = {opcua::BuiltinType::Int32, false, {int32_t{-1}}, {}};
        break;
      case opcua::attr::kAccessLevel:
      case opcua::attr::kUserAccessLevel:
        v.value = {opcua::BuiltinType::Byte, false, {uint8_t{3}}, {}};
        break;
      default:
        v.value = {opcua::BuiltinType::Int32, false, {int32_t{0}}, {}};
    }
    return v;
  }

  // Guards points_, which the tests extend from their own thread while the peer adds and resolves
  // points for requests.
  std::mutex mutex_;
  std::vector<std::pair<NodeId, size_t>> points_;
};

UaAddressSpace::Limits Limits(uint32_t perBrowse = 100, uint32_t perRead = 500,
                              uint32_t points = 0) {
  // Filled by position, so the order must follow the struct. maxNodes is not set here; tests that
  // need a low cap assign it afterwards.
  return {perBrowse, perRead, points, 4};
}

// Objects holds folders F0..F9, each with variables V0..V4.
std::vector<ReferenceDescription> Folders(const NodeId& node) {
  std::vector<ReferenceDescription> refs;
  // i=85 is the standard Objects folder, the root that every test here starts from.
  if (node == NodeId(0, 85u)) {
    for (int f = 0; f < 10; ++f)
      refs.push_back(
          Ref(Node("F" + std::to_string(f)), "F" + std::to_string(f), opcua::NodeClass::Object));
  } else if (std::get<std::string>(node.identifier).size() == 2) {
    // Only two-character names such as "F3" get here. A variable such as "F3.V0" has five
    // characters and so lists nothing.
    const std::string folder = std::get<std::string>(node.identifier);
    for (int v = 0; v < 5; ++v)
      refs.push_back(Ref(Node(folder + ".V" + std::to_string(v)), "V" + std::to_string(v),
                         opcua::NodeClass::Variable));
  }
  return refs;
}

// Every folder's children names, and the data type of each variable, as one text.
std::string Everything(UaAddressSpace& space) {
  // Index 0 is the root. Asking for the children makes the space read what it lacks, so one call
  // drives all browsing and reading of the ten folders. A line reads "F0: V0/3 V1/3 ...", with the
  // variant type after the slash.
  std::string out;
  for (const auto& folder : space.children(0)) {
    out += platform::ToUtf8(folder.name) + ":";
    for (const auto& v : space.children(folder.index)) {
      out +=
          " " + platform::ToUtf8(v.name) + "/" + std::to_string(space.attributes(v.index).varType);
    }
    out += "\n";
  }
  return out;
}

// What Everything must give for Folders when nothing is lost, repeated or reordered. The 3 is the
// variant type of Int32, the default data type of the scripted space.
std::string FoldersText() {
  std::string out;
  for (int f = 0; f < 10; ++f) out += "F" + std::to_string(f) + ": V0/3 V1/3 V2/3 V3/3 V4/3\n";
  return out;
}

// Gives the error number in signed decimal, a space and the description. A call that succeeds
// yields "no failure", which then shows up as a plain mismatch; exceptions other than ComError
// pass through.
std::string FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ComError& e) {
    return std::to_string(e.number()) + " " + platform::ToUtf8(e.description());
  }
  return "no failure";
}

// Each case enforces something the limits given to the space do not mention, and the resulting
// text must still be the same as from a server without limits.
TEST(UaAddressSpaceLimits, LimitsTheServerEnforcesWithoutStatingThemAreRetried) {
  struct Case {
    const char* name;
    // Installs the hooks on the space before it connects.
    std::function<void(ScriptedSpace&)> arrange;
  };
  const Case cases[] = {
      {"BadTooManyOperations: batches are halved",
       [](ScriptedSpace& s) {
         s.intercept = [](PeerConnection& c, const Request& r) {
           // Stays 0 for services other than Browse and Read, which therefore pass.
           size_t n = 0;
           if (opcua::MessageTypeId(r.body) == opcua::BrowseRequest::kTypeId)
             n = opcua::DecodeMessage<opcua::BrowseRequest>(r.body).nodesToBrowse.size();
           if (opcua::MessageTypeId(r.body) == opcua::ReadRequest::kTypeId)
             n = opcua::DecodeMessage<opcua::ReadRequest>(r.body).nodesToRead.size();
           // The space is told it may send 8 nodes per Browse and 40 per Read, so it has to shrink
           // its batches to 3 or fewer by itself.
           if (n <= 3) return false;
           // The whole request fails with a fault, unlike the next two cases, where single results
           // carry the bad status.
           opcua::ServiceFault fault;
           fault.header.serviceResult = opcua::status::kBadTooManyOperations;
           c.Answer(r, opcua::EncodeMessage(fault));
           return true;
         };
       }},
      {"BadNoContinuationPoints: fewer points are held",
       [](ScriptedSpace& s) {
         s.pageSize = 2;
         // Two nodes at a time may hold a point; the server states no limit.
         auto held = std::make_shared<std::set<std::string>>();
         auto mutex = std::make_shared<std::mutex>();
         s.page = [held, mutex](const NodeId& node, size_t offset, opcua::BrowseResult& result) {
           std::lock_guard lock(*mutex);
           // The last page of a continued list frees the node's place. For a folder of five
           // variables that is the page at offset 4.
           if (offset > 0 && result.continuationPoint.empty()) held->erase(opcua::ToString(node));
           // Later pages keep the place they have, and a list that fits in one page needs none.
           if (offset > 0 || result.continuationPoint.empty()) return;
           // A third node gets the status with no point and no references, so it has to be browsed
           // again once a place is free.
           if (held->size() >= 2)
             result = {opcua::status::kBadNoContinuationPoints, "", {}};
           else
             held->insert(opcua::ToString(node));
         };
       }},
      {"BadContinuationPointInvalid: the node is browsed again",
       [](ScriptedSpace& s) {
         s.pageSize = 2;
         auto forgotten = std::make_shared<std::set<std::string>>();
         auto mutex = std::make_shared<std::mutex>();
         s.page = [forgotten, mutex](const NodeId& node, size_t offset,
                                     opcua::BrowseResult& result) {
           std::lock_guard lock(*mutex);
           // The insertion succeeds only once per node, so the first continuation is refused and
           // later ones work. The new browse starts at offset 0 and delivers V0 and V1 a second
           // time, yet each may appear only once in the expected text.
           if (offset > 0 && forgotten->insert(opcua::ToString(node)).second)
             result = {opcua::status::kBadContinuationPointInvalid, "", {}};
         };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSpace s;
    s.references = Folders;
    c.arrange(s);
    // Limits(8, 40) leaves the number of continuation points at 0, so the space learns of that
    // limit only from the refusals.
    UaAddressSpace space(s.Connect(), NodeId(0, 85u), Limits(8, 40));
    EXPECT_EQ(Everything(space), FoldersText());
  }
}

// Only F3 is broken. Reading it must end in an error instead of a shortened list, its neighbour F4
// must stay complete, and the number of BrowseNext requests must stay bounded.
TEST(UaAddressSpaceLimits, AListThatCannotBeCompletedFailsItsBranchNeverComesShort) {
  struct Case {
    const char* name;
    std::function<void(const NodeId&, size_t, opcua::BrowseResult&)> page;
    std::string failure;
  };
  // The status is shown as a signed number: 0x804A0000 becomes -2142633984. "EP" takes the place
  // of the peer's endpoint.
  const std::string prefix = std::to_string(int32_t(opcua::status::kBadContinuationPointInvalid)) +
                             " EP: Browse of ns=1;s=F3: ";
  const Case cases[] = {
      {"the same page and point again and again",
       [](const NodeId&, size_t offset, opcua::BrowseResult& r) {
         // The first BrowseNext brings V2 and V3 together with point "7". Following "7" gives
         // offset 2 again: the same two references and the same point, which is where the space
         // must give up.
         if (offset > 0) r.continuationPoint = "7";
       },
       prefix + "the server handed back the continuation point it was given with no new "
                "reference, so the list cannot be completed"},
      {"new points, but only references already sent",
       [](const NodeId&, size_t offset, opcua::BrowseResult& r) {
         // The first page stays genuine, with V0 and V1. After that each page repeats V0 under a
         // point not seen before, so comparing points cannot detect the loop; only counting pages
         // without a new reference can.
         if (offset == 0) return;
         r.references = {Ref(Node("F3.V0"), "V0", opcua::NodeClass::Variable)};
         r.continuationPoint = "new";
       },
       prefix + "the server sent 9 pages in a row without a new reference, so the list cannot "
                "be completed"},
      {"a point the server forgets every time",
       [](const NodeId&, size_t offset, opcua::BrowseResult& r) {
         // Browsing again, which helped in the test above, never gets further here, so the retries
         // must end and the server's status becomes the failure.
         if (offset > 0) r = {opcua::status::kBadContinuationPointInvalid, "", {}};
       },
       prefix + "BadContinuationPointInvalid (0x804A0000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSpace s;
    s.references = Folders;
    s.pageSize = 2;
    // Captures by reference, which holds because the case, the space and the peer all live through
    // this pass of the loop.
    s.page = [&](const NodeId& node, size_t offset, opcua::BrowseResult& r) {
      if (node == Node("F3")) c.page(node, offset, r);
    };
    // Point "7" and the made-up ones stand for F3 at offset 2.
    auto client = s.Connect();
    // Must happen before the address space starts to browse, so that these entries take the
    // numbers 0 to 7.
    for (int i = 0; i < 8; ++i) s.Point(Node("F3"), 2);
    UaAddressSpace space(client, NodeId(0, 85u), Limits());
    std::vector<UaAddressSpace::Child> folders = space.children(0);
    std::string failure = FailureOf([&] { space.children(folders[3].index); });
    size_t at = failure.find(s.peer->endpoint());
    // Makes the text comparable with the expected one, which was built before the endpoint was
    // known.
    if (at != std::string::npos) failure.replace(at, s.peer->endpoint().size(), "EP");
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(space.children(folders[4].index).size(), 5u);
    EXPECT_LT(s.browseNexts.load(), 40);
  }
}

TEST(UaAddressSpaceLimits, AServerWithoutEndMakesTheReadStopAtItsNodeCap) {
  ScriptedSpace s;
  // Every folder holds two new folders, for ever.
  s.references = [](const NodeId& node) {
    // The root has a numeric identifier, for which the string access would throw, so it is named
    // "N". Names grow by a letter per level, "Na", "Naa", so no node ever repeats and recognising
    // known nodes cannot end the read.
    std::string name = node == NodeId(0, 85u) ? "N" : std::get<std::string>(node.identifier);
    return std::vector<ReferenceDescription>{
        Ref(Node(name + "a"), name + "a", opcua::NodeClass::Object),
        Ref(Node(name + "b"), name + "b", opcua::NodeClass::Object)};
  };
  UaAddressSpace::Limits limits = Limits();
  // Level d has 2^d nodes: the root and the first eight levels make 511, and the ninth would bring
  // the total to 1023, so the cap is hit within that level.
  limits.maxNodes = 1000;
  UaAddressSpace space(s.Connect(), NodeId(0, 85u), limits);
  std::string failure = FailureOf([&] { space.allVariables(); });
  EXPECT_EQ(failure, std::to_string(automation::hr::kOutOfMemory) + " " + s.peer->endpoint() +
                         ": the address space has more than 1000 nodes; the read stops there");
  // The cap is checked before nodes are added, so the count may reach it but not pass it.
  EXPECT_LE(space.nodeCount(), 1000u);
}

TEST(UaAddressSpaceLimits, EndlessReferencesTheTreeDoesNotShowFailTheirNodeAtTheCap) {
  ScriptedSpace s;
  s.pageSize = 50;
  s.references = [](const NodeId& node) {
    std::vector<ReferenceDescription> refs;
    if (node == NodeId(0, 85u)) {
      refs.push_back(Ref(Node("Box"), "Box", opcua::NodeClass::Object));
      refs.push_back(Ref(Node("Fine"), "Fine", opcua::NodeClass::Object));
    }
    return refs;
  };
  // Box: every page brings 50 new methods, for ever.
  s.page = [](const NodeId& node, size_t offset, opcua::BrowseResult& r) {
    // The references function gives Box nothing, so its pages come entirely from here.
    if (node != Node("Box")) return;
    r.references.clear();
    for (size_t i = 0; i < 50; ++i)
      r.references.push_back(
          Ref(Node("m" + std::to_string(offset + i)), "m", opcua::NodeClass::Method, 47));
    // Works as a point because the table is filled below so that entry i means Box at offset i:
    // "50" resolves to offset 50, whose page names m50 to m99.
    r.continuationPoint = std::to_string(offset + 50);
  };
  UaAddressSpace::Limits limits = Limits();
  // The methods do not show in the tree, so this test needs the cap to apply to the references
  // listed for one node. At 50 a page, the 21st page goes beyond 1000.
  limits.maxNodes = 1000;
  auto client = s.Connect();
  // Goes well past offset 1000, so the points stay valid until the cap is reached.
  for (size_t i = 0; i < 2000; ++i) s.Point(Node("Box"), i);
  UaAddressSpace space(client, NodeId(0, 85u), limits);
  std::vector<UaAddressSpace::Child> children = space.children(0);
  EXPECT_EQ(FailureOf([&] { space.children(children[0].index); }),
            std::to_string(int32_t(opcua::status::kBadContinuationPointInvalid)) + " " +
                s.peer->endpoint() +
                ": Browse of ns=1;s=Box: the server lists more than 1000 references for the node");
  // The sibling can still be read after Box has failed; it is simply empty.
  EXPECT_TRUE(space.children(children[1].index).empty());
}

TEST(UaAddressSpaceLimits, ALatticeOfFoldersListsWithinItsBudgetThenFails) {
  ScriptedSpace s;
  // Level d holds two folders, each referencing both of level d + 1: 2^d paths, 2d nodes.
  constexpr int kDepth = 40;
  s.references = [](const NodeId& node) {
    // stoi reads the leading digits and ignores the side letter: "3a" gives 3, so its references
    // lead to level 4. Folders of level 39 give 40 and list nothing.
    int level = node == NodeId(0, 85u) ? 0 : std::stoi(std::get<std::string>(node.identifier)) + 1;
    std::vector<ReferenceDescription> refs;
    if (level >= kDepth) return refs;
    for (const char* side : {"a", "b"})
      refs.push_back(Ref(Node(std::to_string(level) + side), std::to_string(level) + side,
                         opcua::NodeClass::Object));
    return refs;
  };
  auto space = std::make_shared<UaAddressSpace>(s.Connect(), NodeId(0, 85u), Limits());
  automation::UaBrowser browser(
      space, [](const NodeId& id) { return platform::FromUtf8(opcua::ToString(id)); });
  // Depth first, as the control reads it.
  std::vector<std::pair<std::shared_ptr<const std::vector<platform::Variant>>, size_t>> stack;
  size_t listed = 0;
  std::string failure = FailureOf([&] {
    browser.showBranches();
    stack.emplace_back(browser.names(), 0);
    // Each entry holds the names of one open folder and the next one to enter. The shared pointer
    // keeps that list alive while the browser moves on to other folders.
    while (!stack.empty()) {
      auto& [names, next] = stack.back();
      if (next == names->size()) {
        stack.pop_back();
        browser.moveUp();
        continue;
      }
      // The index advances before the entry for the child is added, since growing the stack may
      // move its entries and invalidate both references.
      browser.moveDown((*names)[next++].asText());
      browser.showBranches();
      // The two names of the root are not included in this sum.
      listed += browser.names()->size();
      stack.emplace_back(browser.names(), 0);
    }
  });
  // Searching backwards from position 0 matches only at the start. The numbers inside the message
  // are left open, and just its fixed parts are compared.
  EXPECT_EQ(
      failure.rfind(
          std::to_string(automation::hr::kOutOfMemory) + " The tree would list more than ", 0),
      0u)
      << failure;
  EXPECT_NE(failure.find(" nodes read (nodes on very many paths); the read stops there"),
            std::string::npos);
  EXPECT_LE(listed, automation::UaBrowser::kListedPerNode * space->nodeCount());
}

TEST(UaAddressSpaceTypes, EachDataTypeIsResolvedOnceHoweverLongItsChain) {
  ScriptedSpace s;
  constexpr int kChain = 3000;
  s.references = [](const NodeId& node) {
    std::vector<ReferenceDescription> refs;
    if (node == NodeId(0, 85u)) {
      for (const char* v : {"Deep", "Cycle", "Plain"})
        refs.push_back(Ref(Node(v), v, opcua::NodeClass::Variable));
    }
    return refs;
  };
  // Deep: T3000 -> ... -> T1 -> Double; Cycle: C1 -> C2 -> C1; Plain: Int16.
  s.dataType = [](const NodeId& node) {
    // A chain of 3000 supertypes, which has to be followed to its end to find the Double.
    if (node == Node("Deep")) return NodeId(1, uint32_t{kChain});
    if (node == Node("Cycle")) return NodeId(2, 1u);
    return NodeId(0, 4u);
  };
  s.supertype = [](const NodeId& type) -> std::optional<NodeId> {
    const uint32_t n = std::get<uint32_t>(type.identifier);
    // Swaps 1 and 2, so each of the two types names the other as its supertype and the chain has
    // no end.
    if (type.namespaceIndex == 2) return NodeId(2, 3 - n);
    // T1 leads to i=11, the standard Double.
    return n == 1 ? NodeId(0, 11u) : NodeId(1, n - 1);
  };
  UaAddressSpace space(s.Connect(), NodeId(0, 85u), Limits());
  std::vector<int16_t> types;
  for (const auto& v : space.children(0)) types.push_back(space.attributes(v.index).varType);
  // In the order of the variables: 5 is the variant type of Double, 12 is the general Variant that
  // the cycle falls back to, and 2 is that of Int16.
  EXPECT_EQ(types, (std::vector<int16_t>{5, 12, 2}));
}

TEST(UaAddressSpaceNamespaces, ReferencesNamingTheirNamespaceByUriResolveAmongHundredsOfThousands) {
  ScriptedSpace s;
  constexpr int kNamespaces = 300'000;
  s.server.namespaces = {"http://opcfoundation.org/UA/"};
  // Makes the number in each URI equal to its index in the array, so the expected indexes can be
  // read off the names.
  for (int i = 1; i < kNamespaces; ++i) s.server.namespaces.push_back("urn:n" + std::to_string(i));
  s.server.namespaces.push_back("urn:n7");  // listed twice: the first counts
  s.references = [](const NodeId& node) {
    std::vector<ReferenceDescription> refs;
    if (node != NodeId(0, 85u)) return refs;
    // The last namespaces a NodeId can name, far down the array.
    for (int i = 0; i < 20000; ++i) {
      ReferenceDescription r = Ref(NodeId(0, "v" + std::to_string(i)), "V" + std::to_string(i),
                                   opcua::NodeClass::Variable);
      // The URI decides the namespace, not the index 0 given to the NodeId. The variables run from
      // urn:n65535 down to urn:n45536, so a search from the front for each one would pass tens of
      // thousands of entries.
      r.nodeId.namespaceUri = "urn:n" + std::to_string(65535 - i);
      refs.push_back(r);
    }
    // Unknown, and past the last index a NodeId can hold: left out.
    refs.push_back(Ref(NodeId(0, std::string("x")), "Unknown", opcua::NodeClass::Variable));
    refs.back().nodeId.namespaceUri = "urn:elsewhere";
    refs.push_back(Ref(NodeId(0, std::string("y")), "Far", opcua::NodeClass::Variable));
    // This URI is in the array, but its index 100000 does not fit the 16 bits of a namespace
    // index.
    refs.back().nodeId.namespaceUri = "urn:n100000";
    refs.push_back(Ref(NodeId(0, std::string("twice")), "Twice", opcua::NodeClass::Variable));
    refs.back().nodeId.namespaceUri = "urn:n7";
    return refs;
  };
  UaAddressSpace space(s.Connect(), NodeId(0, 85u), Limits());
  std::vector<UaAddressSpace::Child> children = space.children(0);
  // The 20000 variables and "Twice"; "Unknown" and "Far" are dropped without failing the list.
  ASSERT_EQ(children.size(), 20001u);
  EXPECT_EQ(opcua::ToString(space.nodeId(children[0].index)), "ns=65535;s=v0");
  EXPECT_EQ(platform::ToUtf8(children.back().name), "Twice");
  // The repeated urn:n7 sits at index 300000, so resolving to it would lose the reference, as with
  // "Far".
  EXPECT_EQ(opcua::ToString(space.nodeId(children.back().index)), "ns=7;s=twice");
}

}  // namespace
