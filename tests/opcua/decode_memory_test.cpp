// The memory a large answer takes while it is decoded: a child process reads one value of about
// 15 MiB from a scripted peer under an address-space limit of four times the answer above what
// it used before; an answer that decodes into more fails there with BadOutOfMemory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "FakePeer.h"
#include "opcua/Client.h"

namespace opcua {
namespace {

using testing::FakePeer;
using testing::FakeServer;
using testing::PeerConnection;

constexpr size_t kValueBytes = 15 << 20;

// The process's address space now, in bytes.
size_t AddressSpace() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

struct Case {
  const char* name;
  BuiltinType type;
  bool isArray;
};

// The value of a case: an array of kValueBytes of elements, or one ByteString of that size.
Variant Large(const Case& c) {
  Variant v{c.type, c.isArray, {}, {}, {}};
  if (c.isArray)
    v.packed.assign(kValueBytes, '\x01');
  else
    v.values.emplace_back(std::string(kValueBytes, 'x'));
  return v;
}

// In the child: 0 when the value came whole within the limit, 1 when the read failed.
int ReadUnderLimit(const std::string& endpoint, const Case& c) {
  try {
    auto client = Client::Connect(endpoint);
    const size_t limit = AddressSpace() + 4 * (kValueBytes + 4096);
    rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) return 3;
    const DataValue value = client->ReadAttribute(NodeId(2, uint32_t{1}));
    if (IsBad(value.status)) return 1;
    const size_t expected = c.isArray ? kValueBytes / FixedElementSize(c.type) : 1;
    return value.value.size() == expected ? 0 : 2;
  } catch (...) {
    return 1;
  }
}

TEST(DecodeMemoryTest, ALargeValueDecodesWithinFourTimesItsAnswer) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory leaves no address space to limit";
#endif
  const Case cases[] = {
      {"Byte array", BuiltinType::Byte, true},
      {"Boolean array", BuiltinType::Boolean, true},
      {"Double array", BuiltinType::Double, true},
      {"ByteString", BuiltinType::ByteString, false},
  };
  for (const Case& c : cases) {
    FakeServer server;
    const std::string answer = [&] {
      ReadResponse response;
      response.results = {DataValue{true, Large(c), status::kGood, 0, 0, 0, 0}};
      return EncodeMessage(response);
    }();
    server.onService = [&](PeerConnection& pc, const FakeServer::Request& r) {
      pc.Answer(r, answer);
      return true;
    };
    FakePeer peer([&](PeerConnection& pc) { server.Serve(pc); });
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(ReadUnderLimit(peer.endpoint(), c));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
  }
}

}  // namespace
}  // namespace opcua
