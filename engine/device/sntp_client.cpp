/*
 * Asks a time server for UTC with a 48-byte UDP request and pairs the answer with the steady-clock
 * moment at which it arrived. Query resolves the name, sends to the first address that takes the
 * request and hands over to AwaitReply, which waits for a datagram from that address and has
 * ReadSntpReply check and decode it. The timestamp placed in the request must come back in the
 * reply, which ties the two together. Parsing of the server setting and the NTP conversions stand
 * beside this path and can be used without a socket. Nothing is kept between calls.
 */
#include "engine/device/sntp_client.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <random>

namespace engine {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

constexpr size_t kPacketSize = 48;
// Byte offsets of the two 64-bit timestamps used here: the server's echo of our timestamp, and the
// sender's own time.
constexpr size_t kOriginateOffset = 24;
constexpr size_t kTransmitOffset = 40;
// Works out to 32 + 3 = 35, or 0x23.
constexpr uint8_t kClientHeader = (0 << 6) | (4 << 3) | 3;  // LI 0 (no warning), version 4, mode 3
constexpr int64_t kUnixEpochInNtp = 2'208'988'800;          // seconds from 1900-01-01 to 1970-01-01
// The 32-bit seconds field wraps after this many seconds, about 136 years.
constexpr int64_t kNtpEraSeconds = int64_t{1} << 32;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

// ---- parsing ----

std::string_view Trim(std::string_view text) {
  // The cast matters: isspace is undefined for a negative char, which a byte from 0x80 up can be.
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsOff(std::string_view text) {
  return text.size() == 3 && std::tolower(static_cast<unsigned char>(text[0])) == 'o' &&
         std::tolower(static_cast<unsigned char>(text[1])) == 'f' &&
         std::tolower(static_cast<unsigned char>(text[2])) == 'f';
}

std::optional<uint16_t> ParsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "123x" parses as 123 but stops at the x. Empty text, a
  // sign and a number too large for unsigned already give an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// Splits "host", "host:port", "[addr]", "[addr]:port" and bare "a:b::c" into host and port text;
// nullopt when brackets are unbalanced or followed by something other than ":port".
struct HostPort {
  std::string_view host;
  std::optional<std::string_view> port;
};

std::optional<HostPort> Split(std::string_view text) {
  // The text must not be empty, or front() is undefined; ParseSntpServer checks that before
  // calling.
  if (text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return HostPort{text.substr(1, close - 1), std::nullopt};
    if (rest.front() != ':') return std::nullopt;
    return HostPort{text.substr(1, close - 1), rest.substr(1)};
  }
  const size_t colon = text.find(':');
  // Exactly one colon separates a port. "::1" has two and is taken whole as a host, while "host:"
  // gives an empty port, which ParsePort then refuses.
  const bool singleColon = colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos;
  if (!singleColon) return HostPort{text, std::nullopt};
  return HostPort{text.substr(0, colon), text.substr(colon + 1)};
}

// The build's date from __DATE__ ("Mmm dd yyyy", the day padded with a space).
std::chrono::sys_days BuildDay() {
  constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  constexpr std::string_view kDate = __DATE__;
  // Each name takes three letters, so "Mar", found at index 6, gives 6 / 3 + 1 = 3.
  const auto month = static_cast<unsigned>(kMonths.find(kDate.substr(0, 3)) / 3 + 1);
  // The padding space counts as zero, so a day written " 7" gives 0 * 10 + 7.
  const auto digit = [&](size_t i) { return kDate[i] == ' ' ? 0 : kDate[i] - '0'; };
  const int day = digit(4) * 10 + digit(5);
  const int year = digit(7) * 1000 + digit(8) * 100 + digit(9) * 10 + digit(10);
  return std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{static_cast<unsigned>(day)};
}

// ---- wire format ----

uint64_t ReadBigEndian64(const uint8_t* bytes) {
  uint64_t value = 0;
  // The first byte ends up highest, whatever the byte order of the machine.
  for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
  return value;
}

void WriteBigEndian64(uint8_t* bytes, uint64_t value) {
  for (int i = 7; i >= 0; --i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

// Our transmit timestamp, echoed back by the server as its originate timestamp. The seconds are
// our clock's; the fraction is random, so a forged reply has to guess 32 bits on top of our source
// port. We never compute with this value (the round trip is measured on the steady clock), so its
// sub-second part may be anything.
uint64_t UnguessableTransmitTimestamp() {
  std::random_device random;
  const uint64_t seconds = ToNtpTimestamp(system_clock::now()) & 0xFFFF'FFFF'0000'0000ULL;
  return seconds | static_cast<uint32_t>(random());
}

std::array<uint8_t, kPacketSize> MakeRequest(uint64_t transmit) {
  // The braces zero the packet, so every field other than the header byte and the transmit
  // timestamp is sent as zero.
  std::array<uint8_t, kPacketSize> packet{};
  packet[0] = kClientHeader;
  WriteBigEndian64(packet.data() + kTransmitOffset, transmit);
  return packet;
}

// The first fault found in a reply from the server's address, or nullopt if it is usable.
std::optional<SntpError> Validate(const uint8_t* reply, size_t size, uint64_t ourTransmit) {
  // Must come first: the checks below read as far as byte 47.
  if (size < kPacketSize) return SntpError::ShortReply;
  if (ReadBigEndian64(reply + kOriginateOffset) != ourTransmit) return SntpError::WrongOriginate;
  // The first byte packs three fields: 0x24 is leap 0, version 4, mode 4, a normal server reply.
  const int leap = reply[0] >> 6;
  const int version = (reply[0] >> 3) & 7;
  const int mode = reply[0] & 7;
  const int stratum = reply[1];
  if (version < 1 || version > 4) return SntpError::BadVersion;
  if (mode != 4) return SntpError::NotServerMode;
  if (leap == 3) return SntpError::Unsynchronised;
  if (stratum == 0) return SntpError::StratumZero;
  if (stratum > 15) return SntpError::StratumTooHigh;
  if (ReadBigEndian64(reply + kTransmitOffset) == 0) return SntpError::ZeroTransmit;
  return std::nullopt;
}

// ---- sockets ----

class Socket {
 public:
  // Takes ownership of the descriptor and closes it on destruction; copying is deleted because a
  // copy would close it twice. A negative value means there is no socket, and nothing is closed.
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct AddrInfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

AddrInfoList Resolve(const SntpServer& server) {
  if (server.host.empty()) return nullptr;
  addrinfo hints{};
  // Accepts both IPv4 and IPv6 addresses. AI_NUMERICSERV below says that the port is digits, so no
  // service name is looked up.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string port = std::to_string(server.port);
  // May block for as long as the resolver takes. Query's timeout does not cover this, as it starts
  // with the sending.
  if (getaddrinfo(server.host.c_str(), port.c_str(), &hints, &list) != 0) return nullptr;
  return AddrInfoList(list);
}

bool SameEndpoint(const sockaddr_storage& from, const addrinfo& to) {
  // The family decides how the bytes are read, so it is compared before either cast. Ports and
  // addresses are in network byte order on both sides and need no conversion.
  if (from.ss_family != to.ai_family) return false;
  if (from.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(from);
    const auto& b = *reinterpret_cast<const sockaddr_in*>(to.ai_addr);
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
  }
  if (from.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
    const auto& b = *reinterpret_cast<const sockaddr_in6*>(to.ai_addr);
    return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
  }
  return false;
}

int PollMillis(steady_clock::duration remaining) {
  // Rounded up, because 0.4 ms cut down to 0 would make poll return at once and the caller spin
  // until the deadline.
  const auto ms = std::chrono::ceil<milliseconds>(remaining).count();
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

// Waits on `sock` until a datagram from `server` arrives or `deadline` passes.
SntpResult AwaitReply(const Socket& sock, const addrinfo& server, uint64_t ourTransmit, steady_clock::time_point sentAt,
                      steady_clock::time_point deadline) {
  bool foreignSeen = false;
  std::array<uint8_t, 512> buffer{};  // room for the optional key id and digest after the 48 bytes
  for (;;) {
    const auto now = steady_clock::now();
    // Tells silence apart from datagrams that came from somewhere else.
    if (now >= deadline) return SntpResult::Failure(foreignSeen ? SntpError::WrongSender : SntpError::Timeout);
    pollfd waiting{sock.fd(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, PollMillis(deadline - now));
    if (ready < 0 && errno != EINTR) return SntpResult::Failure(SntpError::Socket);
    // Nothing to read yet, or a signal interrupted the wait. The loop then works out the remaining
    // time afresh, so interruptions do not extend the deadline.
    if (ready <= 0) continue;

    sockaddr_storage from{};
    socklen_t fromSize = sizeof from;
    const ssize_t size =
        ::recvfrom(sock.fd(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    // Read straight after the datagram, so that the checks below do not count as travel time.
    const auto receivedAt = steady_clock::now();
    if (size < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (size < 0) return SntpResult::Failure(SntpError::Socket);
    // The socket is not connected, so datagrams from any sender can arrive. Foreign ones are
    // skipped and the wait goes on.
    if (!SameEndpoint(from, server)) {
      foreignSeen = true;
      continue;
    }
    const auto reply = ReadSntpReply(buffer.data(), static_cast<size_t>(size), ourTransmit);
    // The first datagram from the server decides the query: a faulty one ends it instead of
    // waiting for a better one.
    if (const auto* fault = std::get_if<SntpError>(&reply)) return SntpResult::Failure(*fault);
    const auto transmit = std::get<system_clock::time_point>(reply);
    // The server's time is already old by the length of the return trip, taken as half the whole:
    // with 80 ms between sending and receipt, 40 ms are added. Unequal delays each way, or time
    // spent inside the server, shift the result.
    const auto halfRoundTrip = std::chrono::duration_cast<system_clock::duration>((receivedAt - sentAt) / 2);
    return SntpResult::Success({transmit + halfRoundTrip, receivedAt});
  }
}

}  // namespace

std::optional<SntpServer> ParseSntpServer(std::string_view text) {
  text = Trim(text);
  // No server wanted. Malformed text below gives the same nullopt, and IsSntpServerSetting tells
  // the two apart.
  if (text.empty() || IsOff(text)) return std::nullopt;
  const auto parts = Split(text);
  // Catches what Split lets through: "[[::1]" yields the host "[::1", refused for its bracket.
  if (!parts || parts->host.empty() || parts->host.find_first_of(" \t[]") != std::string_view::npos) {
    return std::nullopt;
  }
  SntpServer server{std::string(parts->host)};
  // Without a port in the text, the one that SntpServer starts with stays.
  if (parts->port) {
    const auto port = ParsePort(*parts->port);
    if (!port) return std::nullopt;
    server.port = *port;
  }
  return server;
}

bool IsSntpServerSetting(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  // Empty text and "off" are valid settings although they parse to no server.
  return trimmed.empty() || IsOff(trimmed) || ParseSntpServer(trimmed).has_value();
}

SntpDateWindow PlausibleSntpDates() {
  const std::chrono::sys_days built = BuildDay();
  const auto afterTwentyYears = std::chrono::year_month_day(built) + std::chrono::years(20);
  // One day of slack at the start, since __DATE__ follows the build machine's local date, which
  // can be ahead of UTC. Past the twenty years, this build refuses even a correct time.
  return {built - std::chrono::days(1), std::chrono::sys_days(afterTwentyYears)};
}

std::string_view ToString(SntpError error) {
  // Without a default case, a compiler can warn when an enumerator has no text here.
  switch (error) {
    case SntpError::Resolve:
      return "host name gave no address";
    case SntpError::Socket:
      return "UDP socket failed";
    case SntpError::Send:
      return "request could not be sent";
    case SntpError::Timeout:
      return "no reply before the timeout";
    case SntpError::ShortReply:
      return "reply shorter than 48 bytes";
    case SntpError::WrongSender:
      return "replies came only from other addresses or ports";
    case SntpError::WrongOriginate:
      return "reply does not echo our request's timestamp";
    case SntpError::BadVersion:
      return "reply has an unknown protocol version";
    case SntpError::NotServerMode:
      return "reply is not in server mode";
    case SntpError::Unsynchronised:
      return "server clock is unsynchronised (leap indicator 3)";
    case SntpError::StratumZero:
      return "kiss-of-death (stratum 0)";
    case SntpError::StratumTooHigh:
      return "server is unsynchronised (stratum above 15)";
    case SntpError::ZeroTransmit:
      return "reply has a zero transmit timestamp";
    case SntpError::ImplausibleDate:
      return "reply is dated outside the years this build expects";
  }
  return "unknown error";
}

std::variant<system_clock::time_point, SntpError> ReadSntpReply(const uint8_t* reply, size_t size,
                                                                uint64_t ourTransmit) {
  // The fields are decoded after these checks pass, so the timestamp read next is complete and not
  // zero.
  if (const auto fault = Validate(reply, size, ourTransmit)) return *fault;
  const auto transmit = FromNtpTimestamp(ReadBigEndian64(reply + kTransmitOffset));
  const SntpDateWindow plausible = PlausibleSntpDates();
  if (transmit < plausible.earliest || transmit > plausible.latest) return SntpError::ImplausibleDate;
  return transmit;
}

SntpResult Query(const SntpServer& server, std::chrono::milliseconds timeout) {
  const auto addresses = Resolve(server);
  if (!addresses) return SntpResult::Failure(SntpError::Resolve);
  // A negative timeout becomes zero and so expires at once. The upper limit keeps sentAt + timeout
  // from overflowing.
  timeout = std::clamp(timeout, milliseconds::zero(), milliseconds(std::chrono::hours(1)));

  // A name may give several addresses (e.g. IPv6 and IPv4); the first one we can send to is used.
  SntpError lastError = SntpError::Socket;
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    // Closed at the end of each pass, also on continue. SOCK_CLOEXEC keeps the descriptor out of
    // programs started by exec.
    const Socket sock(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    if (!sock.valid()) {
      lastError = SntpError::Socket;
      continue;
    }
    const uint64_t transmit = UnguessableTransmitTimestamp();
    const auto request = MakeRequest(transmit);
    // Taken before sendto, so the measured round trip includes the sending itself.
    const auto sentAt = steady_clock::now();
    const ssize_t sent = ::sendto(sock.fd(), request.data(), request.size(), 0, address->ai_addr, address->ai_addrlen);
    if (sent != static_cast<ssize_t>(request.size())) {
      lastError = SntpError::Send;
      continue;
    }
    // Once a request is out, later addresses are not tried, even if this one never answers.
    return AwaitReply(sock, *address, transmit, sentAt, sentAt + timeout);
  }
  // Reports the failure of the last address tried; earlier ones are overwritten.
  return SntpResult::Failure(lastError);
}

std::chrono::system_clock::time_point FromNtpTimestamp(uint64_t timestamp) {
  const auto ntpSeconds = static_cast<uint32_t>(timestamp >> 32);
  const auto fraction = static_cast<uint32_t>(timestamp);
  int64_t unixSeconds = int64_t{ntpSeconds} - kUnixEpochInNtp;
  // A clear top bit is read as the era after the wrap: 0 seconds becomes 4294967296 - 2208988800 =
  // 2085978496 in Unix time. A set top bit stays in the first era.
  if ((ntpSeconds & 0x8000'0000U) == 0) unixSeconds += kNtpEraSeconds;  // era 1: after 2036-02-07
  // The fraction counts 2^-32 s units, so 0x80000000 gives 500000000 ns. The product stays below
  // 2^62 and fits in 64 bits.
  const nanoseconds subSecond((uint64_t{fraction} * kNanosPerSecond) >> 32);
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(seconds(unixSeconds) + subSecond));
}

uint64_t ToNtpTimestamp(std::chrono::system_clock::time_point time) {
  const auto sinceUnix = std::chrono::duration_cast<nanoseconds>(time.time_since_epoch());
  // Floor, not truncation, keeps the remainder from going negative before 1970: -0.25 s splits
  // into -1 s and 750000000 ns.
  const auto wholeSeconds = std::chrono::floor<seconds>(sinceUnix);
  const auto subSecond = static_cast<uint64_t>((sinceUnix - wholeSeconds).count());  // 0 .. 1e9-1
  // Conversion to unsigned wraps modulo 2^32, which is exactly the era folding.
  const auto ntpSeconds = static_cast<uint32_t>(static_cast<uint64_t>(wholeSeconds.count() + kUnixEpochInNtp));
  // The shifted value stays below 2^62. The division rounds down, so converting there and back can
  // lose a nanosecond.
  const auto fraction = static_cast<uint32_t>((subSecond << 32) / kNanosPerSecond);
  return (uint64_t{ntpSeconds} << 32) | fraction;
}

}  // namespace engine
