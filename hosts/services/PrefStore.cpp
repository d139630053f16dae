#include "hosts/services/PrefStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/Log.h"

PrefStore::~PrefStore() { Close(); }

void PrefStore::Close() {
  sqlite3_finalize(read_);
  sqlite3_finalize(write_);
  read_ = write_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool PrefStore::Open(const std::string& path, std::string* error) {
  Close();
  auto fail = [&](const char* what) {
    std::string reason = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    eng::log("prefs cannot use %s: %s", path.c_str(), reason.c_str());
    if (error) *error = reason;
    Close();
    return false;
  };
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK)
    return fail("open");
  sqlite3_busy_timeout(db_, 2000);
  // WAL with a full sync: a committed write survives a kill of the process and a power cut.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value TEXT NOT NULL);";
  if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return fail("set-up");
  if (sqlite3_prepare_v2(db_, "SELECT type, value FROM prefs WHERE key = ?1", -1, &read_, nullptr) != SQLITE_OK)
    return fail("prepare read");
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                         -1, &write_, nullptr) != SQLITE_OK)
    return fail("prepare write");
  return true;
}

bool PrefStore::Read(const std::string& key, Type type, std::string* value) {
  if (!db_) return false;
  sqlite3_reset(read_);
  sqlite3_bind_text(read_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bool found = false;
  int rc = sqlite3_step(read_);
  if (rc == SQLITE_ROW) {
    int stored = sqlite3_column_int(read_, 0);
    if (stored == static_cast<int>(type)) {
      const auto* text = sqlite3_column_text(read_, 1);
      value->assign(text ? reinterpret_cast<const char*>(text) : "",
                    static_cast<size_t>(sqlite3_column_bytes(read_, 1)));
      found = true;
    } else {
      eng::log("prefs key %s read as type %d but stored as type %d: default used", key.c_str(), static_cast<int>(type),
               stored);
    }
  } else if (rc != SQLITE_DONE) {
    eng::log("prefs read of %s failed: %s", key.c_str(), sqlite3_errmsg(db_));
  }
  sqlite3_reset(read_);
  return found;
}

bool PrefStore::Write(const std::string& key, Type type, const std::string& value) {
  if (!db_) {
    eng::log("prefs write of %s dropped: no store", key.c_str());
    return false;
  }
  sqlite3_reset(write_);
  sqlite3_bind_text(write_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(write_, 2, static_cast<int>(type));
  sqlite3_bind_text(write_, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(write_);
  sqlite3_reset(write_);
  if (rc != SQLITE_DONE) {
    eng::log("prefs write of %s failed: %s", key.c_str(), sqlite3_errmsg(db_));
    return false;
  }
  return true;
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
  if (errno || end == v.c_str() || *end || n < INT_MIN || n > INT_MAX) return def;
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
  return end == v.c_str() || *end ? def : f;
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
  std::vector<Entry> out;
  if (!db_) return out;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs ORDER BY key", -1, &q, nullptr) != SQLITE_OK)
    return out;
  while (sqlite3_step(q) == SQLITE_ROW) {
    const auto* k = sqlite3_column_text(q, 0);
    const auto* v = sqlite3_column_text(q, 2);
    out.push_back({k ? reinterpret_cast<const char*>(k) : "", static_cast<Type>(sqlite3_column_int(q, 1)),
                   v ? reinterpret_cast<const char*>(v) : ""});
  }
  sqlite3_finalize(q);
  return out;
}
