// This file implements the Client: choosing an endpoint, the session, and the services as
// asynchronous calls over the secure channel.
#include "opcua/Client.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "opcua/EndpointChoice.h"
#include "opcua/Failure.h"
#include "opcua/SecureChannel.h"
#include "opcua/SecureConnect.h"

namespace opcua {

namespace {

constexpr const char* kUaNamespace = "http://opcfoundation.org/UA/";
constexpr std::chrono::milliseconds kCloseTimeout{2000};
// An idle session is read at a third of its timeout, but never more often than every second
// (a server that grants a tiny timeout must not keep the client busy) and at least every two
// minutes (a server that grants an endless one still sees the client).
constexpr std::chrono::milliseconds kShortestKeepAlive{1000};
constexpr std::chrono::milliseconds kLongestKeepAlive{120000};

// The keep-alive interval for the session timeout the server granted; a timeout that is no
// number falls back to the one asked for. The conversion to an integer happens only within the
// bounds, whatever the server sent (NaN, infinities, 1e300).
std::chrono::milliseconds KeepAliveInterval(double revisedTimeout,
                                            std::chrono::milliseconds requested) {
  const double timeout =
      std::isnan(revisedTimeout) ? static_cast<double>(requested.count()) : revisedTimeout;
  const double third = std::clamp(timeout / 3, static_cast<double>(kShortestKeepAlive.count()),
                                  static_cast<double>(kLongestKeepAlive.count()));
  return std::chrono::milliseconds(static_cast<int64_t>(third));
}

uint32_t LimitValue(const DataValue& v) {
  if (IsBad(v.status) || v.value.isArray || v.value.size() != 1) return 0;
  return std::visit(
      [](const auto& x) -> uint32_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
          return x > 0 && static_cast<uint64_t>(x) <= UINT32_MAX ? static_cast<uint32_t>(x) : 0;
        }
        return 0;
      },
      v.value.at(0));
}

}  // namespace

class Client::Impl {
 public:
  Impl(std::string url, const ClientOptions& options)
      : url_(std::move(url)), options_(options), channel_(SecureChannel::Open(url_, options)) {}
  ~Impl() { Close(); }

  // Sends a request and hands its answer, decoded and checked, to `extract` on the reader
  // thread; the future holds what extract returns or the failure.
  template <class Response, class Request, class Extract>
  auto Call(Request request, std::string what, Extract extract,
            std::chrono::milliseconds timeout = std::chrono::milliseconds::zero())
      -> std::future<decltype(extract(std::declval<Response&>()))> {
    if (timeout == std::chrono::milliseconds::zero()) timeout = options_.requestTimeout;
    using Result = decltype(extract(std::declval<Response&>()));
    request.header.authenticationToken = authenticationToken_;
    request.header.timestamp = DateTimeNow();
    const uint32_t handle = ++requestHandle_;
    request.header.requestHandle = handle;
    request.header.timeoutHint = static_cast<uint32_t>(timeout.count());
    lastRequest_ = Clock::now();
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> result = promise->get_future();
    channel_->Send(
        EncodeMessage(request), Clock::now() + timeout, what,
        [promise, what, handle, extract = std::move(extract), url = url_](Reply reply) mutable {
          try {
            auto response = DecodeResponse<Response>(url, what, handle, reply);
            promise->set_value(extract(response));
          } catch (...) {
            promise->set_exception(std::current_exception());
          }
        });
    return result;
  }

  // Waits until the reply handler has run, so calling it on the thread that runs those handlers
  // would block for good.
  template <class Response, class Request>
  Response CallBlocking(Request request, std::string what) {
    return Call<Response>(std::move(request), std::move(what),
                          [](Response& r) { return std::move(r); })
        .get();
  }

  // The results of a service whose results run parallel to its operations.
  template <class Response>
  auto Results(size_t expected, const std::string& what) {
    return [expected, what, url = url_](Response& r) {
      // Callers match results to operations by position, and ReadOne takes front() unchecked; both
      // rely on this count.
      if (r.results.size() != expected) {
        throw ConnectionError(url, what + " answered " + std::to_string(r.results.size()) +
                                       " results for " + std::to_string(expected) + " operations");
      }
      return std::move(r.results);
    };
  }

  void OpenSession() {
    GetEndpointsRequest endpoints;
    endpoints.endpointUrl = url_;
    endpoint_ = ChooseEndpoint(
        url_, CallBlocking<GetEndpointsResponse>(endpoints, "GetEndpoints").endpoints,
        options_.security);
    SessionSecurity security = Secure();

    CreateSessionRequest create;
    create.clientDescription.applicationUri = applicationUri_;
    create.clientNonce = security.clientNonce();
    create.clientCertificate = security.clientCertificate();
    create.clientDescription.applicationName.text = options_.applicationName;
    create.endpointUrl = url_;
    create.sessionName = options_.sessionName;
    create.requestedSessionTimeout = static_cast<double>(options_.sessionTimeout.count());
    create.maxResponseMessageSize = options_.maxMessageSize;
    const auto session = CallBlocking<CreateSessionResponse>(create, "CreateSession");
    security.CheckServerSignature(session);
    authenticationToken_ = session.authenticationToken;
    sessionOpen_ = true;
    keepAliveInterval_ = KeepAliveInterval(session.revisedSessionTimeout, options_.sessionTimeout);

    ActivateSessionRequest activate;
    activate.clientSignature = security.ClientSignature(session);
    SessionSecurity::UserToken user = security.MakeUserToken(
        options_.security.user, session.serverCertificate, session.serverNonce);
    activate.userIdentityToken = std::move(user.token);
    activate.userTokenSignature = std::move(user.signature);
    try {
      CallBlocking<ActivateSessionResponse>(activate, "ActivateSession");
    } catch (const platform::ComError& e) {
      throw ExplainSessionFailure(e, url_, ownCertificateFile_, options_.security.user);
    }

    const DataValue namespaces = ReadOne(NodeId(0, ids::kServerNamespaceArray), attr::kValue);
    if (!IsBad(namespaces.status) && namespaces.value.type == BuiltinType::String) {
      for (const Scalar& uri : namespaces.value.values) {
        namespaceArray_.push_back(std::get<std::string>(uri));
      }
    }
    if (namespaceArray_.empty()) namespaceArray_.push_back(kUaNamespace);
  }

  // An endpoint that signs gets a channel of its own in place of the one without security
  // that GetEndpoints went over.
  SessionSecurity Secure() {
    if (endpoint_.securityMode == MessageSecurityMode::None) {
      return SessionSecurity(url_, endpoint_, {});
    }
    SecuredChannel secured = OpenSecuredChannel(url_, endpoint_, options_);
    channel_->Close();
    channel_ = std::move(secured.channel);
    channelUrl_ = std::move(secured.url);
    applicationUri_ = std::move(secured.applicationUri);
    ownCertificateFile_ = std::move(secured.ownCertificateFile);
    return std::move(*secured.session);
  }

  std::future<std::vector<BrowseResult>> Browse(std::vector<BrowseDescription> nodes,
                                                uint32_t maxReferencesPerNode) {
    BrowseRequest request;
    request.requestedMaxReferencesPerNode = maxReferencesPerNode;
    // Counted before the move, which leaves the vector's size unspecified.
    const size_t n = nodes.size();
    request.nodesToBrowse = std::move(nodes);
    return Call<BrowseResponse>(std::move(request), "Browse", Results<BrowseResponse>(n, "Browse"));
  }

  std::future<std::vector<BrowseResult>> BrowseNext(std::vector<ByteString> points, bool release) {
    BrowseNextRequest request;
    request.releaseContinuationPoints = release;
    const size_t n = points.size();
    request.continuationPoints = std::move(points);
    return Call<BrowseNextResponse>(std::move(request), "BrowseNext",
                                    Results<BrowseNextResponse>(n, "BrowseNext"));
  }

  std::future<std::vector<DataValue>> Read(std::vector<ReadValueId> nodes) {
    ReadRequest request;
    const size_t n = nodes.size();
    request.nodesToRead = std::move(nodes);
    // A value's source time is what an item's timestamp shows (OPC 10000-4 §5.10.2).
    request.timestampsToReturn = TimestampsToReturn::Source;
    return Call<ReadResponse>(std::move(request), "Read", Results<ReadResponse>(n, "Read"));
  }

  // A failed service call throws from get(), but a bad status for the node itself comes back
  // inside the DataValue.
  DataValue ReadOne(const NodeId& node, uint32_t attributeId) {
    ReadValueId id;
    id.nodeId = node;
    id.attributeId = attributeId;
    return Read({id}).get().front();
  }

  // One node per Read, all in flight at once: a server may allow fewer than three per Read.
  OperationLimits Limits() {
    // Held while the reads are in flight, so concurrent callers wait and then share the stored
    // result instead of reading again.
    std::lock_guard lock(limitsMutex_);
    if (!limits_) {
      const uint32_t nodes[] = {ids::kMaxNodesPerBrowse, ids::kMaxNodesPerRead,
                                ids::kMaxBrowseContinuationPoints};
      std::vector<std::future<std::vector<DataValue>>> reads;
      for (uint32_t node : nodes) {
        ReadValueId value;
        value.nodeId = NodeId(0, node);
        reads.push_back(Read({value}));
      }
      uint32_t values[3];
      // Reads are collected in the order of the nodes array, which must match the fields of
      // OperationLimits. If a get() throws, limits_ stays empty and the next call tries again.
      for (size_t i = 0; i < 3; ++i) values[i] = LimitValue(reads[i].get().front());
      limits_ = OperationLimits{values[0], values[1], values[2]};
    }
    return *limits_;
  }

  // Keeps an idle session from timing out on the server: after a third of the session timeout
  // without requests, it reads the server state.
  void StartKeepAlive() {
    // Started after OpenSession, which sets the interval used here.
    keepAlive_ = std::thread([this] {
      std::unique_lock lock(keepAliveMutex_);
      while (
          !keepAliveWake_.wait_for(lock, keepAliveInterval_, [this] { return closed_.load(); })) {
        // Each wake-up only checks how long the session has been idle. With a 20 s interval and a
        // request 1 s after a wake-up, the next check sees 19 s and skips, and the one after reads
        // at 39 s, still within a 60 s timeout.
        if (Clock::now() - lastRequest_.load() < keepAliveInterval_) continue;
        // Released during the read so that Close can take the mutex and notify; Close then waits
        // for the read in join().
        lock.unlock();
        try {
          ReadOne(NodeId(0, ids::kServerStatusState), attr::kValue);
        } catch (const platform::ComError&) {
          // The channel keeps the failure; the next request reports it.
        }
        lock.lock();
      }
    });
  }

  void Close() {
    // The exchange lets one caller do the work. Later calls, including the one from the
    // destructor, return at once, possibly before the first has finished.
    if (closed_.exchange(true)) return;
    {
      // closed_ is already true. Taking the mutex ensures the thread is either waiting or will
      // test closed_ again, so the wake-up cannot fall between its test and its sleep.
      std::lock_guard lock(keepAliveMutex_);
      keepAliveWake_.notify_all();
    }
    // Joined before CloseSession, so no keep-alive read is sent on a session being closed.
    if (keepAlive_.joinable()) keepAlive_.join();
    // The wait is capped at the smaller of the request timeout and kCloseTimeout: 10 s becomes 2
    // s. The future is waited on without get(), so a failed answer does not throw out of Close.
    if (sessionOpen_ && channel_->connected()) {
      // Closing must not hang on a server that stopped answering.
      Call<CloseSessionResponse>(
          CloseSessionRequest{}, "CloseSession", [](CloseSessionResponse&) { return true; },
          std::min(options_.requestTimeout, kCloseTimeout))
          .wait();
    }
    channel_->Close();
  }

  const std::string url_;
  const ClientOptions options_;
  std::unique_ptr<SecureChannel> channel_;
  EndpointDescription endpoint_;
  std::string channelUrl_ = url_;
  std::string applicationUri_ = options_.applicationUri;
  std::filesystem::path ownCertificateFile_;
  NodeId authenticationToken_;
  std::atomic<uint32_t> requestHandle_{0};
  bool sessionOpen_ = false;
  std::atomic<bool> closed_{false};
  // Written by each Call on its caller's thread and read by the keep-alive thread.
  std::atomic<Clock::time_point> lastRequest_{Clock::now()};
  std::chrono::milliseconds keepAliveInterval_{kShortestKeepAlive};
  std::mutex keepAliveMutex_;
  std::condition_variable keepAliveWake_;
  std::thread keepAlive_;
  std::vector<std::string> namespaceArray_;
  std::mutex limitsMutex_;
  std::optional<OperationLimits> limits_;
};

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Client::~Client() { Close(); }

std::unique_ptr<Client> Client::Connect(const std::string& endpointUrl,
                                        const ClientOptions& options) {
  // The constructor opens the channel; if that throws, there is no Impl to close yet.
  auto impl = std::make_unique<Impl>(endpointUrl, options);
  try {
    impl->OpenSession();
    impl->StartKeepAlive();
  } catch (...) {
    // Stops whatever was started, including a session that was created but not activated, before
    // the original exception goes on to the caller.
    impl->Close();
    throw;
  }
  return std::unique_ptr<Client>(new Client(std::move(impl)));
}

std::future<std::vector<BrowseResult>> Client::Browse(std::vector<BrowseDescription> nodes,
                                                      uint32_t maxReferencesPerNode) {
  return impl_->Browse(std::move(nodes), maxReferencesPerNode);
}

std::future<std::vector<BrowseResult>> Client::BrowseNext(
    std::vector<ByteString> continuationPoints, bool release) {
  return impl_->BrowseNext(std::move(continuationPoints), release);
}

std::future<std::vector<DataValue>> Client::Read(std::vector<ReadValueId> nodes) {
  return impl_->Read(std::move(nodes));
}

DataValue Client::ReadAttribute(const NodeId& node, uint32_t attributeId) {
  return impl_->ReadOne(node, attributeId);
}

const std::vector<std::string>& Client::namespaceArray() const { return impl_->namespaceArray_; }
OperationLimits Client::operationLimits() { return impl_->Limits(); }
const std::string& Client::endpointUrl() const { return impl_->url_; }
const EndpointDescription& Client::endpoint() const { return impl_->endpoint_; }
const std::string& Client::channelUrl() const { return impl_->channelUrl_; }
bool Client::connected() const { return !impl_->closed_ && impl_->channel_->connected(); }
void Client::Close() { impl_->Close(); }

std::vector<EndpointDescription> GetEndpoints(const std::string& endpointUrl,
                                              const ClientOptions& options) {
  // Uses a channel without a session: sessionOpen_ stays false and no keep-alive thread runs, so
  // Close only shuts the channel. If the call throws, the destructor does the same.
  Client::Impl impl(endpointUrl, options);
  GetEndpointsRequest request;
  request.endpointUrl = endpointUrl;
  auto endpoints = impl.CallBlocking<GetEndpointsResponse>(request, "GetEndpoints").endpoints;
  impl.Close();
  return endpoints;
}

}  // namespace opcua
