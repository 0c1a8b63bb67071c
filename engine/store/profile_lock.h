// ProfileLock: one running copy of the game per data folder. Each copy keeps the player's level
// and ball records in memory and writes them back whole, so a second copy on the same folder would
// silently undo the first one's wins and purchases. The lock is an advisory lock (flock) on a file
// in the folder; the system lets go of it when the process ends, however it ends, so a crash never
// leaves the folder locked. Readers (`prefs dump`) do not take it.
#pragma once

#include <filesystem>

namespace engine {

class ProfileLock {
 public:
  static constexpr const char* kFileName = "pinflick.lock";

  // Takes the lock of `folder`, which must exist. Throws StoreError, naming the folder and the
  // lock file, when another process holds it or the lock file cannot be opened.
  explicit ProfileLock(const std::filesystem::path& folder);
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace engine
