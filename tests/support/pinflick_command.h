// Runs the pinflick binary of the build as a person or a support script would, and reads what it
// leaves behind: its exit status, its output, its state dump and `prefs dump` of its store.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pf_test_support {

inline std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string ReadFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CommandOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

class PinflickCommand {
 public:
  // `scratch` holds the store (data/) and the captured output of every run.
  explicit PinflickCommand(std::filesystem::path scratch)
      : scratch_(std::move(scratch)),
        data_(scratch_ / "data"),
        binary_(std::filesystem::path(PF_TEST_BINARY_DIR) / "app" / "pinflick") {}
  // The same with the store in `data`, wherever that is (a folder that cannot be made, say).
  PinflickCommand(std::filesystem::path scratch, std::filesystem::path data)
      : scratch_(std::move(scratch)),
        data_(std::move(data)),
        binary_(std::filesystem::path(PF_TEST_BINARY_DIR) / "app" / "pinflick") {}

  const std::filesystem::path& dataDir() const { return data_; }
  const std::filesystem::path& scratch() const { return scratch_; }

  // Runs pinflick with `args` (each passed as one argument) on the scratch store, with `env`
  // (NAME=value entries) added to its environment.
  CommandOutcome Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const {
    std::filesystem::create_directories(scratch_);
    std::string command;
    for (const auto& e : env) command += ShellQuoted(e) + " ";
    command = (env.empty() ? "" : "env " + command) + ShellQuoted(binary_.string());
    for (const auto& a : args) command += " " + ShellQuoted(a);
    command += " --data-dir " + ShellQuoted(data_.string());
    const auto out = scratch_ / "stdout.txt";
    const auto err = scratch_ / "stderr.txt";
    command += " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
    const int raw = std::system(command.c_str());
    CommandOutcome o;
    o.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    o.out = ReadFileText(out);
    o.err = ReadFileText(err);
    return o;
  }

  // `prefs dump`, line by line, failing the test for a line that is not key<TAB>value.
  std::vector<std::pair<std::string, std::string>> PrefsLines() const {
    const CommandOutcome o = Run({"prefs", "dump"});
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);) {
      const size_t tab = line.find('\t');
      if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos) {
        ADD_FAILURE() << "not a key<TAB>value line: \"" << line << "\"";
        continue;
      }
      lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return lines;
  }
  std::map<std::string, std::string> Prefs() const {
    const auto lines = PrefsLines();
    return {lines.begin(), lines.end()};
  }

 private:
  std::filesystem::path scratch_;
  std::filesystem::path data_;
  std::filesystem::path binary_;
};

}  // namespace pf_test_support
