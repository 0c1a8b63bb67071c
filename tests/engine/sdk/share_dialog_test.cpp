// Share and the native dialog on the desktop: the clipboard gets the text and the picture's path,
// headless runs only log, and the dialog goes to its presenter or, headless, to the log.
#include "engine/core/log.h"
#include "engine/device/dialog.h"
#include "engine/device/share.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Swaps in a clipboard writer that stores the text in the fixture, so no test here depends on a
// real clipboard. The writer and the headless switch outlive a test object, so the destructor
// resets both.
class ShareTest : public testing::Test {
 protected:
  ShareTest() {
    engine::log::ClearRecent();
    // The lambda captures this fixture, so it must not stay installed once the fixture is gone.
    engine::SetClipboardWriter([this](const std::string& text) {
      clipboard = text;
      return accepts;
    });
  }
  ~ShareTest() override {
    engine::SetClipboardWriter(nullptr);
    engine::SetShareHeadless(false);
  }

  // Stays empty until the writer is called, which tells "not called" apart from "called with empty
  // text".
  std::optional<std::string> clipboard;
  bool accepts = true;
};

TEST_F(ShareTest, TheClipboardGetsTheTextThenThePicturePath) {
  struct Case {
    std::string text, picture, expected;
  };
  // With no picture nothing is appended, and the text's own trailing newline stays.
  for (const Case& c : {Case{"Beat level 3!\nhttps://example.com/p", "file:///data/Icon-144.png",
                             "Beat level 3!\nhttps://example.com/p\nfile:///data/Icon-144.png"},
                        Case{"Just text\n", "", "Just text\n"}}) {
    clipboard.reset();
    EXPECT_TRUE(engine::Share(c.text, c.picture));
    EXPECT_EQ(clipboard, c.expected);
  }
  EXPECT_TRUE(engine::log::RecentContains("Icon-144.png"));
}

TEST_F(ShareTest, AClipboardThatRefusesFailsTheShare) {
  accepts = false;
  EXPECT_FALSE(engine::Share("text", "pic.png"));
}

TEST_F(ShareTest, HeadlessOnlyLogs) {
  engine::SetShareHeadless(true);
  EXPECT_TRUE(engine::Share("Headless share", "pic.png"));
  EXPECT_FALSE(clipboard.has_value());
  EXPECT_TRUE(engine::log::RecentContains("Headless share"));
}

TEST(Dialog, GoesToThePresenterAndIsLogged) {
  engine::log::ClearRecent();
  std::string shown;
  engine::SetDialogPresenter([&](const std::string& t, const std::string& m, const std::string& b) {
    shown = t + "|" + m + "|" + b;
    return true;
  });
  EXPECT_TRUE(engine::ShowDialog("Title", "Message", "OK"));
  // The presenter refers to the local `shown`, so it is removed before the test returns.
  engine::SetDialogPresenter(nullptr);
  EXPECT_EQ(shown, "Title|Message|OK");
  EXPECT_TRUE(engine::log::RecentContains("Message"));
}

TEST(Dialog, HeadlessLogsAndOpensNothing) {
  engine::log::ClearRecent();
  bool presented = false;
  engine::SetDialogPresenter(
      [&](const std::string&, const std::string&, const std::string&) { return presented = true; });
  // The presenter stays installed here, so the headless switch alone has to keep it from being
  // called.
  engine::SetDialogHeadless(true);
  EXPECT_TRUE(engine::ShowDialog("Title", "Nothing opens", "OK"));
  engine::SetDialogHeadless(false);
  engine::SetDialogPresenter(nullptr);
  EXPECT_FALSE(presented);
  EXPECT_TRUE(engine::log::RecentContains("Nothing opens"));
}

}  // namespace
