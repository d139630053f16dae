// Driver mode's command table. Every command is an entry: a name and a handler that gets the parsed
// command and the host, and either fills its answer (the "ok" field is added for it) or reports an
// error. Other files add entries at start-up with a DriverRegistration, e.g.
//   static DriverRegistration stateCommand("state", [](const Json& c, Host& h, Json* a, std::string* e) {...});
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace desktop {

class Host;
using Json = nlohmann::ordered_json;

// True with *answer filled, or false with *error (the answer becomes {"ok":false,"error":...}).
using DriverHandler = std::function<bool(const Json& command, Host& host, Json* answer, std::string* error)>;

class DriverCommands {
 public:
  static void Add(const std::string& name, DriverHandler handler);  // a later entry replaces an earlier one
  static const DriverHandler* Find(const std::string& name);
  static std::vector<std::string> Names();
};

struct DriverRegistration {
  DriverRegistration(const char* name, DriverHandler handler) { DriverCommands::Add(name, std::move(handler)); }
};

// --- reading command fields without exceptions; false with *error naming the field
[[nodiscard]] bool JsonNumber(const Json& command, const char* key, double* out, std::string* error);
[[nodiscard]] bool JsonString(const Json& command, const char* key, std::string* out, std::string* error);
// A point [x, y] of numbers.
[[nodiscard]] bool JsonPoint(const Json& value, double* x, double* y);

}  // namespace desktop
