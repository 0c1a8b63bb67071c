// The support e-mail: what is percent-encoded in a mailto: address, what HTML escaping turns into
// entities, and the address handed to the URL opener.
#include "engine/device/email.h"
#include "engine/device/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how a support e-mail becomes a mailto: address. Two tables of TextCase rows cover the
// text steps, percent-encoding and HTML escaping, and share one naming function. The later tests
// cover the assembled address and its handover to a replaceable URL opener, which they swap for a
// recorder or a refusal so that no mail program starts. The opener is global, so each of those
// tests puts the default back.
struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

// The test framework accepts letters, digits and underscores here, and names must be unique within
// a table; "Empty" may appear in both.
std::string CaseName(const testing::TestParamInfo<TextCase>& info) { return info.param.name; }

class PercentEncoding : public testing::TestWithParam<TextCase> {};

TEST_P(PercentEncoding, KeepsUnreservedAndEncodesEveryOtherByte) {
  EXPECT_EQ(engine::PercentEncode(GetParam().input), GetParam().expected);
}

// Encoding works on bytes, not characters, so a two-byte UTF-8 letter becomes two escapes. The
// NulByte row gives its length because a string built from the bare literal would stop at the NUL
// and hold just "a".
INSTANTIATE_TEST_SUITE_P(
    Table, PercentEncoding,
    testing::Values(TextCase{"Empty", "", ""}, TextCase{"Unreserved", "AZaz09-._~", "AZaz09-._~"},
                    TextCase{"Space", "a b", "a%20b"}, TextCase{"QueryDelimiters", "&=?#+", "%26%3D%3F%23%2B"},
                    TextCase{"PercentItself", "100%", "100%25"}, TextCase{"HtmlMarkup", "<br>[x]", "%3Cbr%3E%5Bx%5D"},
                    TextCase{"LineBreaks", "a\r\nb", "a%0D%0Ab"}, TextCase{"Slashes", "a/b:c@d", "a%2Fb%3Ac%40d"},
                    TextCase{"TwoByteUtf8", "\xC3\xA9", "%C3%A9"},
                    TextCase{"FourByteUtf8", "\xF0\x9F\x8E\xB3", "%F0%9F%8E%B3"},
                    TextCase{"NulByte", std::string("a\0b", 3), "a%00b"}),
    CaseName);

class HtmlEscaping : public testing::TestWithParam<TextCase> {};

TEST_P(HtmlEscaping, ShowsTheTextAsItIs) { EXPECT_EQ(engine::HtmlEscape(GetParam().input), GetParam().expected); }

// An ampersand is escaped even where it already starts an entity, so the reader sees the typed
// "&lt;" and not "<". The Tag row guards the opposite slip: escaping ampersands after the angle
// brackets would turn "<" into "&amp;lt;".
INSTANTIATE_TEST_SUITE_P(Table, HtmlEscaping,
                         testing::Values(TextCase{"Empty", "", ""},
                                         TextCase{"Plain", "Pixel 7, Android 14", "Pixel 7, Android 14"},
                                         TextCase{"Ampersand", "R&D", "R&amp;D"},
                                         TextCase{"AlreadyAnEntity", "&lt;", "&amp;lt;"},
                                         TextCase{"Tag", "<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
                                         TextCase{"Quotes", "\"a\" 'b'", "&quot;a&quot; &#39;b&#39;"},
                                         TextCase{"Utf8Untouched", "caf\xC3\xA9", "caf\xC3\xA9"}),
                         CaseName);

TEST(MailtoAddress, EncodesSubjectAndBodyAndKeepsTheAtOfTheAddress) {
  EXPECT_EQ(engine::MailtoAddress("help@example.com", "Pinflick Support Ticket: QW2RT", "<br>[x&y]<br>"),
            "mailto:help@example.com?subject=Pinflick%20Support%20Ticket%3A%20QW2RT"
            "&body=%3Cbr%3E%5Bx%26y%5D%3Cbr%3E");
  // The "?" and "=" typed into the address become %3F and %3D, so the first bare "?" is the one
  // that starts the subject. Empty fields are still written out.
  EXPECT_EQ(engine::MailtoAddress("a b@example.com?cc=x", "", ""), "mailto:a%20b@example.com%3Fcc%3Dx?subject=&body=")
      << "an address cannot add fields of its own";
}

TEST(OpenEmail, HandsTheMailtoAddressToTheOpener) {
  std::vector<std::string> opened;
  // The opener holds a reference to the local list, so it must be taken out before the test ends.
  engine::SetUrlOpener([&](const std::string& address) {
    opened.push_back(address);
    return true;
  });
  // EXPECT and not ASSERT, so that a failure still reaches the line that resets the opener.
  EXPECT_TRUE(engine::OpenEmail("help@example.com", "Hi & bye", "line<br>", true));
  engine::SetUrlOpener(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  // The "&" in the subject is encoded, as a bare one would end the field early.
  EXPECT_EQ(opened[0], "mailto:help@example.com?subject=Hi%20%26%20bye&body=line%3Cbr%3E");
}

TEST(OpenEmail, ReportsAnOpenerThatRefuses) {
  engine::SetUrlOpener([](const std::string&) { return false; });
  // The opener's false must come back as the result, so the caller can tell that nothing was
  // opened.
  EXPECT_FALSE(engine::OpenEmail("help@example.com", "s", "b", false));
  engine::SetUrlOpener(nullptr);
}

}  // namespace
