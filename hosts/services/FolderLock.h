// One running game per data folder: a lock file in the folder, held for the life of the process. The
// operating system lets go of it when the process ends in any way, so a crash leaves no stale lock.
#pragma once

#include <string>

class FolderLock {
 public:
  static constexpr const char* FileName = "glyph-raiders.lock";

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the folder's lock; false with the reason in *error when another process (or another lock
  // of this one) holds it, or when the lock file cannot be made.
  [[nodiscard]] bool Acquire(const std::string& folder, std::string* error);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
