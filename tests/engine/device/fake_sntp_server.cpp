/*
 * Plays the server side of SNTP on loopback, so that a test decides exactly which datagrams a
 * client receives. The constructor binds two sockets and starts a thread in Serve, which records a
 * request, waits out a hold if one is set, then passes the request to Answer to be turned into
 * datagrams. requests_ and held_ are shared with the test thread under mutex_, and changed_
 * signals a new request, a release and shutdown alike. GoodReply builds a correct 48-byte answer
 * that a responder can send as it is or alter first.
 */
#include "fake_sntp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <array>

namespace device_test {
namespace {

// Binds a UDP socket to the loopback address of `family` on a kernel-chosen port; -1 on failure.
int BindLoopback(int family) {
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Zero-initialised, so the port stays 0 in both branches below, which is what makes bind() pick
  // a free port.
  sockaddr_storage address{};
  socklen_t size = 0;
  if (family == AF_INET6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    size = sizeof v6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof v4;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Returns 0 when the port cannot be read; a bound socket never has port 0, so the constructor can
// treat it as failure.
uint16_t BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

}  // namespace

FakeSntpServer::FakeSntpServer(Responder responder, int family) : responder_(std::move(responder)), family_(family) {
  socket_ = BindLoopback(family);
  otherSocket_ = BindLoopback(family);
  // Leaving before the thread starts keeps ok() false; the destructor still closes whichever
  // socket did open.
  if (socket_ < 0 || otherSocket_ < 0) return;
  port_ = BoundPort(socket_);
  if (port_ == 0) return;
  // Started last because Serve reads the sockets and the responder without a lock.
  thread_ = std::thread(&FakeSntpServer::Serve, this);
}

FakeSntpServer::~FakeSntpServer() {
  stop_ = true;
  {
    // Taking the mutex closes a gap: Serve cannot test its wait condition, miss stop_ and fall
    // asleep just after this notification.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  // Joined before the sockets are closed, so the thread never polls or sends on a closed
  // descriptor.
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
  if (otherSocket_ >= 0) ::close(otherSocket_);
}

engine::SntpServer FakeSntpServer::address() const { return {family_ == AF_INET6 ? "::1" : "127.0.0.1", port_}; }

void FakeSntpServer::Hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void FakeSntpServer::Release() {
  std::lock_guard lock(mutex_);
  held_ = false;
  changed_.notify_all();
}

std::vector<Packet> FakeSntpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeSntpServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void FakeSntpServer::Serve() {
  std::array<uint8_t, 1024> buffer{};
  while (!stop_) {
    pollfd waiting{socket_, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;  // short period so that stop_ is noticed
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    const ssize_t size =
        ::recvfrom(socket_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&peer), &peerSize);
    if (size < 0) continue;
    const Packet request(buffer.begin(), buffer.begin() + size);
    {
      std::unique_lock lock(mutex_);
      // Recorded ahead of the hold, so WaitForRequests can see a request that is still unanswered;
      // the wait below gives up the mutex while it sleeps.
      requests_.push_back(request);
      changed_.notify_all();
      changed_.wait(lock, [&] { return !held_ || stop_; });
    }
    if (stop_) return;
    Answer(request, peer, peerSize);
  }
}

// Runs without mutex_, so a slow responder does not block Requests() or Hold().
void FakeSntpServer::Answer(const Packet& request, const sockaddr_storage& peer, socklen_t peerSize) {
  for (const Datagram& datagram : responder_(request)) {
    const int from = datagram.fromOtherPort ? otherSocket_ : socket_;
    ::sendto(from, datagram.bytes.data(), datagram.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer), peerSize);
  }
}

uint64_t ReadTimestamp(const Packet& packet, size_t offset) {
  uint64_t value = 0;
  // Big-endian: the first byte ends up highest. at() throws if fewer than 8 bytes follow the
  // offset.
  for (size_t i = 0; i < 8; ++i) value = (value << 8) | packet.at(offset + i);
  return value;
}

void WriteTimestamp(Packet& packet, size_t offset, uint64_t timestamp) {
  // Fills from the last byte backwards: for 0x0102, offset + 7 gets 0x02, offset + 6 gets 0x01 and
  // the rest get 0.
  for (size_t i = 8; i-- > 0; timestamp >>= 8) packet.at(offset + i) = static_cast<uint8_t>(timestamp);
}

Packet GoodReply(const Packet& request, std::chrono::system_clock::time_point serverTime) {
  Packet reply(48, 0);
  reply[0] = (0 << 6) | (4 << 3) | 4;    // no leap warning, version 4, server mode
  reply[1] = 2;                          // stratum: synchronised to a primary server
  reply[2] = 6;                          // poll interval 2^6 s
  reply[3] = static_cast<uint8_t>(-20);  // precision about 1 us
  reply[12] = 127;                       // reference id: an IPv4 address, 127.0.0.1
  reply[15] = 1;
  const uint64_t now = engine::ToNtpTimestamp(serverTime);
  // Whole seconds sit in the upper 32 bits, hence the shift.
  WriteTimestamp(reply, 16, now - (uint64_t{64} << 32));  // reference: last set 64 s ago
  WriteTimestamp(reply, 24, ReadTimestamp(request, 40));  // originate: the client's transmit
  WriteTimestamp(reply, 32, now);                         // receive
  WriteTimestamp(reply, 40, now);                         // transmit
  return reply;
}

}  // namespace device_test
