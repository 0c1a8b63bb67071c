// The player's store as the pinflick command meets it gone wrong: a damaged file, a file it may not
// write, a data folder it cannot make, a second copy of the game on it; and `prefs dump` looking at
// a store without changing it.
#include "game_test_support.h"
#include "pinflick_command.h"

#include "app/session.h"
#include "game/core/GameManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using game_test::ReadText;
using game_test::ScratchFolder;
using game_test::fs::path;

using pf_test_support::CommandOutcome;
using pf_test_support::PinflickCommand;
using pf_test_support::ShellQuoted;

void WriteBytes(const path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Runs one statement on the store file as another tool would; the first column of its first row.
std::string Sql(const path& file, const std::string& statement) {
  sqlite3* db = nullptr;
  std::string first;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
  } else {
    const auto keepFirst = [](void* out, int columns, char** values, char**) {
      auto& text = *static_cast<std::string*>(out);
      if (text.empty() && columns > 0 && values[0]) text = values[0];
      return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(db, statement.c_str(), keepFirst, &first, &error) != SQLITE_OK) {
      ADD_FAILURE() << statement << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
  }
  sqlite3_close(db);
  return first;
}

// Makes a file unwritable for this process: a plain mode for a normal user; as root, whom modes do
// not stop, the immutable attribute. False when neither works here.
bool MakeUnwritable(const path& file) {
  if (geteuid() != 0) return chmod(file.c_str(), 0444) == 0;
  return std::system(("chattr +i " + ShellQuoted(file.string()) + " 2>/dev/null").c_str()) == 0;
}

void MakeWritable(const path& file) {
  if (geteuid() != 0) {
    chmod(file.c_str(), 0644);
  } else {
    (void)std::system(("chattr -i " + ShellQuoted(file.string()) + " 2>/dev/null").c_str());
  }
}

// Files made unwritable by a test, made writable again before its scratch folder goes.
class Unwritable {
 public:
  ~Unwritable() {
    for (const auto& f : files_) MakeWritable(f);
  }
  bool Make(const path& file) {
    files_.push_back(file);
    return MakeUnwritable(file);
  }

 private:
  std::vector<path> files_;
};

// Every regular file under `folder` with its bytes, the run's own captured output aside.
std::vector<std::pair<path, std::string>> FilesUnder(const path& folder) {
  std::vector<std::pair<path, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto name = entry.path().filename();
    if (!entry.is_regular_file() || name == "stdout.txt" || name == "stderr.txt") continue;
    files.emplace_back(entry.path(), ReadText(entry.path()));
  }
  return files;
}

// A headless run on a data folder gone wrong.
struct BrokenStoreCase {
  const char* name;
  // Makes the trouble in the scratch folder; the data folder of the run, or nothing when this
  // machine cannot make it.
  std::function<std::optional<path>(const path& scratch, Unwritable& unwritable)> make;
  int status;
  const char* named;  // the file or folder the message names, under the scratch folder
  const char* says;   // what the message says of it, exactly once
};

const BrokenStoreCase kBrokenStores[] = {
    {"DamagedFile",
     [](const path& scratch, Unwritable&) -> std::optional<path> {
       std::filesystem::create_directories(scratch / "data");
       WriteBytes(scratch / "data" / "prefs.db", "volume = 7\nmusic = on\n");
       return scratch / "data";
     },
     0, "data/prefs.db", "It has been kept as"},
    {"ReadOnlyFile",
     [](const path& scratch, Unwritable& unwritable) -> std::optional<path> {
       const PinflickCommand command(scratch);
       const CommandOutcome set = command.Run({"prefs", "set", "Coin", "120", "--int"});
       EXPECT_EQ(set.status, 0) << set.err;
       if (!unwritable.Make(command.dataDir() / "prefs.db")) return std::nullopt;
       return command.dataDir();
     },
     1, "data/prefs.db", "read-only"},
    {"DataFolderUnderAFile",
     [](const path& scratch, Unwritable&) -> std::optional<path> {
       WriteBytes(scratch / "blocker", "a file, not a folder");
       return scratch / "blocker" / "data";
     },
     1, "blocker/data", "cannot make the data folder"},
};

void PrintTo(const BrokenStoreCase& c, std::ostream* os) { *os << c.name; }

class BrokenStoreRunTest : public testing::TestWithParam<BrokenStoreCase> {
 protected:
  ScratchFolder scratch_;
  Unwritable unwritable_;  // declared after the folder: undone before it is removed
};

TEST_P(BrokenStoreRunTest, SaysOnceWhatIsWrongWhereAndLosesNoStoredByte) {
  const BrokenStoreCase& c = GetParam();
  const std::optional<path> data = c.make(scratch_.Path(), unwritable_);
  if (!data) GTEST_SKIP() << "cannot make a file read-only here";
  const auto before = FilesUnder(scratch_.Path());

  const PinflickCommand command(scratch_.Path(), *data);
  const CommandOutcome o = command.Run({"--headless", "--frames", "1"});
  EXPECT_EQ(o.status, c.status) << o.err;
  const std::string named = '"' + (scratch_.Path() / c.named).string() + '"';
  EXPECT_NE(o.err.find(named), std::string::npos) << "the message should name " << named << ": " << o.err;
  EXPECT_EQ(Occurrences(o.out + o.err, c.says), 1u) << o.out << o.err;

  // What was there is still there, in its place or kept aside.
  const auto after = FilesUnder(scratch_.Path());
  for (const auto& [file, bytes] : before) {
    bool kept = false;
    for (const auto& [other, otherBytes] : after) kept = kept || otherBytes == bytes;
    EXPECT_TRUE(kept) << file << " is gone or changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, BrokenStoreRunTest, testing::ValuesIn(kBrokenStores),
                         [](const auto& param) { return std::string(param.param.name); });

// A store `prefs dump` must leave as it found it: no schema written, no journal mode changed,
// nothing written to a journal. (A store in WAL mode keeps its -wal and -shm companions after a
// reader has opened them; the next writer removes them.)
struct LookCase {
  const char* name;
  std::function<void(const PinflickCommand& command)> make;
  const char* journalMode;  // "" for a file that holds no database
  const char* listed;       // what the dump prints
};

const LookCase kLooks[] = {
    {"EmptyFile",
     [](const PinflickCommand& command) {
       std::filesystem::create_directories(command.dataDir());
       WriteBytes(command.dataDir() / "prefs.db", "");
     },
     "", ""},
    {"StoreInRollbackMode",
     [](const PinflickCommand& command) {
       EXPECT_EQ(command.Run({"prefs", "set", "Coin", "9", "--int"}).status, 0);
       Sql(command.dataDir() / "prefs.db", "PRAGMA journal_mode = DELETE");
     },
     "delete", "Coin\t9\n"},
    {"StoreInWalMode",
     [](const PinflickCommand& command) {
       EXPECT_EQ(command.Run({"prefs", "set", "Coin", "9", "--int"}).status, 0);
     },
     "wal", "Coin\t9\n"},
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class PrefsDumpLookTest : public testing::TestWithParam<LookCase> {
 protected:
  ScratchFolder scratch_;
  PinflickCommand command_{scratch_.Path()};
};

TEST_P(PrefsDumpLookTest, ListsTheStoreAndLeavesItAsItWas) {
  GetParam().make(command_);
  const path file = command_.dataDir() / "prefs.db";
  const std::string before = ReadText(file);

  const CommandOutcome o = command_.Run({"prefs", "dump"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, GetParam().listed);
  const std::string after = ReadText(file);
  EXPECT_TRUE(after == before) << "the look changed the file: " << before.size() << " bytes became " << after.size();
  const auto left = [&](const char* journal) { return std::filesystem::exists(file.string() + journal); };
  EXPECT_FALSE(left("-journal"));
  if (std::string(GetParam().journalMode) == "wal") {
    if (left("-wal")) {
      EXPECT_EQ(std::filesystem::file_size(file.string() + "-wal"), 0u) << "the look wrote to the journal";
    }
  } else {
    EXPECT_FALSE(left("-wal"));
    EXPECT_FALSE(left("-shm"));
  }
  if (*GetParam().journalMode) {
    EXPECT_EQ(Sql(file, "PRAGMA journal_mode"), GetParam().journalMode);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefsDumpLookTest, testing::ValuesIn(kLooks),
                         [](const auto& param) { return std::string(param.param.name); });

// A balance the game cannot read is warned of and left stored: a run that wins or spends nothing
// must not write 0 over it.
TEST(UnreadableBalance, StaysStoredThroughARun) {
  ScratchFolder scratch;
  const PinflickCommand command(scratch.Path());
  ASSERT_EQ(command.Run({"prefs", "set", "Coin", "abc"}).status, 0);
  const CommandOutcome o = command.Run({"--headless", "--frames", "60"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE((o.out + o.err).find("Coin"), std::string::npos) << "no warning names the key: " << o.err;
  std::string coin;
  for (const auto& [key, value] : command.PrefsLines()) {
    if (key == "Coin") coin = value;
  }
  EXPECT_EQ(coin, "abc");
}

// A second copy of the game on the same data folder would hold the level and ball records as they
// were when it started and write them back whole over the first copy's wins. While a game runs (in
// this process, here) a second copy and `prefs set` are refused; `prefs dump` still reads.
TEST(OneCopyPerDataFolder, ASecondCopyIsRefusedAndTheFirstKeepsItsWin) {
  ScratchFolder scratch;
  const PinflickCommand command(scratch.Path());
  const path win = scratch.Path() / "win.txt";
  std::ofstream(win) << "tap ButtonStartGame\nwait 1\ndrag 0.5 0.6 0.5 0.3 0.3\nwait 8\n";
  const path buy = scratch.Path() / "buy.txt";
  std::ofstream(buy) << "tap ButtonBallMap\nwait 0.5\ntap ButtonSelect 1\nwait 0.5\n";

  std::optional<CommandOutcome> second, set, dump;
  pinflick::GameOptions first;
  first.contentDir = PF_TEST_CONTENT_DIR;
  first.dataDir = command.dataDir();
  first.headless = true;
  first.quiet = true;
  first.script = win;
  first.driven = true;
  {
    pinflick::Session running(first);
    while (running.Step()) {
      const pinflick::GameManager* gm = pinflick::GameManager::Instance.get();
      if (!gm || gm->mGameState != pinflick::E_GameState::OverGame) continue;
      // Level 1 is won and stored; the first copy is still running.
      second = command.Run({"--headless", "--script", buy.string()});
      set = command.Run({"prefs", "set", "LevelData", "001,-1;002,-999"});
      dump = command.Run({"prefs", "dump"});
      break;
    }
    ASSERT_EQ(running.Finish(), 0);
  }
  ASSERT_TRUE(second && set && dump) << "level 1 was not won";

  const std::string folder = '"' + command.dataDir().string() + '"';
  for (const CommandOutcome* refused : {&*second, &*set}) {
    EXPECT_EQ(refused->status, 1) << refused->err;
    EXPECT_EQ(Occurrences(refused->err, "another copy of the game is running on the data folder " + folder), 1u)
        << refused->err;
  }
  EXPECT_EQ(dump->status, 0) << dump->err;
  EXPECT_NE(dump->out.find("002,-1"), std::string::npos) << "the running game's win, read while it runs: " << dump->out;

  // The lock went with the first copy; its win and coins are all there for the next one.
  const CommandOutcome next = command.Run({"--headless", "--frames", "1"});
  EXPECT_EQ(next.status, 0) << next.err;
  const auto prefs = command.Prefs();
  EXPECT_EQ(game_test::ParseRecord(prefs.at("LevelData")).at("002"), "-1");
  EXPECT_EQ(prefs.at("Coin"), "6");
  EXPECT_EQ(game_test::ParseRecord(prefs.at("Characters")).at("002"), "False") << "the refused copy bought nothing";
}

}  // namespace
