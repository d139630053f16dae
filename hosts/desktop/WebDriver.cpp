// Driver mode's commands for the game's web requests and downloads, which no screen makes by itself:
//   {"cmd":"execute_url","tag":T,"path":P}                  VexelUtil::ExecuteUrl(T, P)
//   {"cmd":"download","name":N,"local":L,"noCache":B,"interval":S}
//                                                           VexelUtil::DownloadFile(N, L, B, S)
//                                                           ("noCache" false and "interval" -1 when left out)
//   {"cmd":"web"}   the web bases in use and the events "execute_url", "execute_url_result" and
//                   "on_download_file" posted since the last look, in order: {"api","content","events"}
#include <string>
#include <vector>

#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "frame/VexelUtil.h"
#include "hosts/desktop/DriverCommands.h"

namespace desktop {
namespace {

struct WebEvent {
  std::string name, text;
};
std::vector<WebEvent> WebEvents;
constexpr size_t MaxWebEvents = 1000;  // the oldest beyond are dropped
const char* const WebEventNames[] = {"execute_url", "execute_url_result", "on_download_file"};

// Registered on first use: the events come only from what these commands ask for.
void Watch() {
  static const int key = 0;
  for (const char* name : WebEventNames) {
    std::string n = name;
    eng::NotificationCenter::getInstance()->addObserver(
        &key,
        [n](eng::Ref* payload) {
          auto* text = dynamic_cast<eng::RefString*>(payload);
          if (WebEvents.size() >= MaxWebEvents) WebEvents.erase(WebEvents.begin());
          WebEvents.push_back({n, text ? text->getString() : ""});
        },
        n);
  }
}

const DriverRegistration kExecuteUrl("execute_url", [](const Json& c, Host&, Json*, std::string* e) {
  std::string tag, path;
  if (!JsonString(c, "tag", &tag, e) || !JsonString(c, "path", &path, e)) return false;
  Watch();
  VexelUtil::ExecuteUrl(tag, path);
  return true;
});

const DriverRegistration kDownload("download", [](const Json& c, Host&, Json*, std::string* e) {
  std::string name, local;
  if (!JsonString(c, "name", &name, e) || !JsonString(c, "local", &local, e)) return false;
  auto noCache = c.find("noCache");
  if (noCache != c.end() && !noCache->is_boolean()) {
    *e = "\"noCache\" must be true or false";
    return false;
  }
  double interval = -1;
  if (c.contains("interval") && !JsonNumber(c, "interval", &interval, e)) return false;
  if (interval < -1 || interval > 1e9) {
    *e = "\"interval\" must be from -1 to 1e9 seconds";
    return false;
  }
  Watch();
  VexelUtil::DownloadFile(name, local, noCache != c.end() && noCache->get<bool>(), long(interval));
  return true;
});

const DriverRegistration kWeb("web", [](const Json&, Host&, Json* a, std::string*) {
  (*a)["api"] = AWS_SERVER;
  (*a)["content"] = AWS_S3;
  Json events = Json::array();
  for (const WebEvent& w : WebEvents) events.push_back({{"name", w.name}, {"text", w.text}});
  WebEvents.clear();
  (*a)["events"] = events;
  return true;
});

}  // namespace
}  // namespace desktop
