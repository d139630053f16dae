/*
 * Connects the game's host operations to browser APIs through small JavaScript functions, and
 * brings answers back through HostCallbacks. Except for the preference accessors, each override
 * calls the RecordingBridge version first and then acts, so the record holds a request even when
 * it is refused. Preferences go through ReadPref and WritePref, which put a prefix on the key and
 * a type tag on the value, with an in-memory map for refused writes. Open supplies the socket
 * service's settings and message callback, so it comes before the socket operations. A purchase
 * stays pending in purchaseSku_ from LaunchPurchase until Answer clears it.
 */
#include "hosts/web/WebBridge.h"

#include <emscripten.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "economy/MyLevel.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "host/HostCallbacks.h"

namespace {

// localStorage is synchronous: setItem has written the value when it returns. A browser that refuses
// storage (private modes, a full quota) answers false; the value then lives for this page only.
EM_JS(int, StorageSet, (const char* key, const char* value), {
  try {
    localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

// The stored value (malloc'd, the caller frees it) or null when there is none.
EM_JS(char*, StorageGet, (const char* key), {
  let v = null;
  try {
    // getItem can throw where storage is blocked; v then stays null and the caller sees a missing
    // key.
    v = localStorage.getItem(UTF8ToString(key));
  } catch (e) {
  }
  if (v == null) return 0;
  const n = lengthBytesUTF8(v) + 1;
  const p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

// Every key of the install with its stored value, as JSON (malloc'd).
EM_JS(char*, StorageAll, (const char* prefix), {
  const pre = UTF8ToString(prefix);
  const all = {};
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      // localStorage is shared by the whole origin, so keys without the prefix are passed over.
      // "glyph.sound" is listed as "sound".
      if (k.startsWith(pre)) all[k.substring(pre.length)] = localStorage.getItem(k);
    }
  } catch (e) {
  }
  const s = JSON.stringify(all);
  const n = lengthBytesUTF8(s) + 1;
  const p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});

// n bytes from the browser's cryptographic random source, as 2n hex digits ("" without one).
EM_JS(void, RandomHex, (char* out, int n), {
  let hex = String();
  try {
    const bytes = new Uint8Array(n);
    crypto.getRandomValues(bytes);
    // padStart keeps two digits per byte: 10 gives "0a", not "a", so n bytes make exactly 2n
    // digits.
    for (const b of bytes) hex += b.toString(16).padStart(2, '0');
  } catch (e) {
    hex = String();
  }
  stringToUTF8(hex, out, 2 * n + 1);
});

EM_JS(void, PageOpenTab, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });
EM_JS(void, PageToast, (const char* text), { GlyphPage.toast(UTF8ToString(text)); });
EM_JS(void, PageAdvert, (), { GlyphPage.advert(); });
EM_JS(void, PageInputBox, (const char* title, const char* text, const char* current),
      { GlyphPage.inputBox(UTF8ToString(title), UTF8ToString(text), UTF8ToString(current)); });
EM_JS(void, PageAskPurchase, (const char* sku, const char* price),
      { GlyphPage.askPurchase(UTF8ToString(sku), UTF8ToString(price)); });
EM_JS(void, PageVibrate, (int ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});

// Memory preferences for a page whose storage is refused.
std::map<std::string, std::string>& Fallback() {
  // Allocated once and never freed, so the map stays usable while other static objects are
  // destroyed. Keys carry the prefix and values the type tag, as in localStorage.
  static auto* values = new std::map<std::string, std::string>();
  return *values;
}

std::string Bool(bool b) { return b ? "true" : "false"; }

bool IsWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

// The message callback captures this, so the bridge must stay at the same address while the
// service can deliver. An empty session secret does not stop the start.
bool WebBridge::Open(WebBilling billing, MySocketSettings settings) {
  billing_ = billing;
  settings.session = SessionSecret();
  std::string error;
  bool ok = socket_.Start(
      settings,
      [this](const std::string& message) {
        // Makes room first, so the record never exceeds its limit: with 64 held, the oldest goes
        // and the new message becomes the 64th.
        if (delivered_.size() >= MaxDeliveredRecord) delivered_.pop_front();
        delivered_.push_back(message);
        HostCallbacks::SocketMsg(message);
      },
      &error);
  if (!ok) eng::log("host socket service: %s", error.c_str());
  return ok;
}

bool WebBridge::IsHostKey(const std::string& key) { return key.rfind(HostKeyPrefix, 0) == 0; }

// Gate in front of the public preference accessors. Host code calls ReadPref and WritePref
// directly, which is how SessionSecret reaches a key that is refused here.
bool WebBridge::LibraryKey(const std::string& key, const char* op) {
  if (!IsHostKey(key)) return true;
  eng::log("prefs %s of a host key refused", op);
  return false;
}

std::string WebBridge::SessionSecret() {
  std::string secret;
  // A stored secret is reused only if it is exactly 32 lower-case hex digits (2 * 16); otherwise a
  // new one is made.
  if (ReadPref(SessionKey, 's', &secret) && secret.size() == 2 * SessionBytes &&
      secret.find_first_not_of("0123456789abcdef") == std::string::npos)
    return secret;
  // Two digits per byte and the terminating zero: 33 chars, the limit RandomHex passes to
  // stringToUTF8 for n = 16.
  char hex[2 * SessionBytes + 1] = {};
  RandomHex(hex, int(SessionBytes));
  secret = hex;
  // RandomHex leaves an empty string when it fails, so the length tells failure from success.
  if (secret.size() != 2 * SessionBytes) {
    eng::log("host has no randomness for a session secret: connecting without one");
    return "";
  }
  // False means the value is held in memory only and would be gone after a reload, so an empty
  // secret is returned instead.
  if (!WritePref(SessionKey, 's', secret)) {
    eng::log("host cannot keep a session secret: connecting without one");
    return "";
  }
  eng::log("host made this install's session secret");
  return secret;
}

std::string WebBridge::TakeCallsJson() {
  nlohmann::json out = nlohmann::json::array();
  for (const Call& call : Take()) {
    // The braces make a one-element array, not a plain string, so push_back can add the arguments:
    // an op with two arguments becomes an array of three strings.
    nlohmann::json one = {call.op};
    for (const std::string& arg : call.args) one.push_back(arg);
    out.push_back(std::move(one));
  }
  // The replace handler substitutes bytes that are not valid UTF-8, where the default handler
  // would throw.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WebBridge::TrimCalls() {
  // Cuts to half the limit, so the erase does not run on each new call: at 2049 calls the oldest
  // 1025 go and 1024 stay.
  if (calls.size() > MaxRecordedCalls) calls.erase(calls.begin(), calls.end() - MaxRecordedCalls / 2);
}

std::string WebBridge::PrefsJson() {
  char* all = StorageAll(PrefPrefix);
  // With exceptions off, text that does not parse gives a discarded value, which the is_object
  // check below turns into an empty object.
  nlohmann::json prefs = nlohmann::json::parse(all ? all : "{}", nullptr, false);
  std::free(all);
  if (!prefs.is_object()) prefs = nlohmann::json::object();
  // Cutting the prefix gives these keys the same form as those from StorageAll.
  for (const auto& [key, value] : Fallback()) prefs[key.substr(std::string(PrefPrefix).size())] = value;
  // Masked after the merge, so the secret is hidden whichever source it came from.
  if (prefs.contains(SessionKey)) prefs[SessionKey] = "(set)";
  return prefs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// --- preferences: not recorded
bool WebBridge::ReadPref(const std::string& key, char type, std::string* value) {
  std::string full = PrefPrefix + key;
  std::string stored;
  if (char* v = StorageGet(full.c_str())) {
    stored = v;
    std::free(v);
  } else {
    auto it = Fallback().find(full);
    if (it == Fallback().end()) return false;
    stored = it->second;
  }
  // Read as type 'i', "i:42" yields "42" and "b:true" counts as missing. A bare "s:" is a stored
  // empty string, hence the minimum of two.
  if (stored.size() < 2 || stored[0] != type || stored[1] != ':') return false;
  *value = stored.substr(2);
  return true;
}

bool WebBridge::WritePref(const std::string& key, char type, const std::string& value) {
  std::string full = PrefPrefix + key;
  std::string stored = std::string(1, type) + ":" + value;
  if (StorageSet(full.c_str(), stored.c_str())) {
    // An older in-memory copy is now out of date, and PrefsJson would still show it over the
    // stored value.
    Fallback().erase(full);
    return true;
  }
  static bool told = false;
  if (!told) eng::log("host storage refused: preferences last for this page only");
  told = true;
  Fallback()[full] = stored;
  return false;
}

std::string WebBridge::GetPrefString(const std::string& key, const std::string& def) {
  std::string v;
  // The && fills v before it is returned; a refused key, a missing value or another type gives
  // def.
  return LibraryKey(key, "read") && ReadPref(key, 's', &v) ? v : def;
}
int WebBridge::GetPrefInt(const std::string& key, int def) {
  std::string v;
  if (!LibraryKey(key, "read") || !ReadPref(key, 'i', &v)) return def;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  // The whole text has to be a number: "12x" stops at the x and an empty value leaves end at the
  // start, so both give def.
  return end != v.c_str() && !*end && n >= INT32_MIN && n <= INT32_MAX ? int(n) : def;
}
bool WebBridge::GetPrefBool(const std::string& key, bool def) {
  std::string v;
  if (!LibraryKey(key, "read") || !ReadPref(key, 'b', &v)) return def;
  // Only the two texts Bool writes are accepted.
  return v == "true" ? true : v == "false" ? false : def;
}
float WebBridge::GetPrefFloat(const std::string& key, float def) {
  std::string v;
  if (!LibraryKey(key, "read") || !ReadPref(key, 'f', &v)) return def;
  char* end = nullptr;
  float f = std::strtof(v.c_str(), &end);
  // strtof also accepts "inf" and "nan"; isfinite turns those into def.
  return end != v.c_str() && !*end && std::isfinite(f) ? f : def;
}
void WebBridge::SetPrefString(const std::string& key, const std::string& value) {
  if (LibraryKey(key, "write")) WritePref(key, 's', value);
}
void WebBridge::SetPrefInt(const std::string& key, int value) {
  if (LibraryKey(key, "write")) WritePref(key, 'i', std::to_string(value));
}
void WebBridge::SetPrefBool(const std::string& key, bool value) {
  if (LibraryKey(key, "write")) WritePref(key, 'b', Bool(value));
}
void WebBridge::SetPrefFloat(const std::string& key, float value) {
  char text[32];
  // Nine significant digits let a float read back as the same value: 0.1f is stored as
  // "f:0.100000001".
  std::snprintf(text, sizeof text, "%.9g", double(value));
  if (LibraryKey(key, "write")) WritePref(key, 'f', text);
}

// --- store page and links: a new tab
void WebBridge::GoToGooglePlayLink(const std::string& app) {
  RecordingBridge::GoToGooglePlayLink(app);
  // The tab's address is fixed; app is only recorded.
  PageOpenTab(StorePageUrl);
}

void WebBridge::OpenURL(const std::string& url) {
  RecordingBridge::OpenURL(url);
  // Only web addresses: a javascript: or data: address would run in the page.
  if (!IsWebAddress(url)) {
    eng::log("host refused to open a non-web address");
    return;
  }
  PageOpenTab(url.c_str());
}

// --- reminders: a page cannot wake a closed tab; the request is recorded and logged. Files, photos and
// properties are the recording bridge's: a web install has none.
void WebBridge::ScheduleNotification(int seconds) {
  RecordingBridge::ScheduleNotification(seconds);
  eng::log("host reminder in %d s (not shown by the browser build)", seconds);
}

// --- the game-server connection
void WebBridge::SocketConnect() {
  RecordingBridge::SocketConnect();
  socket_.Connect();
}
void WebBridge::SocketDisconnect() {
  RecordingBridge::SocketDisconnect();
  socket_.Disconnect();
}
void WebBridge::SocketSendMsg(const std::string& message) {
  RecordingBridge::SocketSendMsg(message);
  socket_.Send(message);
}

// --- billing sandbox
void WebBridge::Answer(bool approved) {
  // The answer reaches the core on a later frame, as a store's would.
  std::string result = approved ? "qb." + purchaseSku_ : "Error";
  // Cleared before the callback is queued, so the library can launch another purchase from inside
  // it. The lambda holds its own copy of result, which already names the sku.
  purchaseSku_.clear();
  eng::log("billing sandbox answers %s", result.c_str());
  eng::MainThreadQueue::post([result] { HostCallbacks::IABCallback(result); });
}

void WebBridge::LaunchPurchase(const std::string& sku) {
  RecordingBridge::LaunchPurchase(sku);
  // One purchase at a time: a second gets "Error" while the pending sku stays untouched, so the
  // page's answer still applies to the purchase it was asked about.
  if (!purchaseSku_.empty()) {
    eng::log("billing sandbox is still asking about %s: %s declined", purchaseSku_.c_str(), sku.c_str());
    eng::MainThreadQueue::post([] { HostCallbacks::IABCallback("Error"); });
    return;
  }
  purchaseSku_ = sku;
  // Approve and Decline answer without the page; only Ask leaves purchaseSku_ set until
  // PurchaseAnswered.
  if (billing_ != WebBilling::Ask) return Answer(billing_ == WebBilling::Approve);
  // find does not insert, so an unknown sku leaves the price table unchanged and the page gets an
  // empty price.
  auto price = IABPriceDefault.find(sku);
  PageAskPurchase(sku.c_str(), price == IABPriceDefault.end() ? "" : price->second.c_str());
}

void WebBridge::PurchaseAnswered(bool approved) {
  if (purchaseSku_.empty()) return;  // nothing was asked
  Answer(approved);
}

// --- activity services
void WebBridge::AnalyticsRecordView(const std::string& view) {
  RecordingBridge::AnalyticsRecordView(view);
  eng::log("analytics view %s", view.c_str());
}
void WebBridge::AnalyticsRecordEvent(const std::string& event) {
  RecordingBridge::AnalyticsRecordEvent(event);
  eng::log("analytics event %s", event.c_str());
}
void WebBridge::ShowInterstitial() {
  RecordingBridge::ShowInterstitial();
  PageAdvert();
}
void WebBridge::ShowInputBox(const std::string& title, const std::string& text, const std::string& current) {
  RecordingBridge::ShowInputBox(title, text, current);
  PageInputBox(title.c_str(), text.c_str(), current.c_str());
}
void WebBridge::ShowToast(const std::string& text) {
  RecordingBridge::ShowToast(text);
  PageToast(text.c_str());
}
void WebBridge::ShowKeyboard(int x, int y, int width, int height, const std::string& text, bool multiLine,
                             bool password, bool numeric, bool capitalise, bool autoCorrect) {
  RecordingBridge::ShowKeyboard(x, y, width, height, text, multiLine, password, numeric, capitalise, autoCorrect);
  // This is the text GetKeyboardText answers: replaced here, extended by AddKeyboardText, and kept
  // after HideKeyboard unless clear is set.
  keyboardText_ = text;
}
void WebBridge::AddKeyboardText(const std::string& text) {
  RecordingBridge::AddKeyboardText(text);
  keyboardText_ += text;
}
void WebBridge::HideKeyboard(bool clear, bool notify) {
  RecordingBridge::HideKeyboard(clear, notify);
  if (clear) keyboardText_.clear();
}
std::string WebBridge::GetKeyboardText() {
  // Called for the record only; its result is dropped in favour of keyboardText_.
  RecordingBridge::GetKeyboardText();
  return keyboardText_;
}
void WebBridge::Vibrate(int milliseconds, int strength) {
  RecordingBridge::Vibrate(milliseconds, strength);
  // Only the duration reaches the page; strength is just recorded.
  PageVibrate(milliseconds);
}
