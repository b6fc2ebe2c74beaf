// This file implements the command line of the benchmark server.
//
// Usage: oib_uaserver PORT [--variables N] [--max-refs N] [--max-cp N] [--max-browse N]
//                          [--max-read N] [--workers N] [--exit-with-stdin]
// PORT 0 takes a free port. --variables: the size of the generated address space (default
// 100000); --max-refs: references per node and Browse, the rest by BrowseNext; --max-cp:
// continuation points a session holds at most; --max-browse, --max-read: the OperationLimits
// it states; --workers: requests answered at once per connection; --exit-with-stdin: end when
// standard input ends. It prints "listening PORT" when it listens and runs until SIGINT or
// SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "tests/uaserver/BenchServer.h"

namespace {

uint32_t Number(int argc, char** argv, int i) {
  if (i >= argc) throw std::invalid_argument(std::string(argv[i - 1]) + " needs a number");
  uint32_t n = 0;
  const std::string_view text = argv[i];
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument(std::string(argv[i - 1]) + " needs a number, not " + argv[i]);
  return n;
}

uaserver::ServerOptions Parse(int argc, char** argv) {
  if (argc < 2) throw std::invalid_argument("usage: oib_uaserver PORT [options]");
  uaserver::ServerOptions options;
  const uint32_t port = Number(argc, argv, 1);
  if (port > 65535) throw std::invalid_argument("PORT is 0 to 65535");
  options.port = static_cast<uint16_t>(port);
  for (int i = 2; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--exit-with-stdin") continue;
    uint32_t* target = option == "--variables"    ? &options.variables
                       : option == "--max-refs"   ? &options.maxReferencesPerNode
                       : option == "--max-cp"     ? &options.maxContinuationPoints
                       : option == "--max-browse" ? &options.maxNodesPerBrowse
                       : option == "--max-read"   ? &options.maxNodesPerRead
                       : option == "--workers"    ? &options.workers
                                                  : nullptr;
    if (!target) throw std::invalid_argument("unknown option " + std::string(option));
    *target = Number(argc, argv, ++i);
  }
  if (options.workers == 0) throw std::invalid_argument("--workers needs at least 1");
  return options;
}

bool ExitsWithStdin(int argc, char** argv) {
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--exit-with-stdin") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const uaserver::ServerOptions options = Parse(argc, argv);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts
    uaserver::BenchServer server(options);
    std::printf("listening %u\n", unsigned{server.port()});
    std::fflush(stdout);
    if (ExitsWithStdin(argc, argv)) {
      std::thread([] {
        char c;
        while (::read(STDIN_FILENO, &c, 1) > 0) {
        }
        ::kill(::getpid(), SIGTERM);
      }).detach();
    }
    int signal = 0;
    sigwait(&signals, &signal);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "oib_uaserver: %s\n", e.what());
    return 2;
  }
}
