// This file implements the Client: connection, secure channel, session and services.
#include "opcua/Client.h"

#include "platform/ComError.h"

namespace opcua {

class Client::Impl {};

namespace {
[[noreturn]] void NotYet() { throw platform::ComError(platform::err::kNotImplemented); }
}  // namespace

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::~Client() = default;
std::unique_ptr<Client> Client::Connect(const std::string&, const ClientOptions&) { NotYet(); }
std::future<std::vector<BrowseResult>> Client::Browse(std::vector<BrowseDescription>, uint32_t) {
  NotYet();
}
std::future<std::vector<BrowseResult>> Client::BrowseNext(std::vector<ByteString>, bool) {
  NotYet();
}
std::future<std::vector<DataValue>> Client::Read(std::vector<ReadValueId>) { NotYet(); }
DataValue Client::ReadAttribute(const NodeId&, uint32_t) { NotYet(); }
const std::vector<std::string>& Client::namespaceArray() const { NotYet(); }
OperationLimits Client::operationLimits() { NotYet(); }
const std::string& Client::endpointUrl() const { NotYet(); }
const EndpointDescription& Client::endpoint() const { NotYet(); }
bool Client::connected() const { return false; }
void Client::Close() {}
std::vector<EndpointDescription> GetEndpoints(const std::string&, const ClientOptions&) {
  NotYet();
}

}  // namespace opcua
