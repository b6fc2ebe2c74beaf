// The benchmark server: an OPC UA server on loopback over the generated address space, with
// SecurityPolicy None and anonymous sessions, fast enough that its client is the limit.
//
// It serves HEL/ACK, OPN/CLO, GetEndpoints, CreateSession, ActivateSession, CloseSession,
// Browse (with continuation points when a node has more references than a Browse hands out),
// BrowseNext and Read. Each connection has a thread that receives and reassembles requests and
// workers that answer them, several at once, writing the answers straight from the address
// space into the encoding.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/uaserver/BenchAddressSpace.h"

namespace uaserver {

struct ServerOptions {
  uint32_t variables = 100000;
  uint16_t port = 0;                   // 0: a free one
  uint32_t maxReferencesPerNode = 0;   // references one Browse hands out per node; 0: all
  uint32_t maxContinuationPoints = 0;  // held at once per session; 0: no limit
  uint32_t maxNodesPerBrowse = 0;      // the OperationLimits stated; 0: none
  uint32_t maxNodesPerRead = 0;
  uint32_t workers = 4;  // requests answered at once per connection
};

class BenchServer {
 public:
  // Listens on 127.0.0.1 at once; fails with std::runtime_error when it cannot.
  explicit BenchServer(const ServerOptions& options);
  ~BenchServer();
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;

  uint16_t port() const { return port_; }
  std::string endpoint() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }
  // BrowseNext requests answered so far (for tests of the continuation points).
  uint64_t browseNextCount() const { return browseNexts_; }
  // Reads of one Value alone answered so far (for tests of what a client reads again).
  uint64_t singleValueReads() const { return singleValueReads_; }

 private:
  class Connection;
  void Listen();

  ServerOptions options_;
  BenchAddressSpace space_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> browseNexts_{0};
  std::atomic<uint64_t> singleValueReads_{0};
  std::mutex connectionsMutex_;
  std::vector<std::thread> connections_;
  std::thread listener_;
};

}  // namespace uaserver
