// This file implements the floor client of the OPC UA benchmark: the plainest batched reading of
// a whole address space on src/opcua, to which the control's Browse is compared.
//
// Usage: oib_ua_floor ENDPOINT
// Breadth-first from the Objects folder: Browse of 500 nodes a request, BrowseNext for the
// continuation points, Read of DataType, ValueRank, AccessLevel, UserAccessLevel and Value of
// every Variable in requests of 2,500, four requests in flight; the results go into flat
// arrays. It prints "variables N folders F" and exits 0, or the failure and exits 1.
#include <cstdio>
#include <deque>
#include <future>
#include <string>
#include <variant>
#include <vector>

#include "opcua/Client.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace {

constexpr size_t kNodesPerBrowse = 500;
// Counts attribute values, not Variables: with five attributes each, one Read covers 2,500 / 5 =
// 500 Variables.
constexpr size_t kValuesPerRead = 2500;
constexpr size_t kInFlight = 4;
// The order matters: Take finds each answer by its position here, d[0] for the DataType to d[4]
// for the Value.
constexpr uint32_t kAttributes[] = {opcua::attr::kDataType, opcua::attr::kValueRank,
                                    opcua::attr::kAccessLevel, opcua::attr::kUserAccessLevel,
                                    opcua::attr::kValue};
constexpr size_t kPerVariable = std::size(kAttributes);

// What the reading found, one entry per Variable.
struct Variables {
  // Browse answers fill ids and names; the other columns grow only as Read answers arrive, so they
  // are shorter until the run is complete.
  std::vector<opcua::NodeId> ids;
  std::vector<std::string> names;
  std::vector<opcua::NodeId> dataTypes;
  std::vector<int32_t> valueRanks;
  std::vector<uint8_t> accessLevels, userAccessLevels;
  std::vector<int32_t> arrayLengths;  // -1 for a scalar
};

// The first element of the value as a T. A bad status, an empty value or one that is not a number
// gives zero, which the caller can't tell from a real 0.
template <class T>
T NumberOf(const opcua::DataValue& v) {
  if (opcua::IsBad(v.status) || v.value.size() == 0) return T{};
  return std::visit(
      [](const auto& x) -> T {
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(x)>>) return static_cast<T>(x);
        return T{};
      },
      v.value.at(0));
}

// Walks the address space on one thread. Browse answers feed folders_, points_ and variables_,
// from which SendMore makes the next requests; Read answers fill in the rows of the Variables
// found.
class Floor {
 public:
  explicit Floor(const std::string& endpoint) : client_(opcua::Client::Connect(endpoint)) {
    folders_.push_back(opcua::NodeId(0, opcua::ids::kObjectsFolder));
  }

  // Answers are taken oldest first, whichever arrives first. The Take for reads relies on this: it
  // resizes the columns to the end of its own batch, so an earlier batch taken late would cut off
  // later rows. A failed request throws out of get() and ends the run.
  void Run() {
    while (SendMore() || !flight_.empty()) {
      Request request = std::move(flight_.front());
      flight_.pop_front();
      if (request.read) {
        Take(request, request.values.get());
      } else {
        for (opcua::BrowseResult& result : request.browsed.get()) Take(result);
      }
    }
    client_->Close();
  }

  const Variables& variables() const { return variables_; }
  size_t folderCount() const { return folderCount_; }

 private:
  struct Request {
    bool read = false;
    size_t first = 0;  // of the Variables read
    size_t count = 0;
    std::future<std::vector<opcua::BrowseResult>> browsed;
    std::future<std::vector<opcua::DataValue>> values;
  };

  // Fills the window; false when there is nothing to send.
  bool SendMore() {
    // Pages already begun come before new folders, and folders before reads. A read waits for a
    // full batch unless nothing is in flight: of 1,200 unread Variables, two batches of 500 go
    // out, and the last 200 follow once the window is empty.
    while (flight_.size() < kInFlight) {
      if (!points_.empty()) {
        std::vector<opcua::ByteString> points;
        while (!points_.empty() && points.size() < kNodesPerBrowse) {
          points.push_back(std::move(points_.front()));
          points_.pop_front();
        }
        flight_.push_back({false, 0, 0, client_->BrowseNext(std::move(points), false), {}});
      } else if (!folders_.empty()) {
        std::vector<opcua::BrowseDescription> nodes;
        while (!folders_.empty() && nodes.size() < kNodesPerBrowse) {
          opcua::BrowseDescription d;
          d.nodeId = std::move(folders_.front());
          // Take queues every node that is not a Variable as a folder, so a wider mask would have
          // other classes browsed too.
          d.nodeClassMask = 1 | 2;
          // Just the fields that Take looks at.
          d.resultMask = opcua::result_mask::kReferenceType | opcua::result_mask::kIsForward |
                         opcua::result_mask::kNodeClass | opcua::result_mask::kBrowseName;
          nodes.push_back(std::move(d));
          folders_.pop_front();
        }
        flight_.push_back({false, 0, 0, client_->Browse(std::move(nodes), 0), {}});
      } else if (unread_ < variables_.ids.size() &&
                 (variables_.ids.size() - unread_ >= kValuesPerRead / kPerVariable ||
                  flight_.empty())) {
        const size_t count =
            std::min(kValuesPerRead / kPerVariable, variables_.ids.size() - unread_);
        std::vector<opcua::ReadValueId> reads;
        reads.reserve(count * kPerVariable);
        for (size_t i = unread_; i < unread_ + count; ++i)
          for (uint32_t attribute : kAttributes)
            reads.push_back({variables_.ids[i], attribute, {}, {}});
        flight_.push_back({true, unread_, count, {}, client_->Read(std::move(reads))});
        // Moved on when sending, not when answered, so that the next request in the window doesn't
        // read the same Variables again.
        unread_ += count;
      } else {
        break;
      }
    }
    return !flight_.empty();
  }

  void Take(opcua::BrowseResult& result) {
    if (opcua::IsBad(result.status))
      throw std::runtime_error("Browse: " + opcua::StatusCodeText(result.status));
    for (opcua::ReferenceDescription& r : result.references) {
      // Following a reference backwards would lead from a child up to its parent again; properties
      // are left out of the count of Variables.
      if (!r.isForward || r.referenceTypeId == opcua::NodeId(0, opcua::ids::kHasProperty)) continue;
      if (r.nodeClass == opcua::NodeClass::Variable) {
        variables_.ids.push_back(std::move(r.nodeId.nodeId));
        variables_.names.push_back(std::move(r.browseName.name));
      } else {
        // The Objects folder is queued by the constructor, so it is not in this count.
        folders_.push_back(std::move(r.nodeId.nodeId));
        ++folderCount_;
      }
    }
    if (!result.continuationPoint.empty()) points_.push_back(std::move(result.continuationPoint));
  }

  void Take(const Request& request, const std::vector<opcua::DataValue>& values) {
    Variables& v = variables_;
    v.dataTypes.resize(request.first + request.count);
    v.valueRanks.resize(request.first + request.count);
    v.accessLevels.resize(request.first + request.count);
    v.userAccessLevels.resize(request.first + request.count);
    v.arrayLengths.resize(request.first + request.count);
    for (size_t i = 0; i < request.count; ++i) {
      // Answers lie in the order of the request, five per Variable: i = 3 in a batch with first =
      // 500 has values 15 to 19 and goes to row 503.
      const opcua::DataValue* d = &values[i * kPerVariable];
      const size_t at = request.first + i;
      // Without a NodeId in the answer the row keeps its default-constructed type.
      if (!d[0].value.values.empty())
        if (const auto* type = std::get_if<opcua::NodeId>(&d[0].value.values.front()))
          v.dataTypes[at] = *type;
      v.valueRanks[at] = NumberOf<int32_t>(d[1]);
      v.accessLevels[at] = NumberOf<uint8_t>(d[2]);
      v.userAccessLevels[at] = NumberOf<uint8_t>(d[3]);
      // An empty array gives 0, so it stays distinct from a scalar.
      v.arrayLengths[at] = d[4].value.isArray ? static_cast<int32_t>(d[4].value.size()) : -1;
    }
  }

  std::unique_ptr<opcua::Client> client_;
  std::deque<opcua::NodeId> folders_;
  std::deque<opcua::ByteString> points_;
  // Oldest request first, at most kInFlight.
  std::deque<Request> flight_;
  Variables variables_;
  // Index of the first Variable not yet asked for; those before it are answered or in flight.
  size_t unread_ = 0;
  size_t folderCount_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: oib_ua_floor ENDPOINT\n");
    // A wrong call has its own exit code, apart from the 1 of a failed run.
    return 2;
  }
  // Connecting happens in the constructor, so a failure there is reported like one during the run.
  try {
    Floor floor(argv[1]);
    floor.Run();
    std::printf("variables %zu folders %zu\n", floor.variables().ids.size(), floor.folderCount());
    return 0;
  } catch (const platform::ComError& e) {
    std::fprintf(stderr, "oib_ua_floor: %s\n", platform::ToUtf8(e.description()).c_str());
  } catch (const std::exception& e) {
    // Also reached by the bad Browse status that Take throws.
    std::fprintf(stderr, "oib_ua_floor: %s\n", e.what());
  }
  return 1;
}
