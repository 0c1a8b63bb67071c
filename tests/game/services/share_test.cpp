// Sharing from the game: the message and the link on two lines, and the game's icon when no
// picture is given.
#include "game/services/SDKCombo.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/resources.h"
#include "engine/device/share.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Catches what a share puts on the clipboard through a replaced writer and compares it with the
// text ShareClipboardText builds from the expected message and picture, first without a picture
// and then with one.
TEST(ShareTest, TheMessageAndLinkGoWithTheGivenPictureOrTheGamesIcon) {
  engine::Engine engine;
  engine::Resources resources(PF_TEST_CONTENT_DIR);
  engine.SetScene(std::make_unique<engine::Scene>("game"));
  auto* combo = engine.scene()->CreateObject("SDKCombo")->AddComponent<pinflick::SDKCombo>();
  std::string clipboard;
  engine::SetClipboardWriter([&](const std::string& text) {
    clipboard = text;
    return true;
  });

  combo->DF_ShareWithPic("Beat my score", "https://pinflick.example", "");
  const std::string icon = "file://" + (std::filesystem::path(PF_TEST_CONTENT_DIR) / "Icon-144.png").string();
  EXPECT_EQ(clipboard, engine::ShareClipboardText("Beat my score\nhttps://pinflick.example", icon));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(PF_TEST_CONTENT_DIR) / "Icon-144.png")) << "the icon ships";

  combo->DF_ShareWithPic("Level 5 done", "", "/tmp/shot.png");
  EXPECT_EQ(clipboard, engine::ShareClipboardText("Level 5 done\n", "/tmp/shot.png"));
  // The writer refers to the local string, so it is taken out before that string goes away.
  engine::SetClipboardWriter({});
  engine.SetScene(nullptr);
}

}  // namespace
