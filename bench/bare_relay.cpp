// glyph-bare-relay: the floor under glyph-server's cost per play. A WebSocket relay on Beast with the
// server's own transport settings (threads on one io_context, a strand and a send queue per connection)
// and the game's frames, but no game: it pairs connections as they join, sends every pair the same
// prepared board, and answers each play with "o_play:" to the partner and "scores:" to both, checking
// nothing. glyph-load drives it like the server (--server PATH); it prints the same "listening" line and
// ignores the server flags it has no use for, except --port, --bind and --threads.
#include <signal.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Board.h"
#include "server/Dictionary.h"
#include "server/Options.h"
#include "server/Protocol.h"
#include "server/Rules.h"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

using Text = std::shared_ptr<const std::string>;
Text Make(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

class Conn;
std::mutex PairMutex;
std::shared_ptr<Conn> Waiting;  // a joined connection without a partner yet
int NextGame = 1;
std::string Board, Words;  // the prepared "joined_room:" parts

class Conn : public std::enable_shared_from_this<Conn> {
 public:
  explicit Conn(tcp::socket&& s) : ws(std::move(s)) {}
  void Start() {
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(2048);
    ws.write_buffer_bytes(512);
    ws.auto_fragment(false);
    ws.async_accept([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->ws.text(true);
      self->Send(Make("connected:100,100"));
      self->Read();
    });
  }
  void Send(Text t) {
    net::post(ws.get_executor(), [self = shared_from_this(), t = std::move(t)]() mutable {
      self->queue.push_back(std::move(t));
      if (self->queue.size() == 1) self->Write();
    });
  }

 private:
  void Read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Gone();
      auto d = self->buffer.data();
      self->OnMessage(std::string_view(static_cast<const char*>(d.data()), d.size()));
      self->buffer.consume(self->buffer.size());
      self->Read();
    });
  }
  void Write() {
    ws.async_write(net::buffer(*queue.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->queue.pop_front();
      if (!self->queue.empty()) self->Write();
    });
  }
  void Gone() {
    std::lock_guard<std::mutex> lock(PairMutex);
    if (Waiting.get() == this) Waiting.reset();
    partner.reset();
  }
  void OnMessage(std::string_view m) {
    auto f = Wire::Split(m, Wire::Field);
    if (f.size() >= 2 && f[1] == "join_room") {
      std::shared_ptr<Conn> other;
      {
        std::lock_guard<std::mutex> lock(PairMutex);
        if (!Waiting || Waiting.get() == this) {
          Waiting = shared_from_this();
          return;
        }
        other = std::move(Waiting);
        Waiting.reset();
        game = other->game = "1_" + std::to_string(NextGame++);
        partner = other;
        other->partner = shared_from_this();
        own = 2;
        other->own = 1;
      }
      for (auto& [c, id] : {std::pair{other.get(), 1}, std::pair{this, 2}}) {
        std::string rec = std::to_string(3 - id) + "`rival`5`m6";
        c->Send(Make("joined_room:" + game + "^" + Board + "^" + Words + "^1`a`5`m6~2`b`5`m6^" + std::to_string(id)));
        c->Send(Make("o_join:" + game + "`" + rec));
        c->Send(Make("o_start:" + game + "`" + rec));
      }
    } else if (f.size() == 6 && f[1] == "play") {
      std::shared_ptr<Conn> p;
      {
        std::lock_guard<std::mutex> lock(PairMutex);
        p = partner.lock();
      }
      // A play whose score is no number is not relayed (the server drops it as malformed too).
      int64_t score = 0;
      if (!Wire::ParseCount(f[4], 1 << 30, score)) return;
      total += int(score);
      Text scores = Make(Wire::Scores({{own, total}, {3 - own, 0}}));
      if (p) {
        p->Send(Make(Wire::OPlay(game, own, std::string(f[3]), int(score), total)));
        p->Send(scores);
      }
      Send(scores);
    }
  }

  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::deque<Text> queue;
  std::weak_ptr<Conn> partner;
  std::string game;
  int own = 0, total = 0;
};

void Accept(tcp::acceptor& a, net::io_context& ioc) {
  a.async_accept(net::make_strand(ioc), [&a, &ioc](beast::error_code ec, tcp::socket s) {
    if (!ec) std::make_shared<Conn>(std::move(s))->Start();
    Accept(a, ioc);
  });
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::string bind = "127.0.0.1";
  int port = 0, threads = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string f = argv[i], v = argv[i + 1];
    if (f == "--port") port = std::atoi(v.c_str());
    if (f == "--bind") bind = v;
    if (f == "--threads") threads = std::max(1, std::atoi(v.c_str()));
  }
  // One real board of the first room, so the load's players have real words to send.
  MyDictionary dict;
  if (!dict.Load(ServerOptions::DefaultDictionary())) return 1;
  MySolver solver(dict, ServerRules::Scoring());
  std::mt19937_64 rng(1);
  std::vector<MySolvedWord> words;
  MyBoard b = BoardMaker::Make(ServerRules::Rooms()[0].spec, rng, solver, words);
  std::string joined = Wire::JoinedRoom("x", b, words, {{1, "a", 5, "m6"}, {2, "b", 5, "m6"}}, 1);
  auto parts = Wire::Split(std::string_view(joined).substr(12), Wire::Part);
  Board = std::string(parts[1]) + "^" + std::string(parts[2]);
  Words = std::string(parts[3]);

  net::io_context ioc(threads);
  tcp::acceptor acceptor(net::make_strand(ioc), tcp::endpoint(net::ip::make_address(bind), uint16_t(port)));
  printf("listening %s:%d\n", bind.c_str(), acceptor.local_endpoint().port());
  fflush(stdout);
  Accept(acceptor, ioc);
  net::signal_set signals(ioc, SIGINT, SIGTERM);
  signals.async_wait([&](beast::error_code, int) { ioc.stop(); });
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back([&] { ioc.run(); });
  ioc.run();
  for (auto& t : pool) t.join();
  return 0;
}
