// glyph-load: simulated players against a glyph-server on loopback. It starts the server as a child
// process (or uses one given by --connect and --server-pid), then
//   --hold N   opens N connections, waits for every greeting, and reports the connections held and the
//              server's resident memory per connection;
//   --games G  pairs 2G players in G games and plays them whole, each player tracing a word of its list
//              every --play-ms (randomised), and reports the relay time (play sent to "o_play:" seen by
//              the opponent) at the 50th and 99th percentile, and the server's CPU time per relayed play;
//              --rate R sets --play-ms so that the players offer R plays per second in all (open loop: each
//              player keeps its own schedule whatever the server answers).
// The server's log goes to a file (--server-log, by default one in the temporary folder), as an operator
// runs it. Several processes can load one server (--connect), each in a room of its own (--room).
// Both together hold N idle connections beside the 2G players, and measure memory with all of them open.
// --connect takes a list of nodes (HOST:PORT,HOST:PORT,...) sharing one cluster: player i dials node i
// modulo their number, so the two players of a pair, joining one after the other, land on different nodes.
// The relay time is then reported apart for plays relayed across nodes and on one node, beside the pairing
// time (join sent to "o_start:") and the plays lost (sent and never seen by the opponent).
// --server-pid takes the nodes' process ids (and Redis's, to count its CPU too) in a list.
// --storm N adds N connections that never join, from --storm-addresses loopback addresses, dialled again
// (at most --storm-rate a second) whenever the server closes them; the players then join at their
// greeting, as a device does, and their time from dial to greeting is reported.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Protocol.h"
#include "server/WsClient.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

const std::string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct Player {
  int fd = -1;
  int index = 0;
  enum { Dialing, Upgrading, Open, Closed } state = Dialing;
  std::string in, out;
  bool greeted = false;
  // game
  std::string gameId;
  int ownId = 0;
  int total = 0;
  int opponent = -1;  // index of the other player in this process
  std::vector<std::pair<std::string, int>> words;
  size_t next = 0;
  double nextPlay = 0;
  double playUntil = 0;
  bool started = false;
  double dialedAt = 0;
  int node = 0;           // which of --connect's nodes it dials
  double joinSentAt = 0;  // for the pairing time
};

struct MyNodeAddress {
  std::string host = "127.0.0.1";
  int port = 0;
};

// A play on its way: when it was sent and by whom, to time it at the opponent.
struct MyPendingPlay {
  double at = 0;
  int from = 0;
};

struct Load {
  std::vector<MyNodeAddress> nodes{1};
  std::vector<pid_t> serverPids;  // the first is the one --hold measures
  int epfd = -1;
  std::vector<Player> players;
  std::mt19937_64 rng{1};
  // (game id + word) -> time the play was sent, for the relay time at the opponent.
  std::unordered_map<std::string, MyPendingPlay> pending;
  std::vector<double> relayMs, crossMs, sameMs, pairingMs;
  long playsSent = 0, relayed = 0, closedEarly = 0, joinsShed = 0;
  std::map<std::string, int> byGame;  // game id -> first player index seen
  double playMs = 1500;
  int gameSeconds = 20;
  // --storm: players from this index on never join; each is dialled again whenever the server closes it,
  // from one of --storm-addresses loopback addresses (127.0.0.2 on).
  size_t stormFrom = SIZE_MAX;
  int stormAddresses = 40;
  long stormDials = 0;
  double stormRate = 2000, stormCredit = 0, stormAt = -1;  // --storm-rate: dials per second at most
  std::vector<double> connectMs;                           // the other players' dial to greeting
  // --series 1: the relay times by the second they arrived in, for a p99 per second.
  bool isSeries = false;
  double startedAt = Now();
  std::vector<std::vector<double>> series;
  std::string joinRoom;  // under a storm a player joins at its greeting, as a device does

  // User plus system CPU seconds of the server so far.
  static double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    size_t pos = close + 2;
    while (pos < all.size()) {
      size_t end = all.find(' ', pos);
      if (end == std::string::npos) end = all.size();
      fields.push_back(all.substr(pos, end - pos));
      pos = end + 1;
    }
    // Fields 14 and 15 of the line (utime, stime) are 11 and 12 after the command's ")".
    if (fields.size() < 13) return -1;
    return double(std::atol(fields[11].c_str()) + std::atol(fields[12].c_str())) / double(sysconf(_SC_CLK_TCK));
  }

  std::vector<double> ServerCpuSeconds() const {
    std::vector<double> out;
    for (pid_t pid : serverPids) out.push_back(CpuSeconds(pid));
    return out;
  }

  long ServerRssKb() const {
    if (serverPids.empty()) return -1;
    std::ifstream f("/proc/" + std::to_string(serverPids[0]) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }

  bool Dial(Player& p) {
    p.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (p.fd < 0) return false;
    int one = 1;
    setsockopt(p.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (size_t(p.index) >= stormFrom) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(0x7f000002u + uint32_t(size_t(p.index) % size_t(stormAddresses)));
      bind(p.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
      stormDials++;
    }
    p.in.clear();
    p.greeted = false;
    p.dialedAt = Now();
    const MyNodeAddress& node = nodes[size_t(p.node)];
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(node.port));
    inet_pton(AF_INET, node.host.c_str(), &a.sin_addr);
    if (connect(p.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
      close(p.fd);
      p.fd = -1;
      return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLET;
    ev.data.u32 = uint32_t(p.index);
    epoll_ctl(epfd, EPOLL_CTL_ADD, p.fd, &ev);
    p.state = Player::Dialing;
    char session[65];
    for (int i = 0; i < 64; ++i) session[i] = "0123456789abcdef"[rng() % 16];
    session[64] = 0;
    p.out = WsCodec::UpgradeRequest(node.host, node.port, std::string("/?session=") + session);
    return true;
  }

  void Flush(Player& p) {
    while (!p.out.empty() && p.fd >= 0) {
      ssize_t n = send(p.fd, p.out.data(), p.out.size(), MSG_NOSIGNAL);
      if (n > 0) {
        p.out.erase(0, size_t(n));
      } else {
        if (n < 0 && (errno == EAGAIN || errno == EINPROGRESS || errno == ENOTCONN)) return;
        Drop(p);
        return;
      }
    }
  }

  void Drop(Player& p) {
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    if (p.state != Player::Closed && size_t(p.index) < stormFrom) closedEarly++;
    p.state = Player::Closed;
  }

  std::string JoinText(int i) const {
    return Wire::JoinRoom(roomId, "load" + std::to_string(i), 1 + i % 100, "m6", 1000, 0);
  }
  std::string roomId = "1";

  void SendText(Player& p, const std::string& text) {
    p.out += WsCodec::ClientFrame(1, text, uint32_t(rng()));
    Flush(p);
  }

  void Join(Player& p) {
    p.joinSentAt = Now();
    SendText(p, JoinText(p.index));
  }

  // Every player gets its index and its node, round the list.
  void Number() {
    for (size_t i = 0; i < players.size(); ++i) {
      players[i].index = int(i);
      players[i].node = int(i % nodes.size());
    }
  }

  void OnMessage(Player& p, const std::string& m) {
    if (m.rfind("connected:", 0) == 0) {
      p.greeted = true;
      if (size_t(p.index) < stormFrom) connectMs.push_back((Now() - p.dialedAt) * 1000);
      if (size_t(p.index) < stormFrom && !joinRoom.empty()) Join(p);
      return;
    }
    if (m.rfind("joined_room:", 0) == 0) {
      auto parts = Wire::Split(std::string_view(m).substr(12), '^');
      if (parts.size() != 6) return;
      p.gameId = std::string(parts[0]);
      std::string letters(parts[1]);
      p.ownId = std::atoi(std::string(parts[5]).c_str());
      p.words.clear();
      for (auto rec : Wire::Split(parts[3], '~')) {
        auto f = Wire::Split(rec, '`');
        if (f.size() != 2) continue;
        std::string word;
        for (char c : f[0]) word += letters[Alphabet.find(c)];
        p.words.emplace_back(word, std::atoi(std::string(f[1]).c_str()));
      }
      std::shuffle(p.words.begin(), p.words.end(), rng);
      auto it = byGame.find(p.gameId);
      if (it == byGame.end()) {
        byGame[p.gameId] = p.index;
      } else {
        p.opponent = it->second;
        players[it->second].opponent = p.index;
      }
      return;
    }
    if (m.rfind("o_start:", 0) == 0) {
      p.started = true;
      if (p.joinSentAt > 0) pairingMs.push_back((Now() - p.joinSentAt) * 1000);
      p.nextPlay = Now() + 2 + std::uniform_real_distribution<double>(0, playMs / 1000)(rng);
      p.playUntil = Now() + 2 + gameSeconds;
      return;
    }
    if (m.rfind("o_play:", 0) == 0) {
      auto f = Wire::Split(std::string_view(m).substr(7), '`');
      if (f.size() != 5) return;
      auto it = pending.find(std::string(f[0]) + "/" + std::string(f[2]) + "/" + std::string(f[1]));
      if (it != pending.end()) {
        double ms = (Now() - it->second.at) * 1000;
        relayMs.push_back(ms);
        (players[size_t(it->second.from)].node == p.node ? sameMs : crossMs).push_back(ms);
        if (isSeries) {
          size_t second = size_t(Now() - startedAt);
          if (series.size() <= second) series.resize(second + 1);
          series[second].push_back(relayMs.back());
        }
        relayed++;
        pending.erase(it);
      }
    }
  }

  void OnReadable(Player& p) {
    char buf[65536];
    while (p.fd >= 0) {
      ssize_t n = recv(p.fd, buf, sizeof buf, 0);
      if (n > 0) {
        p.in.append(buf, size_t(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        Drop(p);
        return;
      }
      break;
    }
    if (p.state == Player::Dialing || p.state == Player::Upgrading) {
      long head = WsCodec::UpgradeResponse(p.in);
      if (head < 0) return Drop(p);
      if (head == 0) return;
      p.in.erase(0, size_t(head));
      p.state = Player::Open;
    }
    MyWsFrame f;
    int r;
    while ((r = WsCodec::TakeFrame(p.in, f)) == 1) {
      if (f.opcode == 9) {
        p.out += WsCodec::ClientFrame(10, f.payload, uint32_t(rng()));
        Flush(p);
      } else if (f.opcode == 8) {
        // 1013 "try again later": the server shed this join under overload; counted apart from losses.
        if (f.payload.size() >= 2 && ((uint8_t(f.payload[0]) << 8) | uint8_t(f.payload[1])) == 1013 &&
            size_t(p.index) < stormFrom) {
          joinsShed++;
          closedEarly--;
        }
        return Drop(p);
      } else if (f.opcode == 1) {
        OnMessage(p, f.payload);
      }
    }
    if (r < 0) Drop(p);
  }

  void Poll(int timeoutMs) {
    epoll_event evs[1024];
    int n = epoll_wait(epfd, evs, 1024, timeoutMs);
    for (int i = 0; i < n; ++i) {
      Player& p = players[evs[i].data.u32];
      if (evs[i].events & (EPOLLERR | EPOLLHUP)) {
        OnReadable(p);
        Drop(p);
        continue;
      }
      if (evs[i].events & EPOLLOUT) {
        if (p.state == Player::Dialing) p.state = Player::Upgrading;
        Flush(p);
      }
      if (evs[i].events & EPOLLIN) OnReadable(p);
    }
  }

  // The storm's connections the server closed are dialled again, a batch at a time.
  void KeepStorm() {
    double now = Now();
    stormCredit = std::min(200.0, stormCredit + (stormAt < 0 ? 200.0 : (now - stormAt) * stormRate));
    stormAt = now;
    for (size_t i = stormFrom; i < players.size() && stormCredit >= 1; ++i)
      if (players[i].fd < 0) {
        Dial(players[i]);
        stormCredit -= 1;
      }
  }

  // Opens connections in batches so the listen backlog never overflows; returns how many were greeted.
  size_t OpenAll(size_t count) {
    players.resize(std::max(players.size(), count));
    Number();
    size_t started = 0;
    const size_t batch = 500;
    double deadline = Now() + 60 + double(count) / 200;
    while (Now() < deadline) {
      size_t greeted = 0, open = 0;
      for (size_t i = 0; i < count; ++i) {
        greeted += players[i].greeted;
        open += players[i].fd >= 0 && !players[i].greeted;
      }
      if (greeted + closedEarly >= count) break;
      while (started < count && open < batch) {
        if (!Dial(players[started])) closedEarly++;
        ++started;
        ++open;
      }
      Poll(5);
      KeepStorm();
    }
    size_t greeted = 0;
    for (size_t i = 0; i < count; ++i) greeted += players[i].greeted && players[i].fd >= 0;
    return greeted;
  }

  void Plays(double now) {
    for (auto& p : players) {
      if (!p.started || p.fd < 0 || now < p.nextPlay) continue;
      if (now > p.playUntil || p.next >= p.words.size()) {
        p.nextPlay = 1e18;
        continue;
      }
      auto& [word, score] = p.words[p.next++];
      p.total += score;
      pending[p.gameId + "/" + word + "/" + std::to_string(p.ownId)] = {now, p.index};
      SendText(p, Wire::Play(p.gameId, p.ownId, word, score, p.total));
      playsSent++;
      p.nextPlay = now + std::uniform_real_distribution<double>(0.5, 1.5)(rng) * playMs / 1000;
    }
  }
};

// CPUs as "3" or "2-5" or "1,4-6"; an empty set when the text holds none.
cpu_set_t CpuList(const std::string& text) {
  cpu_set_t set;
  CPU_ZERO(&set);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(pos, end - pos);
    size_t dash = part.find('-');
    int lo = std::atoi(part.c_str()), hi = dash == std::string::npos ? lo : std::atoi(part.c_str() + dash + 1);
    for (int c = lo; c <= hi && c < CPU_SETSIZE; ++c) CPU_SET(c, &set);
    pos = end + 1;
  }
  return set;
}

pid_t StartServer(const std::string& exe, const std::vector<std::string>& flags, int& port, const std::string& logPath,
                  const std::string& cpus) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // The server on cores of its own, apart from the load (which taskset may pin elsewhere).
    if (!cpus.empty()) {
      cpu_set_t set = CpuList(cpus);
      sched_setaffinity(0, sizeof set, &set);
    }
    dup2(out[1], 1);
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) dup2(log, 2);
    close(out[0]);
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    for (auto& f : flags) argv.push_back(const_cast<char*>(f.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (line.rfind("listening ", 0) != 0) return -1;
  port = std::atoi(line.substr(line.rfind(':') + 1).c_str());
  return pid;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  size_t hold = 0, games = 0, storm = 0;
  int threads = 4;
  double rate = 0, joinRate = 2000;
  std::string serverCpus;
  std::string exe, connect, serverPids,
      log = (getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp")) + "/glyph-load-server-" +
            std::to_string(getpid()) + ".log";
  Load load;
  // Each process its own sessions: several processes loading one cluster are different installs, and
  // a session seen twice is one install's second connection, which replaces its first in the queue.
  load.rng.seed(std::random_device{}() ^ (uint64_t(getpid()) << 32));
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string f = argv[i], v = argv[i + 1];
    if (f == "--hold")
      hold = size_t(std::atol(v.c_str()));
    else if (f == "--games")
      games = size_t(std::atol(v.c_str()));
    else if (f == "--game-seconds")
      load.gameSeconds = std::atoi(v.c_str());
    else if (f == "--play-ms")
      load.playMs = std::atof(v.c_str());
    else if (f == "--rate")
      rate = std::atof(v.c_str());
    else if (f == "--server-cpus")
      serverCpus = v;
    else if (f == "--join-rate")
      joinRate = std::max(1.0, std::atof(v.c_str()));
    else if (f == "--storm")
      storm = size_t(std::atol(v.c_str()));
    else if (f == "--series")
      load.isSeries = v == "1";
    else if (f == "--storm-rate")
      load.stormRate = std::max(1.0, std::atof(v.c_str()));
    else if (f == "--storm-addresses")
      load.stormAddresses = std::max(1, std::min(250, std::atoi(v.c_str())));
    else if (f == "--room")
      load.roomId = v;
    else if (f == "--threads")
      threads = std::atoi(v.c_str());
    else if (f == "--server")
      exe = v;
    else if (f == "--server-log")
      log = v;
    else if (f == "--connect")
      connect = v;
    else if (f == "--server-pid")
      serverPids = v;
    else {
      fprintf(stderr,
              "usage: glyph-load (--hold N | --games G) [--game-seconds S] [--play-ms M | --rate R]\n"
              "                  [--join-rate J] [--room ID] [--threads T] [--server-cpus LIST] [--server PATH]\n"
              "                  [--server-log FILE] [--connect HOST:PORT[,HOST:PORT...] --server-pid PID[,PID...]]\n"
              "                  [--storm N [--storm-addresses K] [--storm-rate R]] [--series 1]\n");
      return 2;
    }
  }
  if (!hold && !games) {
    fprintf(stderr, "glyph-load: give --hold N or --games G\n");
    return 2;
  }
  // Both sides need a descriptor per connection: raise the soft limit to the hard one (the child inherits it).
  rlimit rl;
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);
  size_t count = hold + games * 2;
  if (rate > 0 && games) load.playMs = 1000.0 * double(games * 2) / rate;
  if (count + storm + 64 > rl.rlim_cur) {
    fprintf(stderr, "glyph-load: %zu connections need more than the open-file limit %llu\n", count,
            (unsigned long long)rl.rlim_cur);
    return 1;
  }
  if (connect.empty()) {
    if (exe.empty()) {
      char self[4096];
      ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
      exe = std::string(self, n > 0 ? size_t(n) : 0);
      exe = exe.substr(0, exe.rfind('/') + 1) + "glyph-server";
    }
    // A storm is more than the server holds: the cap counts the players only.
    std::string limit = std::to_string(count + 100);
    std::vector<std::string> flags = {"--port", "0", "--bot-wait", "-1", "--threads", std::to_string(threads),
                                      "--max-connections", limit, "--max-per-address", limit, "--game-seconds",
                                      std::to_string(load.gameSeconds), "--msg-rate", "100",
                                      // Its players play faster than people to load the server with few connections:
                                      // the pace checks would refuse them.
                                      "--play-gap", "0", "--play-gap-letter", "0", "--plays-per-second", "0"};
    // The held connections never join: they are what --hold measures.
    if (hold) flags.insert(flags.end(), {"--join-deadline", "3600"});
    load.serverPids = {StartServer(exe, flags, load.nodes[0].port, log, serverCpus)};
    printf("server log: %s\n", log.c_str());
    if (load.serverPids[0] <= 0) {
      fprintf(stderr, "glyph-load: cannot start %s\n", exe.c_str());
      return 1;
    }
  } else {
    load.nodes.clear();
    for (auto address : Wire::Split(connect, ',')) {
      size_t colon = address.rfind(':');
      MyNodeAddress node;
      node.host = std::string(address.substr(0, colon == std::string_view::npos ? 0 : colon));
      node.port = colon == std::string_view::npos ? 0 : std::atoi(std::string(address.substr(colon + 1)).c_str());
      if (node.host.empty() || node.port <= 0 || node.port > 65535) {
        fprintf(stderr, "glyph-load: --connect wants HOST:PORT[,HOST:PORT...], not %s\n", connect.c_str());
        return 2;
      }
      load.nodes.push_back(node);
    }
    for (auto pid : Wire::Split(serverPids, ','))
      if (!pid.empty()) load.serverPids.push_back(pid_t(std::atoi(std::string(pid).c_str())));
  }
  load.epfd = epoll_create1(EPOLL_CLOEXEC);
  usleep(200000);
  long rssBefore = load.ServerRssKb();
  if (storm) {
    // The storm first, so it holds the server when the players come; kept up until the end.
    load.stormFrom = count;
    load.joinRoom = load.roomId;
    load.players.resize(count + storm);
    load.Number();
    double until = Now() + 3;
    while (Now() < until) {
      load.KeepStorm();
      load.Poll(5);
    }
    size_t open = 0;
    for (size_t i = count; i < load.players.size(); ++i) open += load.players[i].greeted && load.players[i].fd >= 0;
    printf("storm: %zu of %zu connections open from %d addresses\n", open, storm, load.stormAddresses);
  }
  double t0 = Now();
  size_t greeted = load.OpenAll(count);
  printf("connections: %zu of %zu greeted in %.1f s\n", greeted, count, Now() - t0);
  int rc = greeted == count ? 0 : 1;
  if (hold) {
    // Let every connection settle into its idle state before measuring.
    double until = Now() + 2;
    while (Now() < until) load.Poll(50);
    long rssAfter = load.ServerRssKb();
    size_t held = 0;
    for (auto& p : load.players) held += p.fd >= 0;
    printf("hold: %zu connections held; server RSS %.1f MB -> %.1f MB: %.2f KB per connection\n", held,
           rssBefore / 1024.0, rssAfter / 1024.0, held ? double(rssAfter - rssBefore) / double(held) : 0.0);
  }
  if (games) {
    // Joins come at --join-rate per second, as players arrive, not all in one burst: a hundred at a time on
    // one node, one at a time over several (a node sends its joins to Redis in one pipeline, so a burst
    // would pair its own players with each other before another node's join came between them).
    const size_t batch = load.nodes.size() > 1 ? 1 : 100;
    for (size_t i = 0; i < games * 2; ++i) {
      Player& p = load.players[i];
      if (!storm) load.Join(p);
      // The games already made play on while the others join.
      if (i % batch == batch - 1) {
        double until = Now() + double(batch) / joinRate;
        while (Now() < until) {
          load.Poll(1);
          load.Plays(Now());
        }
      }
    }
    double end = Now() + 2 + load.gameSeconds + 5;
    // The server's CPU is counted over the play only: from every game under way to the end of the game
    // time, so board making and connection setup do not weigh on the cost per play.
    std::vector<double> cpu0, cpu1;
    double playFrom = 0, playTo = 0;
    long relayed0 = 0, relayed1 = 0;
    size_t maxGames = 0;
    while (Now() < end) {
      load.Poll(2);
      load.Plays(Now());
      if (storm) load.KeepStorm();
      size_t started = 0;
      for (auto& p : load.players) started += p.started;
      maxGames = std::max(maxGames, started / 2);
      if (cpu0.empty() && started == games * 2) {
        cpu0 = load.ServerCpuSeconds();
        relayed0 = load.relayed;
        playFrom = Now();
        playTo = playFrom + 2 + load.gameSeconds - 1;
      }
      if (!cpu0.empty() && cpu1.empty() && Now() >= playTo) {
        cpu1 = load.ServerCpuSeconds();
        relayed1 = load.relayed;
      }
    }
    printf("games: %zu of %zu under way at once; plays sent %ld, relayed %ld, connections lost %ld, joins shed %ld\n",
           maxGames, games, load.playsSent, load.relayed, load.closedEarly, load.joinsShed);
    if (!cpu1.empty()) {
      double cpu = 0, window = playTo - playFrom;
      for (size_t i = 0; i < cpu1.size(); ++i) cpu += cpu1[i] - cpu0[i];
      long n = relayed1 - relayed0;
      printf("offered %.0f plays/s; relayed %.0f plays/s; server CPU %.2f s in %.1f s: %.1f us per relayed play\n",
             double(games * 2) * 1000.0 / load.playMs, double(n) / window, cpu, window,
             n ? cpu * 1e6 / double(n) : 0.0);
      // Apart by process when there are several (the nodes, Redis): the cost on each of this load's plays.
      for (size_t i = 0; cpu1.size() > 1 && i < cpu1.size(); ++i)
        printf("process %d: CPU %.2f s: %.1f us per relayed play\n", int(load.serverPids[i]), cpu1[i] - cpu0[i],
               n ? (cpu1[i] - cpu0[i]) * 1e6 / double(n) : 0.0);
    }
    if (storm)
      printf(
          "under the storm (%ld dials): players connected (dial to greeting) p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
          load.stormDials, Percentile(load.connectMs, 0.5), Percentile(load.connectMs, 0.99),
          Percentile(load.connectMs, 1.0));
    for (size_t i = 0; i < load.series.size(); ++i)
      if (!load.series[i].empty())
        printf("second %zu: %zu plays relayed, p50 %.2f ms, p99 %.2f ms\n", i, load.series[i].size(),
               Percentile(load.series[i], 0.5), Percentile(load.series[i], 0.99));
    printf("relay: p50 %.3f ms, p99 %.3f ms, max %.3f ms over %zu plays\n", Percentile(load.relayMs, 0.5),
           Percentile(load.relayMs, 0.99), Percentile(load.relayMs, 1.0), load.relayMs.size());
    if (load.nodes.size() > 1) {
      printf("cross-node relay: p50 %.3f ms, p99 %.3f ms, max %.3f ms over %zu plays\n", Percentile(load.crossMs, 0.5),
             Percentile(load.crossMs, 0.99), Percentile(load.crossMs, 1.0), load.crossMs.size());
      printf("same-node relay: p50 %.3f ms, p99 %.3f ms, max %.3f ms over %zu plays\n", Percentile(load.sameMs, 0.5),
             Percentile(load.sameMs, 0.99), Percentile(load.sameMs, 1.0), load.sameMs.size());
    }
    printf("pairing (join sent to o_start): p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu players\n",
           Percentile(load.pairingMs, 0.5), Percentile(load.pairingMs, 0.99), Percentile(load.pairingMs, 1.0),
           load.pairingMs.size());
    // A play sent and never seen by its opponent, while both stayed connected, is lost.
    long lost = 0;
    for (auto& [key, play] : load.pending) {
      const Player& from = load.players[size_t(play.from)];
      lost += from.fd >= 0 && from.opponent >= 0 && load.players[size_t(from.opponent)].fd >= 0;
    }
    // A game may start with one seat empty (its partner left, or was shed, after the two were paired): the
    // plays of its player have nobody to reach.
    size_t alone = 0;
    for (auto& p : load.players) alone += p.started && p.opponent < 0;
    printf("plays lost: %ld of %ld sent (%zu unanswered in all; %zu players in games without their opponent)\n", lost,
           load.playsSent, load.pending.size(), alone);
    if (load.relayed < load.playsSent * 99 / 100) rc = 1;
    if (hold) {
      size_t held = 0;
      for (auto& p : load.players) held += p.fd >= 0;
      printf("after the games: %zu connections still held; server RSS %.1f MB\n", held, load.ServerRssKb() / 1024.0);
    }
  }
  for (auto& p : load.players)
    if (p.fd >= 0) close(p.fd);
  if (connect.empty()) {
    kill(load.serverPids[0], SIGTERM);
    int status = 0;
    waitpid(load.serverPids[0], &status, 0);
    printf("server exit: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return rc;
}
