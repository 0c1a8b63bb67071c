// Shared by the prefs store tests: a scratch folder per test, whole-file byte access, and a plain
// SQLite connection for looking at (or tampering with) a store file from outside the store.
#pragma once

#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace store_test {

namespace fs = std::filesystem;

// A fresh folder per test under store_tests/, kept when the test fails.
class ScratchFolder : public pf_test_support::ScratchFolder {
 public:
  ScratchFolder() : pf_test_support::ScratchFolder("store_tests") {}
};

inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// Runs `sql` on its own connection and returns the first column of the first row ("" when none);
// fails the test on an SQLite error.
inline std::string RawSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string first;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
  } else {
    char* error = nullptr;
    const auto keepFirst = [](void* out, int columns, char** values, char**) {
      auto& text = *static_cast<std::string*>(out);
      if (text.empty() && columns > 0 && values[0]) text = values[0];
      return 0;
    };
    if (sqlite3_exec(db, sql.c_str(), keepFirst, &first, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
  }
  sqlite3_close(db);
  return first;
}

}  // namespace store_test
