#include "engine/store/profile_lock.h"

#include "engine/core/log.h"
#include "engine/store/prefs_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace engine {

ProfileLock::ProfileLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kFileName;
  // Close-on-exec: a program the game starts (a browser for a link) must not keep the folder locked.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    throw StoreError("cannot lock the data folder \"" + folder.string() + "\": cannot open \"" + file.string() +
                         "\": " + std::strerror(errno),
                     false);
  }
  int rc;
  while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
  if (rc == 0) return;
  const int error = errno;
  if (error == EWOULDBLOCK) {
    ::close(fd_);
    throw StoreError("another copy of the game is running on the data folder \"" + folder.string() + "\" (it holds \"" +
                         file.string() + "\"); close it first, or give this one a --data-dir of its own",
                     false);
  }
  // A file system without locks (some network shares) still runs the game, unguarded.
  log::Warn("cannot lock the data folder {} ({}); a second copy of the game on it would not be stopped",
            folder.string(), std::strerror(error));
}

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
