/*
 * Serves one scripted HTTP reply per loopback connection. Serve reads the request head, parses it,
 * then looks up the reply and logs the request under the mutex that Set and Requests also take. It
 * releases the mutex before it writes, stalls or resets. Two helpers stand apart from the server:
 * one compresses bodies with zlib, the other finds a port that refuses connections.
 */
#include "tests/support/HttpResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <stdexcept>
#include <thread>

namespace Toveld::Testing {
namespace {

constexpr size_t kMaxRequestHead = 65536;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Reads up to the blank line that ends a request's head; false when the
// client went first.
bool ReadHead(LoopbackConnection& connection, std::string& head) {
  char c = 0;
  // Reading single bytes stops exactly at the blank line. A head that reaches 65536 bytes without
  // one gives false, and Serve then returns without logging or answering.
  while (head.size() < kMaxRequestHead && connection.ReadExact(&c, 1)) {
    head.push_back(c);
    if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) return true;
  }
  return false;
}

HttpResponder::Request ParseHead(const std::string& head) {
  HttpResponder::Request request;
  size_t at = 0;
  bool first = true;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(at, end - at);
    at = end + 2;
    if (line.empty()) break;
    if (first) {
      // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the method is the first 3 characters
      // and the path the 6 - 3 - 1 = 2 characters from index 4.
      const size_t space = line.find(' ');
      const size_t second = line.find(' ', space + 1);
      request.method = line.substr(0, space);
      request.path = line.substr(space + 1, second - space - 1);
      first = false;
      continue;
    }
    const size_t colon = line.find(':');
    // Without a colon, npos + 1 wraps to 0; the whole line then becomes the name, with an empty
    // value.
    size_t value = colon + 1;
    while (value < line.size() && line[value] == ' ') ++value;
    request.headers.emplace_back(line.substr(0, colon), colon == std::string::npos ? "" : line.substr(value));
  }
  return request;
}

}  // namespace

std::optional<std::string> HttpResponder::Request::Header(std::string_view name) const {
  for (const auto& [headerName, value] : headers) {
    if (EqualsIgnoringCase(headerName, name)) return value;
  }
  return std::nullopt;
}

HttpResponder::HttpResponder() : listener_([this](LoopbackConnection& c) { Serve(c); }) {}

std::string HttpResponder::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

void HttpResponder::Set(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

std::vector<HttpResponder::Request> HttpResponder::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpResponder::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void HttpResponder::Serve(LoopbackConnection& connection) {
  std::string head;
  if (!ReadHead(connection, head)) return;
  Request request = ParseHead(head);
  Reply reply{404, {}, ""};
  {
    std::lock_guard lock(mutex_);
    // The lookup comes before the move below, which takes the path out of the request. The reply
    // is copied, so a later Set doesn't alter one being sent.
    const auto found = replies_.find(request.path);
    if (found != replies_.end()) reply = found->second;
    requests_.push_back(std::move(request));
  }
  if (reply.stall) {
    connection.WaitForClientClose();
    return;
  }
  if (reply.reset) {
    connection.Reset();
    return;
  }
  std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
  for (const std::string& line : reply.headers) response += line + "\r\n";
  // The length is that of the whole body even when the reply is cut short: a 10-byte body promises
  // 10 and sends 5, which is how the client can tell.
  response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (reply.trickle.count() > 0) {
    if (!connection.Write(response.data(), response.size())) return;
    for (const char byte : reply.body) {
      std::this_thread::sleep_for(reply.trickle);
      // Tested after each pause, so a stop or a lost client ends the loop without waiting for the
      // remaining bytes.
      if (connection.Stopping() || !connection.Write(&byte, 1)) return;
    }
    connection.Close();
    return;
  }
  response += reply.cutShort ? reply.body.substr(0, reply.body.size() / 2) : reply.body;
  connection.Write(response.data(), response.size());
  connection.Close();
}

std::string HttpResponder::Compressed(const std::string& body, bool gzip) {
  z_stream stream{};
  // Window bits of 15 give the zlib wrapper that "deflate" means in HTTP; adding 16 selects the
  // gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // Sized from deflateBound so that a single Z_FINISH call can complete; the string is later
  // trimmed to total_out.
  std::string out(deflateBound(&stream, body.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, so the system picks a free one, and getsockname writes it back into
  // the address.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("cannot bind on 127.0.0.1");
  // Bound but never listening, then closed: connections are refused.
  return ntohs(address.sin_port);
}

}  // namespace Toveld::Testing
