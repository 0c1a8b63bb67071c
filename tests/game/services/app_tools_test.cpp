// The support ticket: its id, its record in the store, and the e-mail that carries it, whose HTML
// body escapes what the caller and the device put in it.
#include "game/services/AppToolManager.h"

#include "engine/device/url.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using pinflick::AppToolManager;

// Follows the support ticket from seed to mail. The id, the seed and the HTML body come from
// static functions checked with fixed inputs; the mail tests run a whole request against a store
// in a scratch folder, with a URL opener that keeps the address instead of opening it.
TEST(SupportTicketTest, IdsHaveThreeGroupsOfFiveUnmistakableCharacters) {
  std::set<std::string> seen;
  // Covers both ends of the 32-bit range. The smallest value is written as a subtraction because
  // the literal 2147483648 does not fit an int, and a braced list of mixed types would not deduce.
  for (int32_t seed : {0, 1, -1, 4733, 2147483647, -2147483647 - 1, 123456789}) {
    const std::string id = AppToolManager::MakeTicketId(seed);
    SCOPED_TRACE(id);
    // Three groups of five and two hyphens make 17, with the hyphens at 5 and 11. ASSERT ends the
    // test here, so the indexing below stays in range.
    ASSERT_EQ(id.size(), 17u);
    EXPECT_EQ(id[5], '-');
    EXPECT_EQ(id[11], '-');
    for (size_t i = 0; i < id.size(); ++i) {
      if (i == 5 || i == 11) continue;
      EXPECT_NE(std::string(AppToolManager::kTicketAlphabet).find(id[i]), std::string::npos) << "character " << i;
    }
    EXPECT_EQ(AppToolManager::MakeTicketId(seed), id) << "the same seed gives the same id";
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST(SupportTicketTest, TheSeedIsTheLowWordOfTheFileTimeAFewYearsOn) {
  const engine::UtcTime t = engine::FromFileTimeUtc(133000000000000000LL);
  // File times count 100-nanosecond ticks, so 4733 days are 408,931,200 seconds times ten million.
  // The seed keeps the low 32 bits, and is negative when the top one of them is set.
  const int64_t later = 133000000000000000LL + 4733LL * 24 * 3600 * 10'000'000;
  EXPECT_EQ(AppToolManager::TicketSeed(t), static_cast<int32_t>(static_cast<uint32_t>(later & 0xFFFFFFFF)));
}

TEST(SupportTicketTest, TheBodyEscapesWhatTheCallerAndTheDevicePutInIt) {
  const std::string body =
      AppToolManager::TicketBody("QWRTY-PSDFG-HJKLZ", "Linux <5.10>", "Box & Co", "<script>x</script>");
  EXPECT_NE(body.find("TICKET ID: QWRTY-PSDFG-HJKLZ<br>"), std::string::npos);
  EXPECT_NE(body.find("Operating System:Linux &lt;5.10&gt; Device:Box &amp; Co<br>["), std::string::npos) << body;
  EXPECT_NE(body.find("[&lt;script&gt;x&lt;/script&gt;]"), std::string::npos) << body;
  EXPECT_EQ(body.find("<script>"), std::string::npos);
  // 58 hyphens and the four characters of the tag make 62.
  EXPECT_EQ(body.substr(0, 62), std::string(58, '-') + "<br>");
  const std::string empty = AppToolManager::TicketBody("QWRTY-PSDFG-HJKLZ", "os", "dev", "");
  EXPECT_NE(empty.find("<br>[]<br><br>Please describe your issue below:"), std::string::npos);
}

class SupportEmailTest : public testing::Test {
 protected:
  SupportEmailTest() {
    engine::SetUrlOpener([this](const std::string& address) {
      opened_ = address;
      return true;
    });
  }
  // The opener captures this, so it must be removed before the fixture goes away.
  ~SupportEmailTest() override { engine::SetUrlOpener(nullptr); }

  game_test::ScratchFolder scratch_;
  // Declared after scratch_, whose path it needs; it is also destroyed first.
  game_test::InstalledStore store_{scratch_.Path() / "prefs.db"};
  std::string opened_;
};

TEST_F(SupportEmailTest, EveryTicketIsKeptOldestFirstAndTheMailCarriesIt) {
  AppToolManager tools;
  tools.EmailNewSupportTicket("Pinflick", "help@pinflick.example", "a & b");
  // Copied because the second request overwrites ticketId, and the stored list must then hold
  // both.
  const std::string first = tools.ticketId;
  EXPECT_EQ(store_.Reopen()->GetString("SupportTicketIDs", ""), first);
  // With a start position of 0, rfind can match only at the front, which makes this a starts-with
  // test.
  EXPECT_EQ(opened_.rfind("mailto:help@pinflick.example?", 0), 0u) << opened_;
  EXPECT_NE(opened_.find("Pinflick%20Support%20Ticket%3A%20" + first), std::string::npos) << opened_;
  EXPECT_EQ(opened_.find(' '), std::string::npos) << "the address is percent-encoded";

  tools.EmailNewSupportTicket("Pinflick", "help@pinflick.example", "");
  EXPECT_EQ(store_.Reopen()->GetString("SupportTicketIDs", ""), first + "," + tools.ticketId);
}

}  // namespace
