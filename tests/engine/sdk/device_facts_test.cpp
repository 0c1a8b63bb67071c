// The device's hash and identifier: SHA-256 against published vectors, and an identifier that is
// stable for an install, changes with the salt and never shows the machine id.
#include "services_world.h"

#include "engine/device/device_facts.h"
#include "engine/device/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace services_test {
namespace {

// Checks SHA-256 against known digests, then the device identifier built from a machine id and a
// saved salt. The hash part is table-driven, one test for each HashCase. The identifier tests
// replace the machine id source with a fixed one and read or overwrite the salt through
// PlayerPrefs, so they can change one ingredient at a time and see whether the identifier follows.
// The salt appears in the preferences once an identifier has been asked for, so tests that inspect
// it make that call first.
struct HashCase {
  const char* name;
  std::string input;
  // Compared as text, so the digest must come out in lower case.
  const char* hex;
};

class Sha256Vectors : public testing::TestWithParam<HashCase> {};

TEST_P(Sha256Vectors, MatchesThePublishedDigest) { EXPECT_EQ(engine::Sha256Hex(GetParam().input), GetParam().hex); }

// Padding adds at least 9 bytes, a marker and an 8-byte length, to fill 64-byte blocks: 55 + 9 =
// 64 fits one block, 56 + 9 = 65 spills into a second, and 64 bytes fill a block and leave the
// padding one of its own. The million bytes are exactly 15'625 blocks before padding. The names
// become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Known, Sha256Vectors,
    testing::Values(
        HashCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        HashCase{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        HashCase{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        HashCase{"FourBlocksOfText",
                 "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
                 "rstnopqrstu",
                 "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // 55, 56 and 64 bytes: the lengths where the padding needs one or two blocks.
        HashCase{"Length55", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        HashCase{"Length56", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        HashCase{"Length64", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        HashCase{"Million", std::string(1'000'000, 'a'),
                 "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const testing::TestParamInfo<HashCase>& p) { return p.param.name; });

// Made of hex digits like the identifier itself, so a search for it there could really find it if
// it leaked through.
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";

class DeviceIdentifierTest : public testing::Test {
 protected:
  // A fixed source keeps the results independent of the machine the tests run on.
  DeviceIdentifierTest() {
    engine::SetMachineIdSource([] { return std::string(kMachineId); });
  }
  ~DeviceIdentifierTest() override { engine::SetMachineIdSource(nullptr); }

  ServicesWorld world;
};

TEST_F(DeviceIdentifierTest, IsAHexHashThatNeverShowsTheMachineId) {
  const std::string id = engine::DeviceUniqueIdentifier();
  // A 32-byte digest written as two hex digits a byte.
  ASSERT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(id.find(kMachineId), std::string::npos);
  EXPECT_NE(id, engine::Sha256Hex(kMachineId)) << "an unsalted hash could be matched across apps";
}

TEST_F(DeviceIdentifierTest, TheSaltIsMadeOnceAndSavedSoTheIdHoldsAcrossCallsAndRuns) {
  const std::string first = engine::DeviceUniqueIdentifier();
  EXPECT_EQ(engine::DeviceUniqueIdentifier(), first);
  const std::string salt = engine::PlayerPrefs::GetString(engine::kDeviceIdSaltKey);
  EXPECT_EQ(salt.size(), 32u);

  // The test makes no save call of its own, so the salt is there afterwards only if asking for the
  // identifier saved it.
  world.OpenStore();  // a new run: only what was saved is there
  EXPECT_EQ(engine::PlayerPrefs::GetString(engine::kDeviceIdSaltKey), salt);
  EXPECT_EQ(engine::DeviceUniqueIdentifier(), first);
}

TEST_F(DeviceIdentifierTest, AnotherSaltOrMachineGivesAnotherId) {
  const std::string first = engine::DeviceUniqueIdentifier();
  // Has the 32-character length of a generated salt, so it is taken as it stands and not replaced.
  engine::PlayerPrefs::SetString(engine::kDeviceIdSaltKey, std::string(32, '7'));
  const std::string resalted = engine::DeviceUniqueIdentifier();
  EXPECT_NE(resalted, first);
  engine::SetMachineIdSource([] { return std::string("another machine"); });
  // Compared with resalted and not with first: the salt is the same for both, leaving the machine
  // id as the one difference.
  EXPECT_NE(engine::DeviceUniqueIdentifier(), resalted);
}

TEST_F(DeviceIdentifierTest, AnUnreadableSaltIsReplacedWithANewOne) {
  engine::PlayerPrefs::SetString(engine::kDeviceIdSaltKey, "not a salt");
  const std::string id = engine::DeviceUniqueIdentifier();
  const std::string salt = engine::PlayerPrefs::GetString(engine::kDeviceIdSaltKey);
  EXPECT_EQ(salt.size(), 32u);
  // The same answer again shows that the replacement salt was kept, and not made afresh on each
  // call.
  EXPECT_EQ(engine::DeviceUniqueIdentifier(), id);
}

TEST(DeviceDescription, ModelAndSystemAreNamed) {
  // The texts depend on the machine, so no exact value can be expected.
  EXPECT_FALSE(engine::DeviceModel().empty());
  EXPECT_FALSE(engine::OperatingSystem().empty());
}

}  // namespace
}  // namespace services_test
