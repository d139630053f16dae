/*
 * Holds the process-wide map from command name to handler for driver mode, and reads numbers,
 * strings and points from parsed JSON, reporting bad input by return value rather than by
 * exception.
 */
#include "hosts/desktop/DriverCommands.h"

#include <cmath>
#include <map>

namespace desktop {
namespace {
// Built on first call, because registrations run from static constructors in other files, possibly
// before a map at namespace scope here would exist.
std::map<std::string, DriverHandler>& Table() {
  static std::map<std::string, DriverHandler> table;
  return table;
}
}  // namespace

void DriverCommands::Add(const std::string& name, DriverHandler handler) { Table()[name] = std::move(handler); }

const DriverHandler* DriverCommands::Find(const std::string& name) {
  auto it = Table().find(name);
  // Map nodes do not move, so the pointer outlives later additions; adding the same name again
  // swaps the handler behind it.
  return it == Table().end() ? nullptr : &it->second;
}

std::vector<std::string> DriverCommands::Names() {
  std::vector<std::string> names;
  for (const auto& [name, handler] : Table()) names.push_back(name);
  return names;
}

bool JsonNumber(const Json& command, const char* key, double* out, std::string* error) {
  auto it = command.find(key);
  if (it == command.end() || !it->is_number()) {
    *error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  double v = it->get<double>();
  if (!std::isfinite(v)) {
    *error = std::string("\"") + key + "\" must be finite";
    return false;
  }
  *out = v;
  return true;
}

bool JsonString(const Json& command, const char* key, std::string* out, std::string* error) {
  auto it = command.find(key);
  if (it == command.end() || !it->is_string()) {
    *error = std::string("\"") + key + "\" must be a string";
    return false;
  }
  *out = it->get<std::string>();
  return true;
}

// Both outputs are already written when the finite check fails, so they count only on true.
bool JsonPoint(const Json& value, double* x, double* y) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
  *x = value[0].get<double>();
  *y = value[1].get<double>();
  return std::isfinite(*x) && std::isfinite(*y);
}

}  // namespace desktop
