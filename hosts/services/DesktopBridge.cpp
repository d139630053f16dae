/*
 * Carries out the game's host operations on a desktop: preferences in a store file, links and
 * reminders through other programs, downloads and the game connection through their own services,
 * purchases through a sandbox. Open has to come first, as it sets the options that the operations
 * consult; Close stops the services and the reminder thread. Apart from the preferences,
 * operations are passed to RecordingBridge before they act, so they are recorded even with
 * fakeHost set, when outside effects are mostly skipped. Purchase and input box answers go through
 * the main-thread queue instead of being delivered directly.
 */
#include "hosts/services/DesktopBridge.h"

#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "economy/MyLevel.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "host/HostCallbacks.h"

extern char** environ;

namespace fs = std::filesystem;

DesktopBridge::~DesktopBridge() { Close(); }

// Has to run before the members are destroyed: the reminder thread uses this object, and
// destroying a std::thread that is still joinable ends the process.
void DesktopBridge::Close() {
  socket_.Stop();
  downloads_.Stop();
  StopReminder();
}

// True means that the store is open and, unless fakeHost is set, that the socket service started.
// A store that fails to open does not end the method: the services are still started, and the
// result is false at the end. A download service that fails to start is only logged and does not
// affect the result.
bool DesktopBridge::Open(const DesktopHostOptions& options, DesktopHostUi* ui, std::string* error) {
  options_ = options;
  ui_ = ui;
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(options.dataDir, ec);
  if (ec) {
    if (error) *error = "cannot create " + options.dataDir + ": " + ec.message();
    eng::log("host %s", error ? error->c_str() : "cannot create the data folder");
    return false;
  }
  std::string storeError;
  bool stored = prefs_.Open((fs::path(options.dataDir) / "prefs.sqlite").string(), &storeError);
  if (!stored && error) *error = storeError;
  if (prefs_.LastRecovery().happened) {
    const PrefStore::Recovery& r = prefs_.LastRecovery();
    eng::log("host preference store recovered: %zu rows salvaged, the damaged one kept as %s", r.salvaged,
             r.keptAs.c_str());
    // Works this early because options_ is already set: Analytics takes the folder and the
    // fakeHost flag from it.
    Analytics("event", StoreRecoveredEvent);
  }
  if (options.fakeHost) return stored;
  // Without a store there is no secret to keep: the game still connects, without one.
  MyDownloadSettings downloads;
  downloads.dataDir = options.dataDir;
  std::string downloadError;
  auto answer = [](const std::string& url, const std::string& path, bool ok, const std::string& why) {
    HostCallbacks::DownloadFileResult(url, path, ok, why);
  };
  if (!downloads_.Start(downloads, answer, &downloadError)) eng::log("host downloads: %s", downloadError.c_str());
  MySocketSettings socket = options.socket;
  // SessionSecret reads and writes the store, so it is asked only when the store is open.
  socket.session = stored ? SessionSecret() : "";
  std::string socketError;
  auto deliver = [](const std::string& message) { HostCallbacks::SocketMsg(message); };
  if (!socket_.Start(socket, deliver, &socketError)) {
    eng::log("host socket service: %s", socketError.c_str());
    // Without a store, *error already holds the store's reason, so the socket's reason is added
    // after it and both reach the caller.
    if (error) *error = stored ? socketError : *error + "; " + socketError;
    return false;
  }
  return stored;
}

bool DesktopBridge::SetServerUrl(const std::string& url, std::string* error) { return socket_.SetUrl(url, error); }

// A search from the back starting at position 0 can match only at the start, which makes this a
// prefix test.
bool DesktopBridge::IsHostKey(const std::string& key) { return key.rfind(HostKeyPrefix, 0) == 0; }

// The gate in front of the preference getters and setters. When it returns false, a getter gives
// the caller's default and a setter drops the value. The log names the operation but not the key.
bool DesktopBridge::LibraryKey(const std::string& key, const char* op) {
  if (!IsHostKey(key)) return true;
  eng::log("prefs %s of a host key refused", op);
  return false;
}

// Returns the stored secret, or makes and stores a new one. The result is empty when there are no
// random bytes or the store refuses the write: a secret that was not kept would be a different one
// at the next start.
std::string DesktopBridge::SessionSecret() {
  std::string secret = prefs_.GetString(SessionKey, "");
  // Each byte is stored as two lower-case hex digits. A stored value of another length, or with
  // any other character, is replaced.
  if (secret.size() == 2 * SessionBytes && secret.find_first_not_of("0123456789abcdef") == std::string::npos)
    return secret;
  unsigned char bytes[SessionBytes];
  // Fewer bytes than asked for also count as failure, since the rest of the array would be
  // uninitialised.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    eng::log("host has no randomness for a session secret: connecting without one");
    return "";
  }
  static const char* hex = "0123456789abcdef";
  secret.clear();
  for (unsigned char b : bytes) {
    // The high four bits come first: 0x3f gives "3" and then "f".
    secret += hex[b >> 4];
    secret += hex[b & 15];
  }
  if (!prefs_.SetString(SessionKey, secret)) {
    eng::log("host cannot keep a session secret: connecting without one");
    return "";
  }
  eng::log("host made this install's session secret");
  return secret;
}

void DesktopBridge::ReportPrices() {
  if (options_.fakeHost) return;
  ReportSandboxPrices();
}

// Appends one JSON object per line. The fakeHost test is made here, so callers need not make it.
void DesktopBridge::Analytics(const char* kind, const std::string& name) {
  if (options_.fakeHost) return;
  nlohmann::json line = {{"time", static_cast<long long>(std::time(nullptr))}, {"kind", kind}, {"name", name}};
  std::ofstream out(fs::path(options_.dataDir) / "analytics.jsonl", std::ios::app);
  // The replace handler puts U+FFFD where the name is not valid UTF-8; the default handler would
  // throw. An indent of -1 keeps the object on one line.
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  if (!out) eng::log("host analytics could not be written");
}

// Either variable is enough. With neither set, links are logged but no program is started.
bool DesktopBridge::HasDesktop() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Starts a program found through PATH, with no shell in between, so each element arrives as one
// argument whatever characters it holds. argv needs at least the program name. True means that the
// program was started, not that it succeeded.
bool DesktopBridge::Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn call. The cast is there because
  // posix_spawnp takes non-const pointers, though it does not change the strings.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The opener (and the browser it may become) gets the standard streams only: left to inherit, it
  // would hold the game's sockets, the embedded server's listener among them, and its open files.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const bool spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return false;
  // Reap it in the background so no zombie is left; the program's own outcome is not ours to report.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

// --- preferences: not recorded (driver mode's `prefs` shows the store itself)
std::string DesktopBridge::GetPrefString(const std::string& key, const std::string& def) {
  return LibraryKey(key, "read") ? prefs_.GetString(key, def) : def;
}
int DesktopBridge::GetPrefInt(const std::string& key, int def) {
  return LibraryKey(key, "read") ? prefs_.GetInt(key, def) : def;
}
bool DesktopBridge::GetPrefBool(const std::string& key, bool def) {
  return LibraryKey(key, "read") ? prefs_.GetBool(key, def) : def;
}
float DesktopBridge::GetPrefFloat(const std::string& key, float def) {
  return LibraryKey(key, "read") ? prefs_.GetFloat(key, def) : def;
}
// The host's setters have no answer to give: a write the store refuses is logged by the store.
void DesktopBridge::SetPrefString(const std::string& key, const std::string& value) {
  if (LibraryKey(key, "write")) static_cast<void>(prefs_.SetString(key, value));
}
void DesktopBridge::SetPrefInt(const std::string& key, int value) {
  if (LibraryKey(key, "write")) static_cast<void>(prefs_.SetInt(key, value));
}
void DesktopBridge::SetPrefBool(const std::string& key, bool value) {
  if (LibraryKey(key, "write")) static_cast<void>(prefs_.SetBool(key, value));
}
void DesktopBridge::SetPrefFloat(const std::string& key, float value) {
  if (LibraryKey(key, "write")) static_cast<void>(prefs_.SetFloat(key, value));
}

// --- store page and links
void DesktopBridge::GoToGooglePlayLink(const std::string& app) {
  // The argument is only recorded; the page that opens is the fixed StorePageUrl.
  RecordingBridge::GoToGooglePlayLink(app);
  if (options_.fakeHost) return;
  eng::log("host store page %s", StorePageUrl);
  if (HasDesktop() && !Spawn({"xdg-open", StorePageUrl})) eng::log("host could not start xdg-open");
}

void DesktopBridge::OpenURL(const std::string& url) {
  RecordingBridge::OpenURL(url);
  if (options_.fakeHost) return;
  // Only web addresses are handed on: xdg-open would also run a file or a desktop entry.
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    eng::log("host refused to open a non-web address");
    return;
  }
  eng::log("host open %s", url.c_str());
  if (HasDesktop() && !Spawn({"xdg-open", url})) eng::log("host could not start xdg-open");
}

// --- reminders
void DesktopBridge::StopReminder() {
  {
    // The flag is changed under the lock so that the reminder thread cannot check it, find it
    // false and go to sleep just after the wake-up was sent.
    std::lock_guard<std::mutex> lock(reminderLock_);
    reminderCancelled_ = true;
  }
  reminderWake_.notify_all();
  // With no reminder there is nothing to join, so stopping twice does no harm. A reminder that is
  // already due finishes its work first.
  if (reminder_.joinable()) reminder_.join();
}

void DesktopBridge::ScheduleNotification(int seconds) {
  RecordingBridge::ScheduleNotification(seconds);
  if (options_.fakeHost) return;
  eng::log("host reminder in %d s", seconds);
  // There is one reminder at a time, and a new one replaces the old. The old thread must be joined
  // first, because assigning to a joinable std::thread ends the process.
  StopReminder();
  // StopReminder leaves the flag set, and the new thread would then return at once. No lock is
  // needed, as the old thread has ended and the new one has not started.
  reminderCancelled_ = false;
  reminder_ = std::thread([this, seconds] {
    std::unique_lock<std::mutex> lock(reminderLock_);
    // The wait returns true when cancelled and false when the time has run out. A negative delay
    // such as -5 counts as 0, so the reminder is due at once.
    if (reminderWake_.wait_for(lock, std::chrono::seconds(seconds < 0 ? 0 : seconds),
                               [this] { return reminderCancelled_; }))
      return;
    if (!Spawn({"notify-send", "Glyph Raiders", "Your free coins are waiting. Come back and play!"}))
      eng::log("host reminder due (notify-send not available)");
  });
}

void DesktopBridge::CancelNotification() {
  RecordingBridge::CancelNotification();
  // Both cancel operations end the same single reminder, whether it is waiting or already shown; a
  // notification already on screen is not withdrawn.
  StopReminder();
}

void DesktopBridge::CancelPendingNotification() {
  RecordingBridge::CancelPendingNotification();
  StopReminder();
}

// --- properties, photos, files, downloads
bool DesktopBridge::CheckFileExists(const std::string& path) {
  RecordingBridge::CheckFileExists(path);
  struct stat st {};
  // A fake host answers false without touching the disk. A folder counts as existing too.
  return !options_.fakeHost && stat(path.c_str(), &st) == 0;
}
std::string DesktopBridge::GetFileLength(const std::string& path) {
  RecordingBridge::GetFileLength(path);
  struct stat st {};
  // The size is in bytes. "0" stands for an empty file, for one that cannot be examined and for a
  // fake host alike, so CheckFileExists is needed to tell them apart.
  return !options_.fakeHost && stat(path.c_str(), &st) == 0 ? std::to_string(st.st_size) : "0";
}
std::string DesktopBridge::GetFileLengthRaw(const std::string& path) {
  RecordingBridge::GetFileLengthRaw(path);
  struct stat st {};
  return !options_.fakeHost && stat(path.c_str(), &st) == 0 ? std::to_string(st.st_size) : "0";
}

void DesktopBridge::DownloadFile(const std::string& url, const std::string& localPath) {
  RecordingBridge::DownloadFile(url, localPath);
  // No result is returned here: it comes through the answer function given to the service in Open,
  // which calls DownloadFileResult.
  if (!options_.fakeHost) downloads_.Fetch(url, localPath);
}

// --- the game-server connection: the socket service
void DesktopBridge::SocketConnect() {
  RecordingBridge::SocketConnect();
  if (!options_.fakeHost) socket_.Connect();
}
void DesktopBridge::SocketDisconnect() {
  RecordingBridge::SocketDisconnect();
  if (!options_.fakeHost) socket_.Disconnect();
}
void DesktopBridge::SocketSendMsg(const std::string& message) {
  RecordingBridge::SocketSendMsg(message);
  if (!options_.fakeHost) socket_.Send(message);
}

// --- billing sandbox
void DesktopBridge::LaunchPurchase(const std::string& sku) {
  RecordingBridge::LaunchPurchase(sku);
  if (options_.fakeHost) return;
  // Holds its own copy of the sku, because in Ask mode it can be called after this method has
  // returned. Approving "x" gives "qb.x"; declining gives "Error".
  auto answer = [sku](bool approved) {
    // The answer reaches the core on a later frame, as a store's would.
    std::string result = approved ? "qb." + sku : "Error";
    eng::log("billing sandbox answers %s", result.c_str());
    eng::MainThreadQueue::post([result] { HostCallbacks::IABCallback(result); });
  };
  switch (options_.billing) {
    case BillingMode::Approve:
      answer(true);
      break;
    case BillingMode::Decline:
      answer(false);
      break;
    case BillingMode::Ask:
      if (!ui_) {
        eng::log("billing sandbox has no window to ask in: purchase declined");
        answer(false);
        break;
      }
      {
        // A sku with no default price is still asked about, with an empty price text.
        auto price = IABPriceDefault.find(sku);
        ui_->AskPurchase(sku, price == IABPriceDefault.end() ? "" : price->second, answer);
      }
      break;
  }
}

// --- activity services
void DesktopBridge::AnalyticsRecordView(const std::string& view) {
  RecordingBridge::AnalyticsRecordView(view);
  Analytics("view", view);
}
void DesktopBridge::AnalyticsRecordEvent(const std::string& event) {
  RecordingBridge::AnalyticsRecordEvent(event);
  Analytics("event", event);
}
void DesktopBridge::ShowInterstitial() {
  RecordingBridge::ShowInterstitial();
  if (options_.fakeHost) return;
  // With no window, the advertisement is only a log line.
  if (ui_)
    ui_->ShowInterstitial();
  else
    eng::log("host advertisement placeholder");
}
void DesktopBridge::ShowInputBox(const std::string& title, const std::string& text, const std::string& current) {
  RecordingBridge::ShowInputBox(title, text, current);
  // This tests for a window and not for fakeHost. Without a window, no DialogOK follows.
  if (!ui_) {
    eng::log("host has no window for the input box");
    return;
  }
  ui_->ShowInputBox(title, text, current, [](const std::string& typed) {
    // The text is copied into the queued job, because the reference may not outlive this callback.
    eng::MainThreadQueue::post([typed] { HostCallbacks::DialogOK(typed); });
  });
}
void DesktopBridge::ShowToast(const std::string& text) {
  RecordingBridge::ShowToast(text);
  if (options_.fakeHost) return;
  eng::log("host toast %s", text.c_str());
  if (ui_) ui_->ShowToast(text);
}
void DesktopBridge::ShowKeyboard(int x, int y, int width, int height, const std::string& text, bool multiLine,
                                 bool password, bool numeric, bool capitalise, bool autoCorrect) {
  RecordingBridge::ShowKeyboard(x, y, width, height, text, multiLine, password, numeric, capitalise, autoCorrect);
  // The keyboard is modelled as a text alone, on a fake host too: showing replaces it and adding
  // appends, so "ab" followed by "c" reads back as "abc". The position and the flags are only
  // recorded.
  keyboardText_ = text;
}
void DesktopBridge::AddKeyboardText(const std::string& text) {
  RecordingBridge::AddKeyboardText(text);
  keyboardText_ += text;
}
void DesktopBridge::HideKeyboard(bool clear, bool notify) {
  RecordingBridge::HideKeyboard(clear, notify);
  // Without clear, the text can still be read after hiding. notify is only recorded, and no
  // callback is made from here.
  if (clear) keyboardText_.clear();
}
std::string DesktopBridge::GetKeyboardText() {
  RecordingBridge::GetKeyboardText();
  return keyboardText_;
}
