// The server's settings and their command-line flags.
#pragma once
#include <string>
#include <vector>

#include "cluster/Node.h"
#include "server/Hub.h"
#include "server/Limits.h"

struct MyServerOptions {
  std::string bind = "127.0.0.1";  // --bind
  int port = 8765;                 // --port (0: a free port)
  std::string dict;                // --dict FILE ("" : the word list built with the server)
  int threads = 4;                 // --threads
  std::string tlsCert, tlsKey;     // --tls-cert FILE, --tls-key FILE (PEM): wss:// on the port; both or neither
  std::string logLevel = "info";   // --log-level info|debug (debug adds a line per play)
  std::string contentDir;          // --content-dir DIR: served at /content/ ("": the folder built with the server)
  std::string webDir;              // --web-dir DIR: the browser build, served at /play/ ("": the build's web/site)
  MyHubOptions hub;                // --bot-wait, --game-seconds, --extra-seconds, --seed, --versions
  MyServerLimits limits;           // one flag per limit (Limits.h)
  // --redis ADDRESS and --node-id ID: a node of a cluster sharing that Redis ("" redis: a single node).
  // The Redis password and the cluster key come from GLYPH_REDIS_PASSWORD and GLYPH_CLUSTER_KEY only, so
  // they never show in a process list.
  MyClusterSettings cluster;
};

class ServerOptions {
 public:
  // Fills `out` from the arguments (program name excluded); false with `error` set on a bad flag or value.
  [[nodiscard]] static bool Parse(const std::vector<std::string>& args, MyServerOptions& out, std::string& error);
  static std::string Usage();
  // "connected:" carries the project's version with the dots removed, for both platforms.
  static std::string DefaultVersions();
  // The word list built with the server: next to the program, else where the build wrote it.
  static std::string DefaultDictionary();
  // The content folder built with the server (next to the program, else where the build wrote it).
  static std::string DefaultContentDir();
  // The browser build: web/site beside the program's folder, else the build tree's.
  static std::string DefaultWebDir();
};
