#include "hosts/services/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/Log.h"

FolderLock::~FolderLock() { Release(); }

// flock belongs to the open file, not to the process, so a second lock of the same folder from this
// process is refused as well: two services on one folder are the same fault as two programs.
bool FolderLock::Acquire(const std::string& folder, std::string* error) {
  Release();
  const std::string path = folder + "/" + FileName;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot make the lock file " + path + ": " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int why = errno;
    char holder[32] = {};
    ssize_t n = pread(fd, holder, sizeof holder - 1, 0);
    std::string pid = n > 0 ? std::string(holder, size_t(n)) : "";
    pid.erase(pid.find_last_not_of(" \n") + 1);
    close(fd);
    if (why == EWOULDBLOCK)
      *error = "another copy of the game" + (pid.empty() ? std::string() : " (process " + pid + ")") +
               " is already running on the data folder " + folder;
    else
      *error = "cannot lock " + path + ": " + std::strerror(why);
    return false;
  }
  // The holder's process id, for the message a second launch shows.
  std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
    eng::log("host could not write its process id into %s", path.c_str());
  fd_ = fd;
  return true;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor of the open file lets go of its lock
  fd_ = -1;
}
