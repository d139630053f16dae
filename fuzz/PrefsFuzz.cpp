// The preference store's values as stored and read back: typed writes of fuzzed keys and values, rows
// written straight into the table (what a damaged store or another version may hold), and reopening
// the database. A model of what was written checks every read: a value comes back exactly as written
// (a float bit for bit, NaN as NaN), a read under another type answers the default, a row of a type
// or text no write makes answers the default without harm, and the list of every entry matches.
// The store lives in a folder in memory (/dev/shm when there is one) and is emptied for each input.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "engine/Log.h"
#include "hosts/services/PrefStore.h"

namespace {

namespace fs = std::filesystem;
using Type = PrefStore::Type;

constexpr size_t MaxSteps = 64;
constexpr int DefInt = -7;
const std::string DefString = "(default)";
constexpr float DefFloat = -0.5f;

fs::path Folder;
std::string Path;
PrefStore* Store;
sqlite3* Raw;  // a second connection, for rows no typed write makes

struct Stored {
  Type type;
  std::string text;  // as the store keeps it
};

[[noreturn]] void Fail(const char* what, const std::string& key) {
  fprintf(stderr, "fuzz_prefs: %s (key of %zu bytes: \"%.80s\")\n", what, key.size(), key.c_str());
  abort();
}

std::string FloatText(float f) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.9g", double(f));
  return buf;
}

bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || memcmp(&a, &b, sizeof a) == 0; }

void RawWrite(const std::string& key, int type, const std::string& text) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(Raw, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &q, nullptr) !=
      SQLITE_OK)
    Fail("cannot prepare a raw write", key);
  sqlite3_bind_text(q, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(q, 2, type);
  sqlite3_bind_text(q, 3, text.data(), int(text.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(q) != SQLITE_DONE) Fail("a raw write failed", key);
  sqlite3_finalize(q);
}

// Every read of `key` against what the model says it holds.
void Check(const std::string& key, const Stored* s) {
  std::string str = Store->GetString(key, DefString);
  int i = Store->GetInt(key, DefInt);
  bool b = Store->GetBool(key, true), b2 = Store->GetBool(key, false);
  float f = Store->GetFloat(key, DefFloat);
  bool isString = s && s->type == Type::String, isInt = s && s->type == Type::Int, isBool = s && s->type == Type::Bool,
       isFloat = s && s->type == Type::Float;
  if (isString ? str != s->text : str != DefString) Fail("a string read back wrong", key);
  if (!isInt && i != DefInt) Fail("an int read where none is stored", key);
  if (!isBool && (!b || b2)) Fail("a bool read where none is stored", key);
  if (isBool && s->text == "true" && !(b && b2)) Fail("true read back wrong", key);
  if (isBool && s->text == "false" && (b || b2)) Fail("false read back wrong", key);
  if (!isFloat && !SameFloat(f, DefFloat)) Fail("a float read where none is stored", key);
  if (isInt) {
    // A stored integer text reads as its value; anything else (a damaged row) as the default.
    char* end = nullptr;
    errno = 0;
    long n = strtol(s->text.c_str(), &end, 10);
    bool whole = !s->text.empty() && !errno && end && !*end && n >= INT_MIN && n <= INT_MAX &&
                 s->text.find('\0') == std::string::npos;
    if (whole ? i != int(n) : i != DefInt) Fail("an int read back wrong", key);
  }
  if (isBool && s->text != "true" && s->text != "false" && !(b && !b2)) Fail("a damaged bool not the default", key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!getenv("FUZZ_TRACE")) eng::setLogHook([](const std::string&) {});
  fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  Folder = base / ("fuzz-prefs-" + std::to_string(getpid()));
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  Path = (Folder / "prefs.sqlite").string();
  Store = new PrefStore;
  std::string error;
  if (!Store->Open(Path, &error) || sqlite3_open(Path.c_str(), &Raw) != SQLITE_OK) {
    fprintf(stderr, "fuzz_prefs: cannot open %s: %s\n", Path.c_str(), error.c_str());
    abort();
  }
  sqlite3_busy_timeout(Raw, 2000);
  atexit([] {
    Store->Close();
    sqlite3_close(Raw);
    fs::remove_all(Folder);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (sqlite3_exec(Raw, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail("cannot empty the store", "");
  std::map<std::string, Stored> model;
  for (size_t step = 0; step < MaxSteps && in.remaining_bytes() > 0; ++step) {
    int op = in.ConsumeIntegralInRange<int>(0, 6);
    // Keys from a small set, so writes meet keys of other types; or any bytes.
    std::string key = in.ConsumeBool() ? std::string(1, char('a' + in.ConsumeIntegralInRange<int>(0, 3)))
                                       : in.ConsumeRandomLengthString(40);
    bool written = true;
    if (op == 0) {
      std::string v = in.ConsumeRandomLengthString(200);
      written = Store->SetString(key, v);
      if (written) model[key] = {Type::String, v};
    } else if (op == 1) {
      int v = in.ConsumeIntegral<int>();
      written = Store->SetInt(key, v);
      if (written) model[key] = {Type::Int, std::to_string(v)};
    } else if (op == 2) {
      bool v = in.ConsumeBool();
      written = Store->SetBool(key, v);
      if (written) model[key] = {Type::Bool, v ? "true" : "false"};
    } else if (op == 3) {
      uint32_t bits = in.ConsumeIntegral<uint32_t>();
      float v;
      memcpy(&v, &bits, sizeof v);
      written = Store->SetFloat(key, v);
      if (written) model[key] = {Type::Float, FloatText(v)};
      float back = Store->GetFloat(key, DefFloat);
      if (!SameFloat(back, v)) Fail("a float read back different", key);
    } else if (op == 4) {
      int type = in.ConsumeIntegralInRange<int>(-1, 5);
      std::string text = in.ConsumeRandomLengthString(40);
      RawWrite(key, type, text);
      if (type >= 0 && type <= 3)
        model[key] = {Type(type), text};
      else
        model.erase(key);  // no typed read may find it
    } else if (op == 5) {
      std::string error;
      Store->Close();
      if (!Store->Open(Path, &error)) Fail("the store did not open again", error);
    } else {
      auto it = model.find(key);
      Check(key, it == model.end() ? nullptr : &it->second);
    }
    if (!written) Fail("a write to a working store failed", key);
  }
  for (const auto& [key, s] : model) Check(key, &s);
  size_t listed = 0;
  for (const PrefStore::Entry& e : Store->All()) {
    auto it = model.find(e.key);
    if (it == model.end()) {
      if (int(e.type) >= 0 && int(e.type) <= 3) Fail("the list holds a key never written", e.key);
      continue;
    }
    ++listed;
    if (e.type != it->second.type || e.value != it->second.text) Fail("the list holds another value", e.key);
  }
  if (listed != model.size()) Fail("the list misses a key", "");
  return 0;
}
