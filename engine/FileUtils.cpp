#include "engine/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Log.h"

namespace eng {
namespace {
std::string& Root() {
  static auto* root = new std::string();
  return *root;
}

// A name may come from a host or a stored setting: a device (/dev/zero), a pipe that never ends or
// blocks until a writer comes, or a file too large to hold would stall or exhaust the game. Only a
// regular file within the limit is read; the rest is refused with a log line. A file that is
// missing is not logged: callers look for optional files and say what they missed.
int OpenRegular(const std::string& path, size_t limit, size_t* size) {
  // Without O_NONBLOCK, opening a pipe waits for a writer; a regular file ignores the flag.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    log("file %s refused: not a regular file", path.c_str());
    ::close(fd);
    return -1;
  }
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    log("file %s refused: %lld bytes, more than the limit of %zu", path.c_str(), static_cast<long long>(st.st_size),
        limit);
    ::close(fd);
    return -1;
  }
  *size = static_cast<size_t>(st.st_size);
  return fd;
}
}  // namespace

void FileUtils::setAssetRoot(const std::string& root) {
  Root() = root;
  while (Root().size() > 1 && Root().back() == '/') Root().pop_back();
}

const std::string& FileUtils::getAssetRoot() { return Root(); }

std::string FileUtils::fullPathForFilename(const std::string& name) {
  if (name.empty() || name[0] == '/' || Root().empty()) return name;
  return Root() + "/" + name;
}

bool FileUtils::isFileExist(const std::string& name) {
  if (name.empty()) return false;
  struct stat st {};
  return ::stat(fullPathForFilename(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads up to `want` bytes of fd into out, fewer at the end of the file; false on an error.
static bool ReadInto(int fd, uint8_t* out, size_t want, size_t* got) {
  *got = 0;
  while (*got < want) {
    ssize_t n = ::read(fd, out + *got, want - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return true;
}

bool FileUtils::readFile(const std::string& name, std::vector<uint8_t>* out, size_t limit) {
  out->clear();
  if (name.empty()) return false;
  const std::string path = fullPathForFilename(name);
  size_t size = 0;
  int fd = OpenRegular(path, limit, &size);
  if (fd < 0) return false;
  // The size seen at the open in one piece, then whatever follows it (a file that says 0 bytes, as
  // /proc's do, or one still growing) in chunks, up to the limit.
  out->resize(size);
  size_t got = 0;
  bool ok = ReadInto(fd, out->data(), size, &got), tooLarge = false;
  out->resize(got);
  uint8_t chunk[65536];
  for (bool more = ok && got == size; more;) {
    size_t n = 0;
    ok = ReadInto(fd, chunk, sizeof chunk, &n);
    tooLarge = ok && out->size() + n > limit;
    if (!ok || tooLarge) break;
    out->insert(out->end(), chunk, chunk + n);
    more = n == sizeof chunk;
  }
  if (!ok) log("file %s cannot be read: %s", path.c_str(), std::strerror(errno));
  if (tooLarge) log("file %s refused: it grew past the limit of %zu bytes while read", path.c_str(), limit);
  ::close(fd);
  if (!ok || tooLarge) out->clear();
  return ok && !tooLarge;
}

bool FileUtils::readText(const std::string& name, std::string* out, size_t limit) {
  std::vector<uint8_t> bytes;
  bool ok = readFile(name, &bytes, limit);
  out->assign(bytes.begin(), bytes.end());
  return ok;
}

}  // namespace eng
