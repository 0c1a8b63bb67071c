// A minimal SNTP client (RFC 4330): asks one time server for the current UTC time.
//
// Query() is blocking: it resolves the host name (getaddrinfo, which has no timeout of its own),
// sends one request and waits up to a timeout for the answer. Run it on a background thread, never
// on the frame loop. It keeps no state between calls, so any number of threads may query at once.
// The parsing and timestamp helpers are pure functions, safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

struct SntpServer {
  std::string host;  // host name or numeric address, without brackets for IPv6
  uint16_t port = 123;

  bool operator==(const SntpServer&) const = default;
};

// Reads a server setting: "host", "host:port", "[v6addr]" or "[v6addr]:port"; a bare IPv6 address
// ("::1", no port) is taken as a host. Surrounding white space is ignored. Returns nullopt for ""
// and "off" (any case), which mean "no server", and for malformed text (port not 1-65535, empty
// host, unmatched bracket) so that a broken setting never sends traffic anywhere.
std::optional<SntpServer> ParseSntpServer(std::string_view text);
// True for text that ParseSntpServer reads as a server, and for "" and "off"; false for malformed text.
bool IsSntpServerSetting(std::string_view text);

enum class SntpError {
  Resolve,          // the host name gave no address
  Socket,           // no UDP socket could be opened or read
  Send,             // the request could not be sent
  Timeout,          // no answer from the server before the deadline
  ShortReply,       // the answer had fewer than 48 bytes
  WrongSender,      // only datagrams from other addresses or ports than the server's arrived
  WrongOriginate,   // the answer does not echo the timestamp we sent: not a reply to our request
  BadVersion,       // version field not 1-4
  NotServerMode,    // mode field not 4 (unicast server)
  Unsynchronised,   // leap indicator 3: the server's own clock is not set
  StratumZero,      // kiss-of-death: the server asks us to go away or slow down
  StratumTooHigh,   // stratum above 15: the server is not synchronised
  ZeroTransmit,     // the server's transmit timestamp is zero
  ImplausibleDate,  // the server's time lies outside PlausibleSntpDates()
};

// A short English description for logs, e.g. "no reply before the timeout".
std::string_view ToString(SntpError error);

struct SntpTime {
  // UTC time at the moment of receipt: the server's transmit time plus half the round trip.
  std::chrono::system_clock::time_point serverTime;
  // When the reply was received, on the steady clock.
  std::chrono::steady_clock::time_point receivedAt;
};

class SntpResult {
 public:
  static SntpResult Success(SntpTime time) { return SntpResult(time); }
  static SntpResult Failure(SntpError error) { return SntpResult(error); }

  bool ok() const { return std::holds_alternative<SntpTime>(value_); }
  const SntpTime& time() const { return std::get<SntpTime>(value_); }  // throws unless ok()
  SntpError error() const { return std::get<SntpError>(value_); }      // throws if ok()
  std::string_view ErrorText() const { return ok() ? "ok" : ToString(error()); }

 private:
  explicit SntpResult(std::variant<SntpTime, SntpError> value) : value_(value) {}
  std::variant<SntpTime, SntpError> value_;
};

// The dates a reply may carry: from a day before the date this program was built to twenty years
// after it. A server whose clock says otherwise is broken or lying, and its answer is refused.
struct SntpDateWindow {
  std::chrono::system_clock::time_point earliest;
  std::chrono::system_clock::time_point latest;
};
SntpDateWindow PlausibleSntpDates();

// Reads a datagram that came from the server's address, as received (`size` bytes; a key id and
// digest after the first 48 are ignored). `ourTransmit` is the transmit timestamp our request
// carried, which a reply to it echoes as its originate timestamp. Gives the server's transmit
// time, or the first fault found, checked in this order: ShortReply, WrongOriginate, BadVersion,
// NotServerMode, Unsynchronised, StratumZero, StratumTooHigh, ZeroTransmit, ImplausibleDate.
// Reads no more than 48 bytes; pure, safe from any thread.
std::variant<std::chrono::system_clock::time_point, SntpError> ReadSntpReply(const uint8_t* reply, size_t size,
                                                                             uint64_t ourTransmit);

// One request/answer exchange with `server`. `timeout` bounds the wait for the answer after the
// request went out (clamped to 0 .. 1 hour); name resolution is not covered by it. Datagrams from
// any other address or port are ignored while waiting; the first one from the server decides the
// result. Blocking; see the banner for threading.
SntpResult Query(const SntpServer& server, std::chrono::milliseconds timeout);

// NTP timestamps: the high 32 bits count seconds, the low 32 bits fractions of a second. Per
// RFC 4330 a value with the top bit set lies in 1968-2036 (era 0, counted from 1900-01-01) and one
// with the top bit clear in 2036-2104 (era 1, counted from 2036-02-07 06:28:16 UTC).
std::chrono::system_clock::time_point FromNtpTimestamp(uint64_t timestamp);
// The inverse over 1968-2104; times outside that range wrap around. Rounds down to 2^-32 s.
uint64_t ToNtpTimestamp(std::chrono::system_clock::time_point time);

}  // namespace engine
