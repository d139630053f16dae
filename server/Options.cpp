/*
 * Turns the command line into the server's settings and works out the defaults that depend on the
 * build or on where the program sits. Parse fills in the versions and a random seed, then walks
 * the arguments in flag and value pairs, writing each accepted value straight into the options it
 * was given. Numeric values go through Number, and the first bad one stops the walk with a message
 * for the caller. The default paths come from BesideProgram, which prefers what lies next to the
 * running program to what the build tree holds.
 */
#include "server/Options.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <random>

#include "GlyphVersion.h"

std::string ServerOptions::DefaultVersions() {
  std::string v;
  for (const char* p = GLYPH_VERSION; *p; ++p)
    if (*p != '.') v += *p;
  return v + "," + v;
}

namespace {
// `name` in the program's own folder when it is there, else `built` (where the build tree put it).
std::string BesideProgram(const std::string& name, const char* built) {
  char exe[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length. A
  // result of zero or less skips to the built path.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, size_t(n));
    // Keeps the trailing slash, so a relative name can be appended as it is: /opt/bin/prog with
    // ../web/site gives /opt/bin/../web/site. Without any slash, npos + 1 wraps to 0 and the
    // folder is empty.
    dir = dir.substr(0, dir.rfind('/') + 1);
    std::string path = dir + name;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return built;
}
}  // namespace

std::string ServerOptions::DefaultDictionary() { return BesideProgram("glyph-words.txt", GLYPH_DEFAULT_WORDS); }
std::string ServerOptions::DefaultContentDir() { return BesideProgram("content", GLYPH_DEFAULT_CONTENT); }
std::string ServerOptions::DefaultWebDir() { return BesideProgram("../web/site", GLYPH_DEFAULT_WEB); }

std::string ServerOptions::Usage() {
  return "usage: glyph-server [--bind HOST] [--port N] [--dict FILE] [--bot-wait SECONDS] [--game-seconds N]\n"
         "                    [--extra-seconds N] [--answer-seconds N] [--late-grace N] [--seed N]\n"
         "                    [--versions A,I] [--threads N]\n"
         "                    [--max-frame-bytes N] [--msg-rate N] [--msg-burst N] [--handshake-timeout S]\n"
         "                    [--idle-timeout S] [--max-connections N] [--max-per-address N] [--send-queue N]\n"
         "                    [--accept-backoff-ms N] [--slow-reader-seconds S] [--send-queue-max N]\n"
         "                    [--overload-lag-ms N] [--overload-busy R] [--admit-busy R] [--max-header-bytes N] "
         "[--log-level "
         "info|debug]\n"
         "                    [--play-gap S] [--play-gap-letter S] [--plays-per-second N]\n"
         "                    [--rejoin-batch-seconds S] [--connection-reserve N] [--join-deadline S]\n"
         "                    [--tls-cert FILE --tls-key FILE] [--content-dir DIR] [--web-dir DIR]\n"
         "                    [--redis HOST:PORT|redis://HOST:PORT/DB] [--node-id ID]\n"
         "environment (with --redis): GLYPH_CLUSTER_KEY (16 bytes or more, the same on every node; required),\n"
         "                    GLYPH_REDIS_PASSWORD (when Redis asks for one)\n";
}

// Reads the whole of `s` as a number, leaving `out` untouched on failure. strtod also takes
// exponents, so "1e3" is 1000.
static bool Number(const std::string& s, double lo, double hi, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so a stale value would reject a good
  // number.
  errno = 0;
  double v = strtod(s.c_str(), &end);
  // A leftover character fails the value, so "10s" is refused rather than read as 10.
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// `args` starts at the first flag, without the program's name. False means `error` holds the text
// to show, which for --help is the usage. Values are stored as they are met, so a repeated flag
// keeps its last value and a failure leaves `o` partly changed.
bool ServerOptions::Parse(const std::vector<std::string>& args, MyServerOptions& o, std::string& error) {
  // Set before the loop so that --versions and --seed can replace them; whatever the caller had in
  // these two fields is lost.
  o.hub.versions = DefaultVersions();
  // Without --seed every run deals different boards.
  o.hub.seed = (uint64_t(std::random_device{}()) << 32) ^ uint64_t(time(nullptr));
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      error = Usage();
      return false;
    }
    // Every flag past this point takes a value, so an unknown flag in last place is reported as
    // missing its value.
    if (i + 1 >= args.size()) {
      error = "missing value for " + flag;
      return false;
    }
    // Takes the next argument whatever it looks like, so in "--dict --help" the second word is the
    // file name.
    const std::string& v = args[++i];
    double d = 0;
    auto num = [&](double lo, double hi) {
      if (Number(v, lo, hi, d)) return true;
      error = "bad value for " + flag + ": " + v;
      return false;
    };
    // A value such as 2.5 fails because cutting it to 2 changes it. The comma expression sets the
    // message and yields false; when num has already failed, its own message stays.
    auto whole = [&](double lo, double hi) {
      return num(lo, hi) && (d == double(long(d)) || (error = "bad value for " + flag, false));
    };
    MyServerLimits& l = o.limits;
    if (flag == "--bind")
      o.bind = v;
    else if (flag == "--port") {
      if (!whole(0, 65535)) return false;
      o.port = int(d);
    } else if (flag == "--dict")
      o.dict = v;
    else if (flag == "--bot-wait") {
      // The range reaches below zero, unlike the other durations here.
      if (!num(-1e9, 1e9)) return false;
      o.hub.botWait = d;
    } else if (flag == "--game-seconds") {
      if (!whole(0, 3600)) return false;
      o.hub.gameSeconds = int(d);
    } else if (flag == "--extra-seconds") {
      if (!num(0, 3600)) return false;
      o.hub.extraSeconds = d;
    } else if (flag == "--answer-seconds") {
      if (!num(0, 3600)) return false;
      o.hub.answerSeconds = d;
    } else if (flag == "--late-grace") {
      if (!num(0, 3600)) return false;
      o.hub.lateGrace = d;
    } else if (flag == "--seed") {
      // 9e15 lies just under 2^53, so a double holds every whole seed in the range exactly.
      if (!whole(0, 9e15)) return false;
      o.hub.seed = uint64_t(d);
    } else if (flag == "--versions") {
      size_t comma = v.find(',');
      auto digits = [](const std::string& t) {
        // Nine digits at most keeps each part within a 32-bit int.
        return !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
      };
      // Splits at the first comma, so "1,2,3" fails on its second part, "2,3".
      if (comma == std::string::npos || !digits(v.substr(0, comma)) || !digits(v.substr(comma + 1))) {
        error = "bad value for --versions (A,I): " + v;
        return false;
      }
      o.hub.versions = v;
    } else if (flag == "--tls-cert") {
      o.tlsCert = v;
    } else if (flag == "--tls-key") {
      o.tlsKey = v;
    } else if (flag == "--content-dir") {
      o.contentDir = v;
    } else if (flag == "--web-dir") {
      o.webDir = v;
    } else if (flag == "--redis") {
      o.cluster.redis = v;
    } else if (flag == "--node-id") {
      o.cluster.nodeId = v;
    } else if (flag == "--threads") {
      if (!whole(1, 256)) return false;
      o.threads = int(d);
    } else if (flag == "--max-frame-bytes") {
      if (!whole(64, 1 << 24)) return false;
      l.maxFrameBytes = size_t(d);
    } else if (flag == "--msg-rate") {
      if (!num(0.001, 1e6)) return false;
      l.messagesPerSecond = d;
    } else if (flag == "--msg-burst") {
      if (!num(1, 1e6)) return false;
      l.messageBurst = d;
    } else if (flag == "--handshake-timeout") {
      if (!num(0.01, 3600)) return false;
      l.handshakeSeconds = d;
    } else if (flag == "--idle-timeout") {
      if (!num(0.02, 86400)) return false;
      l.idleSeconds = d;
    } else if (flag == "--max-connections") {
      if (!whole(1, 1e7)) return false;
      l.maxConnections = size_t(d);
    } else if (flag == "--max-per-address") {
      if (!whole(1, 1e7)) return false;
      l.maxPerAddress = size_t(d);
    } else if (flag == "--send-queue") {
      if (!whole(1, 1e6)) return false;
      l.sendQueueDepth = size_t(d);
    } else if (flag == "--slow-reader-seconds") {
      if (!num(0.01, 3600)) return false;
      l.slowReaderSeconds = d;
    } else if (flag == "--send-queue-max") {
      if (!whole(1, 1e7)) return false;
      l.sendQueueMax = size_t(d);
    } else if (flag == "--overload-lag-ms") {
      if (!whole(1, 60000)) return false;
      l.overloadLagMs = int(d);
    } else if (flag == "--overload-busy") {
      if (!num(0.05, 1000)) return false;
      l.overloadBusy = d;
    } else if (flag == "--admit-busy") {
      if (!num(0, 1000)) return false;
      l.admitBusy = d;
    } else if (flag == "--max-header-bytes") {
      if (!whole(512, 1 << 20)) return false;
      l.maxHeaderBytes = size_t(d);
    } else if (flag == "--connection-reserve") {
      if (!whole(0, 1e7)) return false;
      l.connectionReserve = size_t(d);
    } else if (flag == "--join-deadline") {
      if (!num(0.01, 3600)) return false;
      l.joinDeadlineSeconds = d;
    } else if (flag == "--play-gap") {
      if (!num(0, 60)) return false;
      o.hub.pace.gapSeconds = d;
    } else if (flag == "--play-gap-letter") {
      if (!num(0, 60)) return false;
      o.hub.pace.gapPerLetterSeconds = d;
    } else if (flag == "--plays-per-second") {
      if (!num(0, 1e6)) return false;
      o.hub.pace.playsPerSecond = d;
    } else if (flag == "--rejoin-batch-seconds") {
      if (!num(0, 3600)) return false;
      o.hub.pace.rejoinBatchSeconds = d;
    } else if (flag == "--log-level") {
      if (v != "info" && v != "debug") {
        error = "bad value for --log-level (info or debug): " + v;
        return false;
      }
      o.logLevel = v;
    } else if (flag == "--accept-backoff-ms") {
      if (!whole(1, 60000)) return false;
      l.acceptBackoffMs = int(d);
    } else {
      error = "unknown flag " + flag + "\n" + Usage();
      return false;
    }
  }
  // Checked after the loop because the two flags may come in either order. An empty value counts
  // as not given, and leaving out both passes.
  if (o.tlsCert.empty() != o.tlsKey.empty()) {
    error = "--tls-cert and --tls-key go together";
    return false;
  }
  return true;
}
