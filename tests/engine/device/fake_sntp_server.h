// A loopback SNTP server for tests: a UDP socket on 127.0.0.1 or ::1 with a kernel-chosen port,
// served by its own thread. Each request is recorded and handed to a per-test responder, which
// returns the datagrams to send back (none for silence), each from the server's socket or from a
// second socket on another port.
//
// Threading: the responder runs on the server thread; the other members may be called from the
// test thread at any time. The destructor stops and joins the server thread.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "engine/device/sntp_client.h"

namespace device_test {

using Packet = std::vector<uint8_t>;

struct Datagram {
  Packet bytes;
  bool fromOtherPort = false;
};

using Responder = std::function<std::vector<Datagram>(const Packet& request)>;

class FakeSntpServer {
 public:
  // `family` is AF_INET or AF_INET6. If the socket cannot be bound, ok() is false and no thread runs.
  explicit FakeSntpServer(Responder responder, int family = AF_INET);
  ~FakeSntpServer();
  FakeSntpServer(const FakeSntpServer&) = delete;
  FakeSntpServer& operator=(const FakeSntpServer&) = delete;

  bool ok() const { return thread_.joinable(); }
  engine::SntpServer address() const;  // numeric host and port to query

  // While held, requests are recorded but the responder is not called until Release().
  void Hold();
  void Release();

  std::vector<Packet> Requests() const;
  // Waits until at least `count` requests have arrived; false if `limit` passed first.
  bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const;

 private:
  void Serve();
  void Answer(const Packet& request, const sockaddr_storage& peer, socklen_t peerSize);

  Responder responder_;
  int family_;
  int socket_ = -1;
  int otherSocket_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Packet> requests_;
  bool held_ = false;

  std::thread thread_;
};

// Builds a well-formed server reply to `request`: LI 0, version 4, mode 4, stratum 2, our
// originate echoed, receive and transmit timestamps set to `serverTime`.
Packet GoodReply(const Packet& request, std::chrono::system_clock::time_point serverTime);

uint64_t ReadTimestamp(const Packet& packet, size_t offset);
void WriteTimestamp(Packet& packet, size_t offset, uint64_t timestamp);

}  // namespace device_test

// Readable GoogleTest output for the client's types.
namespace engine {
inline void PrintTo(SntpError error, std::ostream* out) { *out << ToString(error); }
inline void PrintTo(const SntpServer& server, std::ostream* out) {
  *out << '"' << server.host << "\" port " << server.port;
}
}  // namespace engine
