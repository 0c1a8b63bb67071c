#include "engine/sdk/analytics.h"

#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/device/date_time.h"
#include "engine/sdk/fresh_sdks.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace engine {
namespace {

// Appends `text` to the plain file `path` (made when absent); empty when it all went in, else why
// not. Opened without waiting, so a pipe in its place (with no reader) never holds up the game.
std::string AppendTo(const std::filesystem::path& path, const std::string& text) {
  // O_APPEND places each write at the file's current end, and O_CLOEXEC keeps the descriptor out
  // of programs the process may start.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return std::generic_category().message(errno);
  struct stat st {};
  std::string problem;
  // A pipe that has a reader, or a device, does open; asking the descriptor rather than the path
  // checks the very thing that was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) problem = "not a plain file";
  // A write may take just part of the text: of 100 bytes the first may accept 60, and the next
  // starts at 60 and offers 40. An interrupted call is repeated with `done` unchanged.
  for (size_t done = 0; problem.empty() && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) problem = n < 0 ? std::generic_category().message(errno) : "nothing could be written";
    if (n > 0) done += static_cast<size_t>(n);
  }
  ::close(fd);
  return problem;
}

// One analytics.jsonl for both SDKs.
class EventFile {
 public:
  void SetFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    folder_ = folder;
    // A new folder gets a warning of its own if it cannot be written either.
    warned_ = false;
  }
  std::filesystem::path Path() const {
    std::lock_guard lock(mutex_);
    return folder_ / analytics::kFileName;
  }

  void Append(const char* sdk, const std::string& event) {
    nlohmann::ordered_json line;
    line["sdk"] = sdk;
    line["time"] = analytics::UtcIsoTime(DeviceClock::UtcNow());
    line["event"] = event;
    // An indent of -1 keeps the event on one line, and `replace` swaps invalid UTF-8 for a
    // replacement character where the default handler would throw.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // Held over the whole append, so that lines from two threads cannot mix when a write is split.
    // The time was taken before the lock, so neighbouring lines may be slightly out of time order.
    std::lock_guard lock(mutex_);
    const std::filesystem::path path = folder_ / analytics::kFileName;
    const std::string problem = AppendTo(path, text);
    if (problem.empty()) return;
    if (!warned_)
      log::Warn("Analytics: cannot write {}: {}; events are lost until the folder changes", path.string(), problem);
    warned_ = true;
  }

 private:
  mutable std::mutex mutex_;
  std::filesystem::path folder_ = ".";
  bool warned_ = false;
};

struct KeyedState {
  std::mutex mutex;
  bool started = false;
  std::string channelId;
};

struct SecondState {
  std::mutex mutex;
  SecondAnalytics::Settings settings;
  DependencyStatus result = DependencyStatus::Available;
  std::chrono::milliseconds delay{200};
  std::thread worker;
  // Set while a check's worker is being joined: it answers at once instead of after its delay, so
  // that a new check (or the end of the process) never sits out the old one's simulated wait.
  std::condition_variable wake;
  bool hurry = false;

  // Destroying a std::thread that is still joinable ends the process, so the worker is joined
  // first.
  ~SecondState() { JoinWorker(); }

  // The check's simulated wait; true once it is over (or cut short).
  void Wait(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex);
    // The predicate handles spurious wakes, and also a `hurry` set before the worker got as far as
    // waiting, whose notification it would have missed.
    wake.wait_for(lock, d, [this] { return hurry; });
  }

  // Waits for the check's worker, which answers at once; a completion that starts a new check
  // cannot wait for itself.
  void JoinWorker() {
    // The thread is moved out under the lock and joined outside it: the worker needs the mutex to
    // leave Wait, so joining with it held would hang. A second caller finds `worker` empty and has
    // nothing to join.
    std::thread previous;
    {
      std::lock_guard lock(mutex);
      previous = std::move(worker);
      hurry = true;
    }
    wake.notify_all();
    if (previous.joinable()) {
      // This is a completion starting a new check from the worker itself. Its wait is over by
      // then, so it is let go to finish alone.
      if (previous.get_id() == std::this_thread::get_id()) {
        previous.detach();
      } else {
        previous.join();
      }
    }
    std::lock_guard lock(mutex);
    // Cleared after the join, so that the next check waits its full delay again.
    hurry = false;
  }
};

// Function statics, made after the log so that they go (and the worker is joined) before it.
EventFile& File() {
  log::Get();
  static EventFile file;
  return file;
}
KeyedState& Keyed() {
  static KeyedState state;
  return state;
}
SecondState& Second() {
  // Makes the EventFile first, so it is destroyed after SecondState: a completion that runs during
  // the last join can still log an event.
  File();
  static SecondState state;
  return state;
}

}  // namespace

namespace analytics {

void SetDataFolder(const std::filesystem::path& folder) { File().SetFolder(folder); }

std::filesystem::path FilePath() { return File().Path(); }

std::string UtcIsoTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // floor rounds towards the past, so times before 1970 work too: 1 ms before the epoch gives day
  // -1 and a clock of 23:59:59.999, where truncation would give a negative clock.
  const auto ms = floor<milliseconds>(t);
  const auto day = floor<days>(ms);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> clock(ms - day);
  char text[32];
  std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

}  // namespace analytics

void KeyedAnalytics::Start(const std::string& appKey, const std::string& channelId) {
  KeyedState& s = Keyed();
  std::lock_guard lock(s.mutex);
  s.started = true;
  s.channelId = channelId;
  log::Info("Keyed analytics started on channel \"{}\" ({} key)", channelId, appKey.empty() ? "no" : "with a");
}

void KeyedAnalytics::Event(const std::string& name) { File().Append("keyed", name); }

bool KeyedAnalytics::Started() {
  KeyedState& s = Keyed();
  std::lock_guard lock(s.mutex);
  return s.started;
}

std::string KeyedAnalytics::ChannelId() {
  KeyedState& s = Keyed();
  std::lock_guard lock(s.mutex);
  return s.channelId;
}

const char* DependencyStatusName(DependencyStatus status) {
  // There is no default case, so a compiler can warn about a status added later; the return at the
  // end serves values outside the enum.
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "UnavailableOther";
}

void SecondAnalytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> completion) {
  SecondState& s = Second();
  // Must come before the lock, which the old worker may need, and before the assignment below:
  // assigning to a joinable std::thread ends the process.
  s.JoinWorker();
  std::lock_guard lock(s.mutex);
  if constexpr (!platform::kThreads) {
    // Without threads the simulated wait is a timer that answers between two frames.
    using Answer = std::pair<std::function<void(DependencyStatus)>, DependencyStatus>;
    // RunLater takes a plain function and a void pointer, so the completion and status travel in a
    // heap object. The callback owns it and frees it, even if the completion throws.
    auto* answer = new Answer(std::move(completion), s.result);
    platform::RunLater(
        std::chrono::duration<double>(s.delay).count(),
        [](void* data) {
          const std::unique_ptr<Answer> owned(static_cast<Answer*>(data));
          if (owned->first) owned->first(owned->second);
        },
        answer);
    return;
  }
  // Status and delay are copied at the start, so the test hooks affect later checks but not this
  // one. The completion runs with the mutex free and may call the setters.
  s.worker = std::thread([&s, status = s.result, delay = s.delay, completion = std::move(completion)] {
    s.Wait(delay);
    if (completion) completion(status);
  });
}

// On return the completion has run to its end, unless the call came from the completion itself.
void SecondAnalytics::FinishCheck() { Second().JoinWorker(); }

void SecondAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
  SecondState& s = Second();
  std::lock_guard lock(s.mutex);
  s.settings.collectionEnabled = enabled;
}

void SecondAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
  SecondState& s = Second();
  std::lock_guard lock(s.mutex);
  s.settings.userProperties[name] = value;
}

void SecondAnalytics::SetUserId(const std::string& id) {
  SecondState& s = Second();
  std::lock_guard lock(s.mutex);
  s.settings.userId = id;
}

void SecondAnalytics::SetSessionTimeoutDuration(std::chrono::milliseconds timeout) {
  SecondState& s = Second();
  std::lock_guard lock(s.mutex);
  s.settings.sessionTimeout = timeout;
}

void SecondAnalytics::SetMinimumSessionDuration(std::chrono::milliseconds duration) {
  SecondState& s = Second();
  std::lock_guard lock(s.mutex);
  s.settings.minimumSession = duration;
}

void SecondAnalytics::LogEvent(const std::string& name) {
  SecondState& s = Second();
  {
    // The lock ends before the file is written, so a slow disk does not hold up the settings.
    std::lock_guard lock(s.mutex);
    if (!s.settings.collectionEnabled) return;
  }
  File().Append("second", name);
}

SecondAnalytics::Settings SecondAnalytics::CurrentSettings() {
  SecondState& s = Second();
  std::lock_guard lock(s.mutex);
  return s.settings;
}

void SecondAnalytics::SetDependencyCheckResult(DependencyStatus status) {
  SecondState& s = Second();
  std::lock_guard lock(s.mutex);
  s.result = status;
}

void SecondAnalytics::SetDependencyCheckDelay(std::chrono::milliseconds delay) {
  SecondState& s = Second();
  std::lock_guard lock(s.mutex);
  s.delay = delay;
}

namespace sdk {

void FreshSdks::ClearAnalytics() {
  SecondState& s = Second();
  // Joined before the defaults go in, since the completion may still change settings that would
  // otherwise outlive the reset.
  s.JoinWorker();
  {
    std::lock_guard lock(s.mutex);
    s.settings = SecondAnalytics::Settings{};
    s.result = DependencyStatus::Available;
    s.delay = std::chrono::milliseconds(200);
  }
  KeyedState& k = Keyed();
  std::lock_guard lock(k.mutex);
  k.started = false;
  k.channelId.clear();
}

}  // namespace sdk

}  // namespace engine
