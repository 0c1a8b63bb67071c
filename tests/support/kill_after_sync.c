/* Loaded into a process with LD_PRELOAD: counts its fsync and fdatasync calls (the moments a
 * commit of the store reaches the disk) and kills the process with SIGKILL right after the N-th of
 * them has returned, as a crash or a flat battery just after that commit would.
 *
 *   PF_KILL_AFTER_SYNC=N    the sync after which the process dies (unset or 0: it never does)
 *   PF_SYNC_COUNT_FILE=F    at a normal exit, the number of syncs is written to F
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static atomic_long syncs;

static void AfterSync(void) {
  const long n = atomic_fetch_add(&syncs, 1) + 1;
  const char* target = getenv("PF_KILL_AFTER_SYNC");
  if (target && atol(target) == n) kill(getpid(), SIGKILL);
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  const int rc = real(fd);
  AfterSync();
  return rc;
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  const int rc = real(fd);
  AfterSync();
  return rc;
}

__attribute__((destructor)) static void WriteCount(void) {
  const char* file = getenv("PF_SYNC_COUNT_FILE");
  if (!file) return;
  FILE* out = fopen(file, "w");
  if (!out) return;
  fprintf(out, "%ld\n", atomic_load(&syncs));
  fclose(out);
}
