// This file implements the secure channel: handshake, channel tokens, chunked requests, the
// reader thread that matches answers to requests, times them out and fails them all when the
// connection breaks, and the completion thread that hands answers to their callbacks.
#include "opcua/SecureChannel.h"

#include <algorithm>
#include <future>
#include <vector>

#include "opcua/Failure.h"
#include "platform/Utf.h"

namespace opcua {

namespace {

// ReaderLoop allocates one buffer of this size and reuses it for each read, so the budget below
// amounts to sixteen full reads (16 * 65536 = 1048576).
constexpr size_t kReceiveBlock = 65536;
// What the reader takes from the socket before it looks at timeouts and renewal again.
constexpr size_t kReceiveBudget = 1 << 20;
// How long a due renewal is put off when a sender holds the send lock at that moment.
constexpr std::chrono::milliseconds kRenewalRetry{50};
// A token is renewed at three quarters of its lifetime, but never sooner than this after the
// last renewal: a server that grants a lifetime of 1 ms must not keep the client renewing.
constexpr std::chrono::milliseconds kShortestRenewal{3000};

// When the token the server granted is renewed; a lifetime of 0 states none.
Clock::time_point RenewalTime(uint32_t revisedLifetime) {
  // The largest time point means "not due": RenewIfDue compares the current time with it, and
  // NextWake takes the minimum of it and the request deadlines.
  if (revisedLifetime == 0) return Clock::time_point::max();
  // A lifetime of 3600000 ms gives a renewal after 2700000 ms; one of 1000 ms would give 750 ms
  // and is raised to 3000 ms.
  return Clock::now() +
         std::max(std::chrono::milliseconds(revisedLifetime) * 3 / 4, kShortestRenewal);
}

std::string Milliseconds(std::chrono::milliseconds ms) {
  return std::to_string(ms.count()) + " ms";
}

}  // namespace

platform::ComError AsConnectionError(std::string_view endpoint, const platform::ComError& e) {
  // Passing a connection failure through unchanged lets nested catch blocks all call this function
  // without wrapping the description a second time.
  if (e.number() == kConnectionFailure) return e;
  if (e.number() == static_cast<int32_t>(status::kBadSecurityChecksFailed)) {
    return ConnectionError(endpoint, "a message from the server failed its security check (" +
                                         platform::ToUtf8(e.description()) +
                                         "); the channel is closed");
  }
  return ConnectionError(endpoint, "the server sent bytes that do not decode (" +
                                       platform::ToUtf8(e.description()) + ")");
}

void CheckRequestHandle(std::string_view endpoint, const std::string& what, uint32_t sent,
                        uint32_t answered, bool fault) {
  // Handle 0 is let through for faults alone; an ordinary response with 0 to a request sent with 7
  // still fails.
  if (answered == sent || (fault && answered == 0)) return;
  throw ConnectionError(endpoint, "the answer to " + what + " carries request handle " +
                                      std::to_string(answered) + ", not " + std::to_string(sent));
}

// No thread starts here. Open does the handshake on the object first and then starts the reader
// and the completer, so a failed handshake leaves both threads unjoinable and Close skips the
// joins.
SecureChannel::SecureChannel(std::string endpoint, const ClientOptions& options, Socket socket,
                             std::unique_ptr<SecurityPolicy> policy)
    : endpoint_(std::move(endpoint)),
      options_(options),
      socket_(std::move(socket)),
      policy_(std::move(policy)),
      framer_(std::max(options.receiveBufferSize, kMinBufferSize)),
      assembler_(options.maxMessageSize, options.maxChunkCount) {}

// Close joins the reader and completion threads, so the last owner must not let go of the channel
// from a callback running on one of them: a thread cannot join itself.
SecureChannel::~SecureChannel() { Close(); }

std::unique_ptr<SecureChannel> SecureChannel::Open(const std::string& endpointUrl,
                                                   const ClientOptions& options,
                                                   std::unique_ptr<SecurityPolicy> policy) {
  const EndpointUrl url = ParseEndpointUrl(endpointUrl);
  // One deadline covers both the TCP connect and the wait for the answer to Hello. Opening the
  // channel afterwards gets its own allowance of requestTimeout.
  const Clock::time_point deadline = Clock::now() + options.connectTimeout;
  Socket socket = Socket::Connect(url.host, url.port, deadline, endpointUrl);
  // The constructor is private, so std::make_unique cannot call it.
  std::unique_ptr<SecureChannel> channel(
      new SecureChannel(endpointUrl, options, std::move(socket), std::move(policy)));
  // This must finish before the reader starts: it uses framer_, which belongs to the reader thread
  // from then on, and it sets chunkSize_ and server_, which SendChunks needs.
  channel->Handshake(deadline);
  channel->reader_ = std::thread(&SecureChannel::ReaderLoop, channel.get());
  channel->completer_ = std::thread(&SecureChannel::CompletionLoop, channel.get());

  std::promise<Reply> opened;
  // The callback holds a reference to the local promise. Open stays blocked in get() until an
  // answer, a timeout, a broken connection or a refusal before sending completes it.
  channel->OpenChannel(std::unique_lock(channel->sendMutex_), SecurityTokenRequestType::Issue,
                       Clock::now() + options.requestTimeout,
                       [&opened](Reply reply) { opened.set_value(std::move(reply)); });
  Reply reply = opened.get_future().get();
  try {
    // The first token is applied on the opening thread, while a renewed one is applied in the
    // callback that RenewIfDue passes. Any exception from here on destroys the channel, whose
    // destructor closes the connection and joins both threads.
    channel->AcceptToken(reply);
  } catch (const platform::ComError& e) {
    // A server whose endpoints all need security may refuse a channel without it outright.
    if (e.number() != static_cast<int32_t>(status::kBadSecurityPolicyRejected) ||
        channel->policy_->mode() != MessageSecurityMode::None) {
      throw;
    }
    throw StatusError(endpointUrl,
                      "the server refuses a secure channel with security policy None, so it has "
                      "no endpoint without security",
                      status::kBadSecurityPolicyRejected);
  }
  return channel;
}

void SecureChannel::Handshake(Clock::time_point deadline) {
  TransportLimits ours{std::max(options_.receiveBufferSize, kMinBufferSize),
                       std::max(options_.sendBufferSize, kMinBufferSize), options_.maxMessageSize,
                       options_.maxChunkCount};
  socket_.SendAll(EncodeHello(ours, endpoint_), deadline);
  char buffer[4096];
  // The framer is asked before the socket because the acknowledge may arrive in pieces: each pass
  // first tries to cut a whole message from what has been collected and waits for more bytes if
  // there is none.
  for (;;) {
    std::optional<std::string> message;
    try {
      message = framer_.Next();
    } catch (const platform::ComError& e) {
      throw AsConnectionError(endpoint_, e);
    }
    if (message) return AcceptAcknowledge(*message, ours);
    if (socket_.WaitReadable(deadline) == Socket::Wait::TimedOut) {
      throw ConnectionError(endpoint_, "no answer to Hello within " +
                                           Milliseconds(options_.connectTimeout) +
                                           " (is it an OPC UA server?)");
    }
    const std::optional<size_t> got = socket_.Receive(buffer, sizeof buffer);
    // An empty optional does not equal 0, so this matches just the closed connection. With an
    // empty optional the loop goes back to waiting under the same deadline.
    if (got == 0) throw ConnectionError(endpoint_, "the server closed the connection");
    if (got) framer_.Append(std::string_view(buffer, *got));
  }
}

void SecureChannel::AcceptAcknowledge(std::string_view message, const TransportLimits& ours) {
  try {
    const TransportHeader header = ReadTransportHeader(message);
    if (header.messageType == "ERR") {
      const TransportError error = DecodeTransportError(message.substr(kTransportHeaderSize));
      throw ConnectionError(endpoint_, "the server refused the connection: " +
                                           StatusCodeText(error.status) + " " + error.reason);
    }
    if (header.messageType != "ACK") {
      throw ConnectionError(endpoint_,
                            "the server answered Hello with " + std::string(header.messageType));
    }
    server_ = DecodeAcknowledge(message);
  } catch (const platform::ComError& e) {
    throw AsConnectionError(endpoint_, e);
  }
  if (server_.receiveBufferSize < kMinBufferSize) {
    throw ConnectionError(endpoint_, "the server's receive buffer of " +
                                         std::to_string(server_.receiveBufferSize) +
                                         " bytes is below the least allowed, 8192");
  }
  // A chunk must fit both the server's receive buffer and our own send buffer: with 65536 there
  // and 8192 here, chunks are built for 8192 bytes.
  chunkSize_ = std::min(server_.receiveBufferSize, ours.sendBufferSize);
}

// Issue and Renew share this path. The send lock is already held when the nonce is created and is
// handed on to SendChunks, so no other message can go out between the two.
void SecureChannel::OpenChannel(std::unique_lock<std::mutex> sending, SecurityTokenRequestType type,
                                Clock::time_point deadline, Callback done) {
  OpenSecureChannelRequest request;
  request.header.timestamp = DateTimeNow();
  request.header.timeoutHint = static_cast<uint32_t>(options_.requestTimeout.count());
  request.requestType = type;
  request.securityMode = policy_->mode();
  request.clientNonce = policy_->CreateNonce();
  request.requestedLifetime = static_cast<uint32_t>(options_.channelLifetime.count());
  SendChunks(std::move(sending), "OPN", EncodeMessage(request), deadline, "OpenSecureChannel",
             std::move(done));
}

void SecureChannel::AcceptToken(const Reply& reply) {
  // OpenChannel sets no request handle, hence the expected 0. The answer is matched to its request
  // by the request id in the chunk instead.
  const auto response =
      DecodeResponse<OpenSecureChannelResponse>(endpoint_, "OpenSecureChannel", 0, reply);
  const ChannelSecurityToken& token = response.securityToken;
  try {
    // The policy takes the token before the ids below change, so if it rejects the token, tokenId_
    // still names the old one and no sender addresses chunks with the new one.
    policy_->AcceptToken(token.tokenId, response.serverNonce);
  } catch (const platform::ComError& e) {
    throw AsConnectionError(endpoint_, e);
  }
  std::lock_guard lock(mutex_);
  // Id 0 stands for a channel not opened yet, so the first token may bring any channel id, while a
  // renewal must keep the one in use.
  if (channelId_ != 0 && token.channelId != channelId_) {
    throw ConnectionError(endpoint_, "the server renewed the channel under another channel id");
  }
  channelId_ = token.channelId;
  // The token before this one stays acceptable for messages the server sent before it switched.
  // After tokens 7, 8 and 9, HandleMessage takes MSG chunks under 8 and 9 but refuses 7.
  previousTokenId_ = tokenId_;
  tokenId_ = token.tokenId;
  // Clearing this together with the new renewAt_ lets NextWake and RenewIfDue consider the next
  // renewal.
  renewing_ = false;
  renewAt_ = RenewalTime(token.revisedLifetime);
}

void SecureChannel::Send(std::string body, Clock::time_point deadline, std::string what,
                         Callback done) {
  SendChunks(std::unique_lock(sendMutex_), "MSG", std::move(body), deadline, std::move(what),
             std::move(done));
}

// The send lock arrives held and stays held until the call returns, also while `done` runs with a
// refusal. It keeps the chunks of one message together and guards sequenceNumber_; mutex_ is taken
// just briefly for the shared state.
void SecureChannel::SendChunks(std::unique_lock<std::mutex> sending, std::string_view messageType,
                               std::string body, Clock::time_point deadline, std::string what,
                               Callback done) {
  ChunkAddress address;
  std::optional<platform::ComError> refused;
  // CLO gets no answer, so it is not entered in pending_. It is also let through while closing_ is
  // set, because Close sets that flag before it sends CLO.
  const bool expectsAnswer = messageType != "CLO";
  {
    std::lock_guard lock(mutex_);
    if (broken_) {
      refused = *broken_;
    } else if (closing_ && expectsAnswer) {
      refused = ConnectionError(endpoint_, what + ": the connection is closed");
    } else {
      // Channel id and token id are read under one lock, so a renewal finishing at the same time
      // cannot pair an id with the wrong token.
      address = ChunkAddress{channelId_, tokenId_, nextRequestId_++};
    }
  }
  std::vector<std::string> chunks;
  if (!refused) {
    chunks = BuildChunks(messageType, address, body, chunkSize_, sequenceNumber_, *policy_);
    // A server limit of 0 means it stated none. Size is measured on the unchunked body, and the
    // chunk count is known only after building.
    const bool tooLarge = (server_.maxMessageSize != 0 && body.size() > server_.maxMessageSize) ||
                          (server_.maxChunkCount != 0 && chunks.size() > server_.maxChunkCount);
    if (tooLarge) {
      refused = StatusError(
          endpoint_,
          what + " of " + std::to_string(body.size()) + " bytes exceeds what the server accepts",
          status::kBadRequestTooLarge);
    }
  }
  if (refused) {
    if (done) done(Reply{{}, std::move(refused)});
    return;
  }
  if (expectsAnswer) {
    std::lock_guard lock(mutex_);
    // The request is registered before its first byte leaves: the answer can reach the reader
    // while SendAll is still running, and HandleMessage drops answers whose id it does not find.
    pending_.emplace(address.requestId,
                     Pending{deadline, std::move(what), std::move(done), messageType == "OPN"});
  }
  socket_.Wake();  // the reader's next wake-up may now be earlier
  try {
    for (const std::string& chunk : chunks) socket_.SendAll(chunk, deadline);
  } catch (const platform::ComError& e) {
    // A message cut off part way leaves the byte stream unusable for later ones, so the whole
    // connection fails, not just this request. Its own callback is run from there too, since it is
    // already in pending_.
    FailAll(e);
  }
}

// Each pass waits, checks whether to stop, reads, expires and renews, in that order. An exception
// from any step ends the loop and fails the pending requests.
void SecureChannel::ReaderLoop() {
  std::vector<char> buffer(kReceiveBlock);
  try {
    for (;;) {
      // The wait ends on data, on the earliest deadline or on Wake. Close and FailAll set their
      // flag before they call Wake, so the check that follows sees it.
      socket_.WaitReadable(NextWake());
      {
        std::lock_guard lock(mutex_);
        if (closing_ || broken_) return;
      }
      // Answers that arrived count as arrived, however late the reader comes to them: timeouts
      // are judged only once the socket is empty, or, against a server that never lets it
      // empty, once it has been busy for a whole request timeout.
      const bool emptied = ReceiveAvailable(buffer);
      if (emptied) lastEmptied_ = Clock::now();
      if (emptied || Clock::now() - lastEmptied_ > options_.requestTimeout) ExpireRequests();
      RenewIfDue();
    }
  } catch (const platform::ComError& e) {
    FailAll(AsConnectionError(endpoint_, e));
  } catch (const std::exception& e) {
    FailAll(ConnectionError(endpoint_, std::string("the connection failed: ") + e.what()));
  }
}

bool SecureChannel::ReceiveAvailable(std::vector<char>& buffer) {
  // The budget is tested before a read, not during it, so one call can take up to a block more,
  // less one byte.
  for (size_t taken = 0; taken < kReceiveBudget;) {
    const std::optional<size_t> got = socket_.Receive(buffer.data(), buffer.size());
    if (!got) return true;
    if (*got == 0) {
      std::lock_guard lock(mutex_);
      // Once Close has begun, the end of the stream is expected and is not reported as a failure.
      if (closing_) return true;
      throw ConnectionError(endpoint_, "the server closed the connection");
    }
    framer_.Append(std::string_view(buffer.data(), *got));
    // One read can complete several messages or none; all complete ones are handled before the
    // next read, and a partial one stays in the framer.
    while (std::optional<std::string> message = framer_.Next()) {
      HandleMessage(std::move(*message));
    }
    taken += *got;
  }
  return false;
}

void SecureChannel::HandleMessage(std::string message) {
  const TransportHeader header = ReadTransportHeader(message);
  if (header.messageType == "ERR") {
    const TransportError error =
        DecodeTransportError(std::string_view(message).substr(kTransportHeaderSize));
    throw ConnectionError(endpoint_,
                          "the server ended the connection: " + StatusCodeText(error.status) +
                              (error.reason.empty() ? "" : " " + error.reason));
  }
  if (header.messageType != "MSG" && header.messageType != "OPN" && header.messageType != "CLO") {
    throw ConnectionError(
        endpoint_, "the server sent an unexpected " + std::string(header.messageType) + " message");
  }
  SecureChunk chunk = ParseSecureChunk(std::move(message), *policy_);
  // Sequence numbers are checked before the request is looked up, so chunks answering a timed-out
  // request count as well. Skipping them would make the next valid chunk look out of order.
  if (!received_.Accept(chunk.sequenceNumber)) {
    throw ConnectionError(endpoint_, "the server sent a chunk with sequence number " +
                                         std::to_string(chunk.sequenceNumber) +
                                         ", which does not follow the one before (" +
                                         StatusCodeText(status::kBadSequenceNumberInvalid) + ")");
  }
  const uint32_t id = chunk.address.requestId;
  std::string what;
  {
    std::lock_guard lock(mutex_);
    if (channelId_ != 0 && chunk.address.channelId != channelId_) {
      throw ConnectionError(endpoint_, "the server sent a message for another secure channel");
    }
    // OPN is exempt because its answer may carry the new token id, which tokenId_ takes on later,
    // in AcceptToken.
    if (chunk.messageType == "MSG" && chunk.address.tokenId != tokenId_ &&
        chunk.address.tokenId != previousTokenId_) {
      throw ConnectionError(endpoint_, "the server used an unknown security token");
    }
    if (chunk.messageType == "OPN" && chunk.securityPolicyUri != policy_->uri()) {
      throw ConnectionError(endpoint_,
                            "the server answered with security policy " + chunk.securityPolicyUri);
    }
    auto it = pending_.find(id);
    if (it == pending_.end()) {
      // An answer that came after its request timed out.
      assembler_.Forget(id);
      return;
    }
    // Copied because the lock is released next, and a sender whose write fails can then empty
    // pending_ through FailAll.
    what = it->second.what;
  }
  MessageAssembler::Outcome outcome = assembler_.Add(std::move(chunk));
  switch (outcome.kind) {
    case MessageAssembler::Outcome::Kind::Partial:
      return;
    case MessageAssembler::Outcome::Kind::Complete:
      return Finish(id, Reply{std::move(outcome.body), std::nullopt});
    case MessageAssembler::Outcome::Kind::Aborted:
      return Finish(id, Reply{{},
                              StatusError(endpoint_,
                                          what + " was aborted by the server" +
                                              (outcome.abort.reason.empty()
                                                   ? std::string()
                                                   : " (" + outcome.abort.reason + ")"),
                                          outcome.abort.status)});
    case MessageAssembler::Outcome::Kind::TooLarge:
      return Finish(id,
                    Reply{{},
                          StatusError(endpoint_,
                                      "the answer to " + what + " exceeds " +
                                          std::to_string(options_.maxMessageSize) + " bytes or " +
                                          std::to_string(options_.maxChunkCount) + " chunks",
                                      status::kBadResponseTooLarge)});
  }
}

Clock::time_point SecureChannel::NextWake() {
  std::lock_guard lock(mutex_);
  // While a renewal is under way its due time has already passed and would make the wait return at
  // once. The OPN request's own deadline in pending_ bounds the wait instead.
  Clock::time_point next = renewing_ ? Clock::time_point::max() : renewAt_;
  for (const auto& [id, pending] : pending_) next = std::min(next, pending.deadline);
  return next;
}

void SecureChannel::ExpireRequests() {
  const Clock::time_point now = Clock::now();
  // Expired requests are collected first and finished afterwards, because Finish locks mutex_
  // itself and erases from the map being walked.
  std::vector<std::pair<uint32_t, std::string>> expired;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, pending] : pending_) {
      if (pending.deadline <= now) expired.emplace_back(id, pending.what);
    }
  }
  for (auto& [id, what] : expired) {
    // Chunks already gathered for a partial answer are dropped here, as no Complete outcome will
    // come to release them.
    assembler_.Forget(id);
    Finish(id, Reply{{},
                     ConnectionError(endpoint_, "no answer to " + what + " within " +
                                                    Milliseconds(options_.requestTimeout) + " (" +
                                                    StatusCodeText(status::kBadTimeout) + ")")});
  }
}

void SecureChannel::RenewIfDue() {
  {
    std::lock_guard lock(mutex_);
    if (renewing_ || Clock::now() < renewAt_) return;
  }
  // The reader must not wait for a sender: a sender may be waiting for the server, and the
  // server for the reader. Busy senders put the renewal off a little.
  std::unique_lock sending(sendMutex_, std::try_to_lock);
  {
    std::lock_guard lock(mutex_);
    if (!sending.owns_lock()) {
      renewAt_ = Clock::now() + kRenewalRetry;
      return;
    }
    // Set before sending, so that the reader does not start a second renewal while the answer to
    // this one is outstanding.
    renewing_ = true;
  }
  OpenChannel(std::move(sending), SecurityTokenRequestType::Renew,
              Clock::now() + options_.requestTimeout, [this](Reply reply) {
                try {
                  AcceptToken(reply);
                } catch (const platform::ComError& e) {
                  // A renewal that fails, is refused or times out ends the whole connection; it is
                  // not retried. Only a busy send lock leads to another attempt.
                  FailAll(AsConnectionError(endpoint_, e));
                }
              });
}

// Whoever removes the entry from pending_ under the lock is the one who runs its callback. An
// answer, a timeout and FailAll can therefore compete for a request and `done` still runs once.
void SecureChannel::Finish(uint32_t requestId, Reply reply) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(requestId);
    if (it == pending_.end()) return;
    pending = std::move(it->second);
    pending_.erase(it);
  }
  if (!pending.done) return;
  // Callbacks of OPN bypass the completion queue, so a renewed token is in place before the reader
  // handles the next message, which may already use it.
  if (pending.onReader) return pending.done(std::move(reply));
  std::lock_guard lock(completionMutex_);
  completions_.push_back([done = std::move(pending.done), reply = std::move(reply)]() mutable {
    done(std::move(reply));
  });
  completionReady_.notify_one();
}

void SecureChannel::CompletionLoop() {
  std::unique_lock lock(completionMutex_);
  for (;;) {
    completionReady_.wait(lock, [this] { return completionsEnd_ || !completions_.empty(); });
    // The wait ends with an empty queue only when the end was requested, so callbacks queued
    // before that still run.
    if (completions_.empty()) return;
    std::function<void()> next = std::move(completions_.front());
    completions_.pop_front();
    // The lock is released during the callback so that the reader can queue further answers
    // meanwhile; a single thread takes them from the front, which keeps their order.
    lock.unlock();
    next();
    lock.lock();
  }
}

// Runs what is queued, then ends the completion thread.
void SecureChannel::EndCompletions() {
  {
    std::lock_guard lock(completionMutex_);
    // The flag changes under the mutex, so the completion thread cannot test its condition, miss
    // the notification and then sleep for good.
    completionsEnd_ = true;
    completionReady_.notify_one();
  }
  if (completer_.joinable()) completer_.join();
}

void SecureChannel::FailAll(const platform::ComError& error) {
  std::map<uint32_t, Pending> failed;
  {
    std::lock_guard lock(mutex_);
    // The first error is kept and later ones do not replace it. When a sender's write fails, for
    // instance, callers still see that cause after Close reports its own.
    if (!broken_) broken_ = error;
    // Taking the map out lets the callbacks run without mutex_. A renewal callback may call
    // FailAll again from here; that inner call finds pending_ empty and changes nothing.
    failed.swap(pending_);
  }
  socket_.Wake();
  for (auto& [id, pending] : failed) {
    // These callbacks run on the thread that found the failure, not on the completion thread, so
    // they may overtake answers still queued there.
    if (pending.done) pending.done(Reply{{}, *broken_});
  }
}

bool SecureChannel::connected() const {
  std::lock_guard lock(mutex_);
  return !broken_ && !closing_;
}

void SecureChannel::Close() {
  bool opened = false;
  {
    std::lock_guard lock(mutex_);
    // A second call returns at once, even if the first is still at work on another thread.
    if (closing_) return;
    closing_ = true;
    // With no token accepted there is no channel to close, as after a failed handshake, and CLO is
    // left out.
    opened = tokenId_ != 0;
  }
  if (opened) {
    CloseSecureChannelRequest request;
    request.header.timestamp = DateTimeNow();
    // The write gets at most one second: a requestTimeout of 5000 ms gives 1000 ms here, one of
    // 300 ms stays 300 ms.
    SendChunks(std::unique_lock(sendMutex_), "CLO", EncodeMessage(request),
               Clock::now() + std::min(options_.requestTimeout, std::chrono::milliseconds(1000)),
               "CloseSecureChannel", nullptr);
  }
  socket_.Shutdown();
  socket_.Wake();
  // The reader is joined before the remaining requests fail, so it can queue no more answers. The
  // completion thread ends last and first delivers the answers that had already arrived.
  if (reader_.joinable()) reader_.join();
  FailAll(ConnectionError(endpoint_, "the connection was closed by the client"));
  EndCompletions();
}

}  // namespace opcua
