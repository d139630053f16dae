// The desktop host's download service behind the host operation DownloadFile: fetches an http:// or
// https:// address with libcurl on a worker thread of its own and writes the body to a local path,
// answering every request exactly once, on the main thread (through the engine's main-thread
// hand-over), with the address as it was given, the local path and the outcome.
//
// The rules:
// - a local path is written only inside the data folder: a relative path is taken from the data
//   folder, ".." and symbolic links are resolved first, and a path that ends outside it (or names the
//   folder itself, or a folder) is refused and reported as failed, without a request;
// - the body goes to a temporary file beside the target, which replaces the target only once the
//   whole body has arrived with a 2xx status within the limits: a failed download leaves the old file
//   as it was and no partial file behind;
// - connect and total time-outs, a size cap, a bounded queue (beyond it a request fails at once).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Every setting and limit of the service in one place.
struct MyDownloadSettings {
  std::string dataDir;          // the only folder downloads may write into (must exist)
  long connectSeconds = 5;      // TCP connect and TLS
  long totalSeconds = 60;       // the whole request, body included
  size_t maxBytes = 16u << 20;  // a longer body fails the download
  size_t maxQueued = 32;        // requests waiting; more fail at once
  long maxRedirects = 3;        // followed within http and https only
};

class DownloadService {
 public:
  // The outcome of one request, on the main thread; `why` is "" on success.
  using Deliver =
      std::function<void(const std::string& url, const std::string& localPath, bool ok, const std::string& why)>;

  DownloadService() = default;
  ~DownloadService();  // Stop()
  DownloadService(const DownloadService&) = delete;
  DownloadService& operator=(const DownloadService&) = delete;

  // --- life cycle (main thread)
  // False with the reason when the data folder cannot be resolved.
  [[nodiscard]] bool Start(const MyDownloadSettings& settings, Deliver deliver, std::string* error);
  // Ends the worker; a request still running is abandoned (its temporary file removed) unanswered.
  void Stop();

  // --- requests (main thread)
  void Fetch(const std::string& url, const std::string& localPath);

  // --- the confinement rule
  // The absolute path a local path writes to (symbolic links and ".." resolved), or false with the
  // reason when it does not lie inside the data folder (itself already resolved).
  [[nodiscard]] static bool ConfinedPath(const std::string& dataDir, const std::string& localPath,
                                         std::string* resolved, std::string* why);

 private:
  struct Job {
    std::string url, localPath;
  };
  void Run();
  // Fetches one job into its target; false with the reason.
  bool Download(const Job& job, std::string* why);
  void Answer(const Job& job, bool ok, const std::string& why);

  MyDownloadSettings settings_;
  std::string root_;  // the data folder, resolved
  Deliver deliver_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::thread worker_;
  std::atomic<bool> stopping_{false};
  bool running_ = false;
};
