/*
 * Takes requests on one thread and performs them one at a time on a worker, in the order they were
 * queued. Start resolves the data folder and launches the worker; Fetch queues a job or refuses
 * it; Run takes jobs off the queue, and Download checks the path, streams the body to a temporary
 * file and renames it over the target. Both refusals and finished jobs leave through Answer, which
 * posts the outcome to the main-thread queue. The queue is shared under lock_, while the atomic
 * stopping_ also reaches into a running transfer.
 */
#include "hosts/services/DownloadService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/net/HttpFetch.h"

namespace fs = std::filesystem;

namespace {

// Whether `path` is `root` or below it, both already resolved.
bool Inside(const fs::path& root, const fs::path& path) {
  // Compared element by element, not as text: with root /data, /data/a is inside but /data2/a is
  // not.
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) {
      // A trailing separator of the root is an empty last element.
      return r->empty() && std::next(r) == root.end();
    }
  }
  return true;
}

}  // namespace

DownloadService::~DownloadService() { Stop(); }

bool DownloadService::ConfinedPath(const std::string& dataDir, const std::string& localPath, std::string* resolved,
                                   std::string* why) {
  if (localPath.empty() || localPath.find('\0') != std::string::npos) {
    *why = "no local path";
    return false;
  }
  std::error_code ec;
  const fs::path root(dataDir);
  // An absolute path is accepted here and must pass the same test below as a relative one.
  fs::path target = fs::path(localPath).is_absolute() ? fs::path(localPath) : root / localPath;
  // Every link of the part that exists is followed; what does not exist yet is only tidied of ".."
  // (a folder that is not there cannot be a link).
  fs::path real = fs::weakly_canonical(target.lexically_normal(), ec);
  if (ec) {
    *why = "the path cannot be resolved: " + ec.message();
    return false;
  }
  // An empty file name means the path ended in a separator, so there is no file to write.
  if (!Inside(root, real) || real == root || real.filename().empty()) {
    *why = "the path is not inside the data folder";
    return false;
  }
  if (fs::is_directory(real, ec)) {
    *why = "the path is a folder";
    return false;
  }
  *resolved = real.string();
  return true;
}

bool DownloadService::Start(const MyDownloadSettings& settings, Deliver deliver, std::string* error) {
  // Ends any earlier worker first, since assigning to a std::thread that is still joinable
  // terminates the program.
  Stop();
  std::error_code ec;
  fs::path root = fs::canonical(settings.dataDir, ec);
  if (ec || !fs::is_directory(root, ec)) {
    if (error) *error = "download folder " + settings.dataDir + " cannot be used";
    return false;
  }
  eng::HttpFetch::Init();
  // The worker reads these members without the lock, so they must all be set before the thread
  // starts.
  settings_ = settings;
  root_ = root.string();
  deliver_ = std::move(deliver);
  stopping_ = false;
  running_ = true;
  worker_ = std::thread([this] { Run(); });
  return true;
}

void DownloadService::Stop() {
  {
    // Setting the flag under the lock keeps the worker from missing the wake-up between testing
    // its condition and going to sleep. Jobs still waiting are dropped without an answer.
    std::lock_guard<std::mutex> hold(lock_);
    if (!running_) return;
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  running_ = false;
}

void DownloadService::Fetch(const std::string& url, const std::string& localPath) {
  Job job{url, localPath};
  std::string refused;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!running_) {
      refused = "the download service is not running";
    } else if (queue_.size() >= settings_.maxQueued) {
      refused = "more than " + std::to_string(settings_.maxQueued) + " downloads waiting";
    } else {
      queue_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  // Reached only on refusal, when job has not been moved from, and after the lock is released.
  Answer(job, false, refused);
}

void DownloadService::Answer(const Job& job, bool ok, const std::string& why) {
  if (ok)
    eng::log("download %s done", job.localPath.c_str());
  else
    eng::log("download of %s failed: %s", job.localPath.c_str(), why.c_str());
  // The posted call holds its own copies and not `this`, so it can still run after the service is
  // gone.
  Deliver deliver = deliver_;
  eng::MainThreadQueue::post([deliver, job, ok, why] {
    if (deliver) deliver(job.url, job.localPath, ok, why);
  });
}

void DownloadService::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    std::string why;
    bool ok = Download(job, &why);
    // An outcome reached during a stop goes unreported.
    if (stopping_) return;
    Answer(job, ok, why);
  }
}

bool DownloadService::Download(const Job& job, std::string* why) {
  if (!eng::HttpFetch::IsWebAddress(job.url)) {
    *why = "only http and https addresses are fetched";
    return false;
  }
  std::string target;
  // Checked on the worker just before the transfer, so the folder is judged as it is then, not as
  // it was when queued.
  if (!ConfinedPath(root_, job.localPath, &target, why)) return false;
  const fs::path folder = fs::path(target).parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Made now, so look again: nothing may have put a link in its way meanwhile.
  fs::path real = fs::canonical(folder, ec);
  if (ec || real != folder) {
    *why = "the folder of the path cannot be made inside the data folder";
    return false;
  }
  std::string temp =
      (folder / std::string(".").append(fs::path(target).filename().string()).append(".part-XXXXXX")).string();
  // mkstemp fills in the X's in place, so temp then holds the real name for the rename or unlink.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *why = std::string("no temporary file: ") + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);  // a downloaded file is an ordinary one, not a private temporary
  int writeError = 0;
  const auto sink = [fd, &writeError](const char* data, size_t n) {
    // write may take only part: of 1000 bytes it may accept 600, and the next turn offers the
    // other 400. A result of 0 counts as a full disk, so the loop cannot spin.
    for (size_t done = 0; done < n;) {
      ssize_t w = ::write(fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        writeError = w < 0 ? errno : ENOSPC;
        return false;
      }
      done += size_t(w);
    }
    return true;
  };
  const eng::HttpLimits limits{settings_.connectSeconds, settings_.totalSeconds, settings_.maxBytes,
                               settings_.maxRedirects};
  eng::HttpOutcome o = eng::HttpFetch::Get(job.url, limits, sink, &stopping_);
  bool ok = o.succeeded;
  *why = writeError ? std::string("the file cannot be written: ") + std::strerror(writeError) : o.error;
  // Synced before the rename, so the target's name never points to data not yet on disk.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    *why = std::string("the file cannot be written: ") + std::strerror(errno);
  }
  // close comes first in the condition so that the descriptor is released after a failure too.
  if (::close(fd) != 0 && ok) {
    ok = false;
    *why = std::string("the file cannot be written: ") + std::strerror(errno);
  }
  // Both names are in one folder, so the rename replaces the old file in a single step.
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    *why = std::string("the file cannot be put in place: ") + std::strerror(errno);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}
