#include "hosts/services/PrefStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "engine/Log.h"

namespace fs = std::filesystem;

namespace {
const char* const Setup =
    // WAL with a full sync: a committed write survives a kill of the process and a power cut.
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value TEXT NOT NULL);";

// The files SQLite keeps beside a database in WAL mode; they belong to that database and move with it.
const char* const Companions[] = {"-wal", "-shm"};

// "<path>.damaged-YYYYMMDD-HHMMSS" in UTC, with "-2", "-3"... when a damaged store was kept that second.
std::string KeptName(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::string base = path + ".damaged-" + stamp, name = base;
  std::error_code ec;
  for (int n = 2; fs::exists(name, ec); n++) name = base + "-" + std::to_string(n);
  return name;
}

// The rows a damaged database still yields, read from a copy so the kept file stays as it was found.
// The table is read from both ends, so rows past a damaged page in the middle are reached too.
std::vector<PrefStore::Entry> Salvage(const std::string& path) {
  std::map<std::string, PrefStore::Entry> found;
  const std::string copy = path + ".salvage";
  std::error_code ec;
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return {};
  for (const char* c : Companions) {
    fs::remove(copy + c, ec);
    if (std::string(c) == "-wal") fs::copy_file(path + c, copy + c, ec);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    for (const char* order : {"", " ORDER BY rowid DESC"}) {
      sqlite3_stmt* q = nullptr;
      std::string sql = std::string("SELECT key, type, value FROM prefs") + order;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK) {
        while (sqlite3_step(q) == SQLITE_ROW) {
          const auto* k = sqlite3_column_text(q, 0);
          const auto* v = sqlite3_column_text(q, 2);
          int type = sqlite3_column_int(q, 1);
          if (!k || type < 0 || type > 3) continue;
          std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(q, 0)));
          std::string value =
              v ? std::string(reinterpret_cast<const char*>(v), size_t(sqlite3_column_bytes(q, 2))) : "";
          found.emplace(key, PrefStore::Entry{key, static_cast<PrefStore::Type>(type), value});
        }
      }
      sqlite3_finalize(q);
    }
  }
  sqlite3_close(db);
  fs::remove(copy, ec);
  for (const char* c : Companions) fs::remove(copy + c, ec);
  std::vector<PrefStore::Entry> rows;
  for (auto& [key, e] : found) rows.push_back(std::move(e));
  return rows;
}
}  // namespace

PrefStore::~PrefStore() { Close(); }

void PrefStore::Shut() {
  sqlite3_finalize(read_);
  sqlite3_finalize(write_);
  read_ = write_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void PrefStore::Close() {
  if (!kept_.empty() && db_) {
    sqlite3_busy_timeout(db_, LongBusyWaitMs);
    static_cast<void>(Flush());
  }
  if (!kept_.empty()) eng::log("prefs %zu kept writes could not be stored before the store closed", kept_.size());
  kept_.clear();
  Shut();
}

bool PrefStore::OpenFile(const std::string& path, std::string* error, int* code) {
  auto fail = [&](const char* what) {
    *code = db_ ? (sqlite3_extended_errcode(db_) & 0xff) : SQLITE_NOMEM;
    *error = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    Shut();
    return false;
  };
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK)
    return fail("open");
  // Opening may wait a while for another holder (the store cannot be opened later); the writes that
  // come after, from the main thread, wait briefly: a refused one is kept and retried instead.
  sqlite3_busy_timeout(db_, LongBusyWaitMs);
  if (sqlite3_exec(db_, Setup, nullptr, nullptr, nullptr) != SQLITE_OK) return fail("set-up");
  if (sqlite3_prepare_v2(db_, "SELECT type, value FROM prefs WHERE key = ?1", -1, &read_, nullptr) != SQLITE_OK)
    return fail("prepare read");
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                         -1, &write_, nullptr) != SQLITE_OK)
    return fail("prepare write");
  return true;
}

bool PrefStore::IsSound(std::string* reason) {
  sqlite3_stmt* q = nullptr;
  std::string answer;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &q, nullptr);
  while (rc == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW) {
    const auto* t = sqlite3_column_text(q, 0);
    if (!answer.empty()) answer += "; ";
    answer += t ? reinterpret_cast<const char*>(t) : "";
  }
  int done = sqlite3_errcode(db_);
  sqlite3_finalize(q);
  if (answer == "ok") return true;
  *reason = "integrity check: " + (answer.empty() ? std::string(sqlite3_errstr(done)) : answer.substr(0, 200));
  return false;
}

bool PrefStore::Open(const std::string& path, std::string* error) {
  Shut();
  recovery_ = {};
  std::string why;
  int code = SQLITE_OK;
  bool ok = OpenFile(path, &why, &code);
  if (ok && !IsSound(&why)) {
    ok = false;
    code = SQLITE_CORRUPT;
  }
  if (!ok && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)) {
    Shut();
    ok = Recover(path, why, &why);
  }
  if (!ok) {
    eng::log("prefs cannot use %s: %s", path.c_str(), why.c_str());
    if (error) *error = why;
    return false;
  }
  sqlite3_busy_timeout(db_, BusyWaitMs);
  if (!kept_.empty()) static_cast<void>(Flush());
  return true;
}

// The damaged file is kept for whoever wants to look at it; the game goes on with what could be read.
bool PrefStore::Recover(const std::string& path, const std::string& reason, std::string* error) {
  std::vector<Entry> rows = Salvage(path);
  std::string kept = KeptName(path);
  std::error_code ec;
  fs::rename(path, kept, ec);
  if (ec) {
    *error = reason + "; it cannot be moved aside: " + ec.message();
    return false;
  }
  for (const char* c : Companions) {
    if (!fs::exists(path + c, ec)) continue;
    fs::rename(path + c, kept + c, ec);
    // A journal left beside the fresh store would be read as that store's own.
    if (ec) fs::remove(path + c, ec);
  }
  int code = SQLITE_OK;
  if (!OpenFile(path, error, &code)) return false;
  size_t carried = 0;
  if (!rows.empty() && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
    for (const Entry& e : rows) carried += WriteRow(e) == SQLITE_DONE;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      carried = 0;
    }
  }
  recovery_ = {true, reason, kept, carried};
  eng::log("prefs %s was damaged (%s): kept as %s, %zu of %zu readable rows carried into a fresh store", path.c_str(),
           reason.c_str(), kept.c_str(), carried, rows.size());
  return true;
}

bool PrefStore::Read(const std::string& key, Type type, std::string* value) {
  const Entry* held = nullptr;
  for (const Entry& e : kept_)
    if (e.key == key) held = &e;
  if (!held && !db_) return false;
  int stored = -1;
  if (held) {
    stored = static_cast<int>(held->type);
    if (held->type == type) *value = held->value;
  } else {
    sqlite3_reset(read_);
    sqlite3_bind_text(read_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(read_);
    if (rc == SQLITE_ROW) {
      stored = sqlite3_column_int(read_, 0);
      const auto* text = sqlite3_column_text(read_, 1);
      if (stored == static_cast<int>(type))
        value->assign(text ? reinterpret_cast<const char*>(text) : "",
                      static_cast<size_t>(sqlite3_column_bytes(read_, 1)));
    } else if (rc != SQLITE_DONE) {
      eng::log("prefs read of %s failed: %s", key.c_str(), sqlite3_errmsg(db_));
    }
    sqlite3_reset(read_);
  }
  if (stored == static_cast<int>(type)) return true;
  if (stored != -1)
    eng::log("prefs key %s read as type %d but stored as type %d: default used", key.c_str(), static_cast<int>(type),
             stored);
  return false;
}

int PrefStore::WriteRow(const Entry& e) {
  sqlite3_reset(write_);
  sqlite3_bind_text(write_, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(write_, 2, static_cast<int>(e.type));
  sqlite3_bind_text(write_, 3, e.value.data(), static_cast<int>(e.value.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(write_);
  sqlite3_reset(write_);
  return rc;
}

// One entry per key: the kept writes are stored together in one transaction, so only each key's last
// value matters, and the list stays as short as the number of keys however long the store is held.
void PrefStore::Keep(Entry e) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it)
    if (it->key == e.key) {
      kept_.erase(it);
      break;
    }
  kept_.push_back(std::move(e));
}

bool PrefStore::Write(const std::string& key, Type type, const std::string& value) {
  Entry e{key, type, value};
  if (!kept_.empty() || !db_) {
    // Behind the writes already kept, so the store never sees them out of order.
    if (!db_) eng::log("prefs write of %s kept: no store", key.c_str());
    Keep(std::move(e));
    RetryKept();
    return kept_.empty();
  }
  int rc = WriteRow(e);
  if (rc == SQLITE_DONE) return true;
  eng::log("prefs write of %s kept for a retry: %s", key.c_str(), sqlite3_errmsg(db_));
  Keep(std::move(e));
  lastTry_ = std::chrono::steady_clock::now();
  return false;
}

bool PrefStore::Flush() {
  if (kept_.empty()) return true;
  lastTry_ = std::chrono::steady_clock::now();
  if (!db_) return false;
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  for (const Entry& e : kept_) {
    if (WriteRow(e) != SQLITE_DONE) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  eng::log("prefs %zu kept writes stored", kept_.size());
  kept_.clear();
  return true;
}

void PrefStore::RetryKept() {
  if (kept_.empty() || std::chrono::steady_clock::now() - lastTry_ < RetryEvery) return;
  static_cast<void>(Flush());
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) {
  std::string v;
  return Read(key, Type::String, &v) ? v : def;
}

int PrefStore::GetInt(const std::string& key, int def) {
  std::string v;
  if (!Read(key, Type::Int, &v)) return def;
  errno = 0;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  // The whole text must be the number: a damaged row ("5\0junk", "12abc") reads as the default.
  if (errno || end == v.c_str() || end != v.c_str() + v.size() || n < INT_MIN || n > INT_MAX) return def;
  return static_cast<int>(n);
}

bool PrefStore::GetBool(const std::string& key, bool def) {
  std::string v;
  if (!Read(key, Type::Bool, &v)) return def;
  return v == "true" ? true : v == "false" ? false : def;
}

float PrefStore::GetFloat(const std::string& key, float def) {
  std::string v;
  if (!Read(key, Type::Float, &v)) return def;
  char* end = nullptr;
  float f = std::strtof(v.c_str(), &end);
  return end == v.c_str() || end != v.c_str() + v.size() ? def : f;
}

bool PrefStore::SetString(const std::string& key, const std::string& value) { return Write(key, Type::String, value); }

bool PrefStore::SetInt(const std::string& key, int value) { return Write(key, Type::Int, std::to_string(value)); }

bool PrefStore::SetBool(const std::string& key, bool value) { return Write(key, Type::Bool, value ? "true" : "false"); }

bool PrefStore::SetFloat(const std::string& key, float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));  // round-trips every float
  return Write(key, Type::Float, buf);
}

std::vector<PrefStore::Entry> PrefStore::All() {
  std::map<std::string, Entry> all;
  sqlite3_stmt* q = nullptr;
  if (db_ && sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &q, nullptr) == SQLITE_OK) {
    // Keys and values are bytes with their lengths, as written: a zero byte inside does not cut them short.
    auto text = [q](int column) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, column));
      return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(q, column))) : std::string();
    };
    while (sqlite3_step(q) == SQLITE_ROW) {
      std::string key = text(0);
      all[key] = {key, static_cast<Type>(sqlite3_column_int(q, 1)), text(2)};
    }
  }
  sqlite3_finalize(q);
  for (const Entry& e : kept_) all[e.key] = e;
  std::vector<Entry> out;
  for (auto& [key, e] : all) out.push_back(std::move(e));
  return out;
}
