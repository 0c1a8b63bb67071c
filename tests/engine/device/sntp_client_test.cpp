/*
 * Checks the SNTP client at three levels: reading a server setting, converting NTP timestamps, and
 * complete queries over loopback UDP. Reply handling is driven by the kReplyCases table:
 * RespondFor turns a row into a responder that builds a good reply, applies the row's change and
 * picks the sending port, and QueryJudgesTheReply compares the outcome with the row's expected
 * error or time. The separate tests at the end cover the bytes of the request itself, failures
 * that need no server, and the path from setting text to query.
 */
#include "engine/device/sntp_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "fake_sntp_server.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::February;
using std::chrono::January;
using std::chrono::March;
using std::chrono::May;
using std::chrono::steady_clock;
using std::chrono::sys_days;
using std::chrono::system_clock;

using device_test::Datagram;
using device_test::FakeSntpServer;
using device_test::GoodReply;
using device_test::Packet;
using device_test::ReadTimestamp;
using device_test::WriteTimestamp;
using engine::SntpError;
using engine::SntpServer;

const system_clock::time_point kServerTime = sys_days{2031y / May / 1} + 12h + 250ms;
constexpr auto kTimeout = 300ms;
constexpr auto kSlack = 3s;             // "does not hang" margin on top of a timeout
constexpr auto kConversionError = 1us;  // NTP fractions round down to 2^-32 s, twice

// ---- ParseSntpServer ----

struct ParseCase {
  std::string_view text;
  std::optional<SntpServer> expected;
};

// Port 123 is expected wherever the text gives none. An IPv6 address without brackets is taken
// whole as the host, since its last colon cannot be told from a port separator, and
// "offline.example" shows that "off" counts only as the entire text.
TEST(ParseSntpServer, ReadsHostAndOptionalPort) {
  const ParseCase cases[] = {
      {"time.example", SntpServer{"time.example", 123}},
      {"time.example:4123", SntpServer{"time.example", 4123}},
      {"  time.example:4123\n", SntpServer{"time.example", 4123}},
      {"127.0.0.1:1", SntpServer{"127.0.0.1", 1}},
      {"127.0.0.1:65535", SntpServer{"127.0.0.1", 65535}},
      {"[::1]:5000", SntpServer{"::1", 5000}},
      {"[::1]", SntpServer{"::1", 123}},
      {"::1", SntpServer{"::1", 123}},
      {"2001:db8::7", SntpServer{"2001:db8::7", 123}},
      {"offline.example", SntpServer{"offline.example", 123}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(engine::ParseSntpServer(c.text), c.expected);
  }
}

// The result is the same for a deliberate "off" and for a mistake; IsSntpServerSetting is what
// separates the two. 65536 is one past the largest port, and signs are refused even where the
// digits alone would be a valid port.
TEST(ParseSntpServer, NoServerForOffEmptyOrMalformed) {
  const std::string_view cases[] = {
      "",
      "   ",
      "off",
      "OFF",
      " Off\n",  // no server wanted
      "time.example:",
      ":123",
      "time.example:0",
      "time.example:65536",  // bad or missing port
      "time.example:12ab",
      "time.example:-1",
      "time.example:+5",
      "[::1",
      "[::1]5000",
      "[]:123",
      "[::1]:",
      "[[::1]]:5",
      "a b:123",  // bad host
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(engine::ParseSntpServer(text), std::nullopt);
  }
}

// Empty text and "off" are valid settings although they yield no server, so true here does not
// mean that ParseSntpServer returns a value.
TEST(IsSntpServerSetting, TellsOffFromMalformed) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"off", true},
      {" OFF ", true},
      {"time.example", true},
      {"[::1]:5000", true},
      {"time.example:", false},
      {"time.example:65536", false},
      {"[::1", false},
      {"a b:123", false},
      {"of f", false},
  };
  for (const auto& [text, setting] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(engine::IsSntpServerSetting(text), setting);
  }
}

// ---- NTP timestamps ----

struct TimestampCase {
  uint64_t ntp;
  system_clock::time_point utc;
};

// The top bit selects the era: set means seconds since 1900, clear means seconds since 2036-02-07
// 06:28:16. For example, 0x83AA7E80 is 2208988800, the seconds from 1900 to 1970. The fractions
// used are exact in binary (0x80000000 / 2^32 = 0.5 s), so both directions can be compared for
// equality without a rounding margin.
TEST(NtpTimestamp, ConvertsBothErasBothWays) {
  const TimestampCase cases[] = {
      {0x83AA'7E80'0000'0000, sys_days{1970y / January / 1}},
      {0xE98A'F040'8000'0000, sys_days{2024y / February / 29} + 12h + 500ms},
      {0x8000'0000'0000'0000, sys_days{1968y / January / 20} + 3h + 14min + 8s},  // first of era 0 range
      {0xFFFF'FFFF'C000'0000, sys_days{2036y / February / 7} + 6h + 28min + 15s + 750ms},
      {0x0000'0000'0000'0000, sys_days{2036y / February / 7} + 6h + 28min + 16s},  // era 1 begins
      {0x7FFF'FFFF'0000'0000, sys_days{2104y / February / 26} + 9h + 42min + 23s},
  };
  for (const TimestampCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.ntp);
    EXPECT_EQ(engine::FromNtpTimestamp(c.ntp), c.utc);
    EXPECT_EQ(engine::ToNtpTimestamp(c.utc), c.ntp);
  }
}

// ---- Query against the loopback server ----

enum class Delivery { Direct, OtherPortOnly, OtherPortFirst, Silent };

using Change = std::function<void(Packet& reply, const Packet& request)>;

constexpr std::nullopt_t kSucceeds = std::nullopt;

// One row of the reply table. A row that leaves out the last two fields is answered directly and
// dated kServerTime.
struct ReplyCase {
  const char* name;
  Change change;                      // applied to a good reply; empty: sent as is
  std::optional<SntpError> expected;  // kSucceeds: the query returns the server's time
  Delivery delivery = Delivery::Direct;
  system_clock::time_point serverTime = kServerTime;
};

// Names the case in GoogleTest's messages instead of dumping its bytes.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

// Replaces the whole first byte: Header(1, 4, 4) gives 64 + 32 + 4 = 0x64. Leap must fit two bits,
// version and mode three each, or the fields overlap.
Change Header(int leap, int version, int mode) {
  return [=](Packet& reply, const Packet&) { reply[0] = static_cast<uint8_t>(leap << 6 | version << 3 | mode); };
}

Change Stratum(uint8_t stratum) {
  return [=](Packet& reply, const Packet&) { reply[1] = stratum; };
}

// Cuts the reply or pads it with zeros: 68 adds 20 bytes after the 48-byte header, while 47 drops
// the last byte of the transmit timestamp.
Change Resize(size_t size) {
  return [=](Packet& reply, const Packet&) { reply.resize(size, 0); };
}

// The case is captured by value because the responder is called later, on the server thread. The
// change runs after the good reply is complete, so it can overwrite any field, including the
// echoed originate.
device_test::Responder RespondFor(const ReplyCase& c) {
  return [c](const Packet& request) -> std::vector<Datagram> {
    Packet reply = GoodReply(request, c.serverTime);
    if (c.change) c.change(reply, request);
    switch (c.delivery) {
      case Delivery::Direct:
        return {{reply, false}};
      case Delivery::OtherPortOnly:
        return {{reply, true}};
      case Delivery::OtherPortFirst:
        return {{reply, true}, {reply, false}};
      case Delivery::Silent:
        return {};
    }
    // No enumerator gets here; it gives the lambda a return on the path after the switch.
    return {};
  };
}

// Rows differ from a good reply only in what they name, so the expected error can be pinned to one
// cause. OwnRequestReflected has two faults, client mode and a zero originate, and expecting
// WrongOriginate fixes which check comes first. In OriginateNotOurs, byte 31 is the last byte of
// the originate field at 24. The date rows are measured from PlausibleSntpDates() so that they
// keep their meaning as that range moves.
const ReplyCase kReplyCases[] = {
    {"Version4", {}, kSucceeds},
    {"Version3", Header(0, 3, 4), kSucceeds},
    {"LeapSecondWarning", Header(1, 4, 4), kSucceeds},
    {"Stratum15", Stratum(15), kSucceeds},
    {"WithKeyIdAndDigest", Resize(68), kSucceeds},
    {"AfterEraRollover", {}, kSucceeds, Delivery::Direct, sys_days{2040y / March / 1} + 8h},
    {"ForeignDatagramFirst", {}, kSucceeds, Delivery::OtherPortFirst},
    {"ClientMode", Header(0, 4, 3), SntpError::NotServerMode},
    {"BroadcastMode", Header(0, 4, 5), SntpError::NotServerMode},
    {"Version0", Header(0, 0, 4), SntpError::BadVersion},
    {"Version5", Header(0, 5, 4), SntpError::BadVersion},
    {"LeapAlarm", Header(3, 4, 4), SntpError::Unsynchronised},
    {"KissOfDeath",
     [](Packet& reply, const Packet&) {
       // Stratum 0 turns the reference id at bytes 12 to 15 into a four-letter code, copied
       // without its terminating zero.
       reply[1] = 0;
       std::copy_n("RATE", 4, reply.begin() + 12);
     },
     SntpError::StratumZero},
    {"Stratum16", Stratum(16), SntpError::StratumTooHigh},
    {"ZeroTransmit", [](Packet& reply, const Packet&) { WriteTimestamp(reply, 40, 0); }, SntpError::ZeroTransmit},
    {"OriginateNotOurs", [](Packet& reply, const Packet&) { reply[31] ^= 1; }, SntpError::WrongOriginate},
    {"OwnRequestReflected", [](Packet& reply, const Packet& request) { reply = request; }, SntpError::WrongOriginate},
    {"OneByteShort", Resize(47), SntpError::ShortReply},
    {"OnlyFromOtherPort", {}, SntpError::WrongSender, Delivery::OtherPortOnly},
    {"Silence", {}, SntpError::Timeout, Delivery::Silent},
    // A well-formed reply from a server whose clock is far off is no better than none.
    {"DatedTheDayBeforeTheBuild", {}, kSucceeds, Delivery::Direct, engine::PlausibleSntpDates().earliest + 1h},
    {"DatedBeforeTheBuild",
     {},
     SntpError::ImplausibleDate,
     Delivery::Direct,
     engine::PlausibleSntpDates().earliest - 1h},
    {"DatedTwentyYearsOn", {}, SntpError::ImplausibleDate, Delivery::Direct, engine::PlausibleSntpDates().latest + 1h},
    {"DatedIn2104", {}, SntpError::ImplausibleDate, Delivery::Direct, sys_days{2104y / February / 1}},
};

class SntpReplyTest : public testing::TestWithParam<std::tuple<int, ReplyCase>> {};

TEST_P(SntpReplyTest, QueryJudgesTheReply) {
  const auto& [family, c] = GetParam();
  FakeSntpServer server(RespondFor(c), family);
  // A machine without IPv6 skips these cases instead of failing them.
  if (!server.ok()) GTEST_SKIP() << "no loopback socket for this address family";

  const auto before = steady_clock::now();
  const engine::SntpResult result = engine::Query(server.address(), kTimeout);
  const auto after = steady_clock::now();
  // Holds for failures too: even the silent server must give control back within 300 ms + 3 s.
  EXPECT_LT(after - before, kTimeout + kSlack);

  if (c.expected) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), *c.expected);
    return;
  }
  ASSERT_TRUE(result.ok()) << result.ErrorText();
  // The result is the server's transmit time plus half a round trip that lies within the call.
  EXPECT_GE(result.time().serverTime, c.serverTime - kConversionError);
  // The client adds half the round trip, and the round trip cannot exceed the call: if the call
  // took 4 ms, the result may lie at most 2 ms and the conversion error after the server's time.
  EXPECT_LE(result.time().serverTime, c.serverTime + (after - before) / 2 + kConversionError);
  EXPECT_GE(result.time().receivedAt, before);
  EXPECT_LE(result.time().receivedAt, after);
}

// The family suffix is needed because each row runs twice and GoogleTest requires unique names,
// for example Silence_IPv4 and Silence_IPv6.
std::string CaseName(const testing::TestParamInfo<SntpReplyTest::ParamType>& info) {
  const int family = std::get<0>(info.param);
  return std::string(std::get<1>(info.param).name) + (family == AF_INET6 ? "_IPv6" : "_IPv4");
}

INSTANTIATE_TEST_SUITE_P(Replies, SntpReplyTest,
                         testing::Combine(testing::Values(AF_INET, AF_INET6), testing::ValuesIn(kReplyCases)),
                         CaseName);

Datagram Answer(const Packet& request) { return {GoodReply(request, kServerTime), false}; }

TEST(SntpQuery, SendsClientRequestWithUnpredictableTransmitTimestamp) {
  FakeSntpServer server([](const Packet& request) { return std::vector<Datagram>{Answer(request)}; });
  ASSERT_TRUE(server.ok());
  const auto before = system_clock::now();
  ASSERT_TRUE(engine::Query(server.address(), kTimeout).ok());
  ASSERT_TRUE(engine::Query(server.address(), kTimeout).ok());
  const auto after = system_clock::now();

  const std::vector<Packet> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const Packet& request : requests) {
    ASSERT_EQ(request.size(), 48u);
    // 0x23 is 4 << 3 | 3.
    EXPECT_EQ(request[0], 0x23);  // LI 0, version 4, mode 3
    // Covers bytes 1 to 39, everything between the first byte and the transmit timestamp, so the
    // request carries no other details of the client.
    EXPECT_TRUE(std::all_of(request.begin() + 1, request.begin() + 40, [](uint8_t b) { return b == 0; }));
    // Whole seconds from our clock; only the fraction is random.
    const auto sent = engine::FromNtpTimestamp(ReadTimestamp(request, 40));
    // The random fraction can move the value almost a second either way: sent at 10.9 s with
    // fraction .1, it reads 10.1 s.
    EXPECT_GE(sent, before - 1s);
    EXPECT_LE(sent, after + 1s);
  }
  // Both queries may fall in the same second, so the difference has to come from the random
  // fraction.
  EXPECT_NE(ReadTimestamp(requests[0], 40), ReadTimestamp(requests[1], 40));
}

// Neither case has a server running: the query must name the step that failed rather than end in a
// timeout.
TEST(SntpQuery, ReportsLocalFailures) {
  const std::tuple<SntpServer, SntpError> cases[] = {
      {SntpServer{"", 123}, SntpError::Resolve},
      {SntpServer{"127.0.0.1", 0}, SntpError::Send},  // the kernel refuses to send to port 0
  };
  for (const auto& [server, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(server));
    const engine::SntpResult result = engine::Query(server, kTimeout);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), expected);
  }
}

// Port and brackets go through the real parser, which must strip the brackets to leave a host the
// query can resolve.
TEST(SntpQuery, BracketedIpv6SettingReachesLoopbackServer) {
  FakeSntpServer server([](const Packet& request) { return std::vector<Datagram>{Answer(request)}; }, AF_INET6);
  if (!server.ok()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  const auto setting = engine::ParseSntpServer("[::1]:" + std::to_string(server.address().port));
  ASSERT_TRUE(setting);
  const engine::SntpResult result = engine::Query(*setting, kTimeout);
  ASSERT_TRUE(result.ok()) << result.ErrorText();
  EXPECT_GE(result.time().serverTime, kServerTime - kConversionError);
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
