// The driver's command reader: each input line is one command line as driver mode reads it from
// standard input, answered by DriverAnswer with the built-in commands and the core's "state" and
// "callback", on the core and the null renderer (DriverHost.cpp). Checked: every answer is one line of
// valid JSON, an object with a boolean "ok", and an error text whenever "ok" is false.
//
// Lines the target leaves out, so each run stays short: commands of more than MaxFrames frames and drags
// of more than MaxPoints points. Nesting is fed at any depth: the reader bounds it itself.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/CoreFixture.h"
#include "hosts/desktop/Driver.h"
#include "hosts/desktop/DriverCommands.h"
#include "hosts/desktop/Host.h"
#include "hosts/services/CoreDriver.h"

namespace {

using desktop::Json;

constexpr size_t MaxLines = 32;
constexpr double MaxFrames = 600;
constexpr size_t MaxPoints = 64;

// The core's driver answers ({"ok":...} objects) as the driver's answer, without the "ok" it adds.
bool Answer(const nlohmann::json& in, Json* answer, std::string* error) {
  if (!in.value("ok", false)) {
    *error = in.value("error", std::string("failed"));
    return false;
  }
  for (auto it = in.begin(); it != in.end(); ++it)
    if (it.key() != "ok")
      (*answer)[it.key()] = Json::parse(it.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return true;
}

const desktop::DriverRegistration StateCommand("state", [](const Json&, desktop::Host&, Json* a, std::string* e) {
  return Answer(CoreDriver::State(), a, e);
});
const desktop::DriverRegistration CallbackCommand("callback", [](const Json& c, desktop::Host&, Json* a,
                                                                 std::string* e) {
  return Answer(CoreDriver::Callback(nlohmann::json::parse(c.dump(-1, ' ', false, Json::error_handler_t::replace))), a,
                e);
});

bool TooLong(const std::string& line) {
  Json c = Json::parse(line, nullptr, false);
  if (!c.is_object()) return false;
  auto number = [&](const char* key) {
    auto it = c.find(key);
    return it != c.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  auto points = c.find("points");
  return !(number("n") <= MaxFrames && number("seconds") * 60 <= MaxFrames) ||
         (points != c.end() && points->is_array() && points->size() > MaxPoints);
}

[[noreturn]] void Fail(const char* what, const std::string& line, const std::string& answer) {
  fprintf(stderr, "fuzz_driver: %s\n  command: %.200s\n  answer: %.200s\n", what, line.c_str(), answer.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CoreSession session;
  desktop::HostOptions options;
  options.headless = options.manualClock = true;
  desktop::Host host(options);
  std::string error;
  if (!host.Open(&error)) Fail("the host did not open", error, "");
  CoreSession::OpenLobby();
  for (const std::string& line : InputLines(data, size, MaxLines)) {
    if (host.Ended()) break;
    if (TooLong(line)) continue;
    std::string answer = desktop::DriverAnswer(line, host);
    if (answer.find('\n') != std::string::npos) Fail("an answer of more than one line", line, answer);
    Json a = Json::parse(answer, nullptr, false);
    if (!a.is_object() || !a.contains("ok") || !a["ok"].is_boolean()) Fail("an answer without ok", line, answer);
    if (!a["ok"].get<bool>() && !(a.contains("error") && a["error"].is_string() && !a["error"].empty()))
      Fail("a failure without its error", line, answer);
  }
  return 0;
}
