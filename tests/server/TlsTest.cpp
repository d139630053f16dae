// The server over TLS: wss:// and https:// on one port with a certificate the test makes, checked by a
// client that verifies the chain and the host name as a device does.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "server/Net.h"
#include "server/Protocol.h"
#include "server/WsClient.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// A self-signed P-256 certificate for "localhost" and 127.0.0.1, valid for a day, with its key.
bool MakeCertificate(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) return false;
  // The version field counts from zero, so 2 means X.509 v3, the version that allows the extension
  // added below.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts a minute in the past, so the certificate is already valid when the first
  // handshake follows at once.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer equals subject: the certificate vouches for itself, and a client can load it as its own
  // root.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // Host checks go by these alternative names. The address needs an IP entry of its own, because a
  // DNS entry does not match a connection made to 127.0.0.1.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  // Signing comes last because the signature covers every field and extension set before it.
  // X509_sign returns the signature's length, hence the test for more than zero. X509_add_ext
  // stores a copy, so the extension is still freed here.
  bool ok = san && X509_add_ext(cert, san, -1) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
  X509_EXTENSION_free(san);
  // Each step runs only if the one before it succeeded, so a failed signature leaves no
  // certificate file and a failed certificate no key file.
  FILE* c = ok ? fopen(certPath.c_str(), "w") : nullptr;
  ok = c && PEM_write_X509(c, cert) == 1;
  if (c) fclose(c);
  FILE* k = ok ? fopen(keyPath.c_str(), "w") : nullptr;
  // No cipher is given, so the key is written unencrypted and can be loaded without a passphrase.
  ok = k && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (k) fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

// The certificates are made once for the suite, while each test starts its own server through
// Start. The folder is named after the process id, which keeps test processes running side by side
// apart.
class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = std::filesystem::temp_directory_path() / ("glyph-tls-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(MakeCertificate(Cert(), Key()));
    // A second pair whose key belongs to another certificate.
    ASSERT_TRUE(MakeCertificate((dir / "other.pem").string(), (dir / "other-key.pem").string()));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static std::string Cert() { return (dir / "cert.pem").string(); }
  static std::string Key() { return (dir / "key.pem").string(); }

  // Adds the TLS pair to the test's flags. The system picks the port, so it is known only once the
  // server runs and is kept for the clients.
  void Start(std::vector<std::string> flags) {
    flags.insert(flags.end(), {"--tls-cert", Cert(), "--tls-key", Key()});
    std::string error;
    server = StartTestServer(std::move(flags), &error);
    ASSERT_TRUE(server) << error;
    port = server->Port();
  }
  void TearDown() override {
    // A test that never calls Start has no server to shut down.
    if (server) server->Shutdown();
  }
  // A client context that trusts only the test's certificate and checks the name it connects to.
  ssl::context ClientContext() {
    ssl::context ctx(ssl::context::tls_client);
    ctx.load_verify_file(Cert());
    ctx.set_verify_mode(ssl::verify_peer);
    return ctx;
  }
  // TCP connect, then the TLS handshake checking `hostName`; false when the handshake fails.
  bool Handshake(beast::ssl_stream<beast::tcp_stream>& s, const std::string& hostName) {
    beast::get_lowest_layer(s).expires_after(std::chrono::seconds(5));
    beast::error_code ec;
    beast::get_lowest_layer(s).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), uint16_t(port)), ec);
    if (ec) return false;
    // The first call only announces the name to the server (SNI). The second makes certificate
    // verification compare it, so a wrong name fails inside the handshake, not after it.
    SSL_set_tlsext_host_name(s.native_handle(), hostName.c_str());
    SSL_set1_host(s.native_handle(), hostName.c_str());
    s.handshake(ssl::stream_base::client, ec);
    return !ec;
  }

  static inline std::filesystem::path dir;
  std::unique_ptr<GlyphServer> server;
  int port = 0;
  // Never run: the tests use the streams with blocking calls only, and the context is there
  // because the streams need one.
  net::io_context ioc;
};

TEST_F(TlsTest, WssCarriesAGameWithAVerifiedCertificate) {
  // A single client joins, so the bot wait is zero and the game start need not wait for a second
  // player.
  Start({"--bot-wait", "0"});
  ssl::context ctx = ClientContext();
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(ioc, ctx);
  ASSERT_TRUE(Handshake(ws.next_layer(), "localhost"));
  // Lifts the five-second deadline that Handshake left on the TCP layer, since the stream now goes
  // on to carry a whole game.
  beast::get_lowest_layer(ws).expires_never();
  beast::error_code ec;
  // The session is 32 hex digits, the length of the secret a device makes from 128 bits.
  ws.handshake("localhost", "/?session=" + std::string(32, 'd'), ec);
  ASSERT_FALSE(ec) << ec.message();
  beast::flat_buffer buf;
  auto next = [&] {
    // A read appends to the buffer, so without this each message would come back glued to the
    // earlier ones.
    buf.clear();
    ws.read(buf, ec);
    // An error comes back as text, so a failed read shows its reason in the comparison that
    // follows.
    return ec ? "error: " + ec.message() : beast::buffers_to_string(buf.data());
  };
  EXPECT_EQ(next(), "connected:12,11");
  ws.text(true);
  ws.write(net::buffer(Wire::JoinRoom("1", "anna", 3, "f8", 1250, 4)), ec);
  ASSERT_FALSE(ec);
  MyTestGame g;
  ASSERT_TRUE(ReadJoinedRoom(next(), g));
  EXPECT_EQ(next().rfind("o_join:", 0), 0u);
  EXPECT_EQ(next().rfind("o_start:", 0), 0u);
  // A blocking close sends the close frame and waits for the peer's, so no error here means that
  // the server closed its side properly.
  ws.close(websocket::close_code::normal, ec);
  EXPECT_FALSE(ec) << ec.message();
}

TEST_F(TlsTest, HealthzAnswersOverHttps) {
  Start({});
  ssl::context ctx = ClientContext();
  beast::ssl_stream<beast::tcp_stream> s(ioc, ctx);
  ASSERT_TRUE(Handshake(s, "127.0.0.1"));  // the address is in the certificate too
  // 11 stands for HTTP/1.1, which requires the Host header set next.
  http::request<http::empty_body> req(http::verb::get, "/healthz", 11);
  req.set(http::field::host, "127.0.0.1");
  http::write(s, req);
  beast::flat_buffer buf;
  http::response<http::string_body> res;
  beast::error_code ec;
  http::read(s, buf, res, ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(res.result(), http::status::ok);
  EXPECT_EQ(res.body(), "ok\n");
}

TEST_F(TlsTest, WrongHostNameAndPlainClientsAreRefused) {
  Start({});
  ssl::context ctx = ClientContext();
  {
    beast::ssl_stream<beast::tcp_stream> s(ioc, ctx);
    EXPECT_FALSE(Handshake(s, "example.test"));
  }
  // Plain ws:// and plain HTTP get no answer from a TLS port.
  MyWsClient plain;
  EXPECT_FALSE(plain.Connect("127.0.0.1", port, "/", 2000));
  EXPECT_EQ(MyWsClient::HttpGet("127.0.0.1", port, "/healthz", 2000).find("200"), std::string::npos);
  // The server is still healthy for a proper client.
  beast::ssl_stream<beast::tcp_stream> s(ioc, ctx);
  EXPECT_TRUE(Handshake(s, "localhost"));
  // A lower bound: the two plain clients make two failures, and the handshake broken off over the
  // wrong name may add another.
  EXPECT_GE(server->Hub().Metrics().handshakeFailures, 2);
}

TEST_F(TlsTest, BadPairsStopTheStart) {
  std::string missing = (dir / "missing.pem").string(), other = (dir / "other-key.pem").string();
  // In turn: no certificate file, no key file, a key belonging to another certificate, and the two
  // files swapped. Parsing accepts all four because both flags are present; the start is what must
  // fail.
  for (auto [cert, key] : std::vector<std::pair<std::string, std::string>>{
           {missing, Key()}, {Cert(), missing}, {Cert(), other}, {Key(), Cert()}}) {
    MyServerOptions o;
    std::string error;
    ASSERT_TRUE(ServerOptions::Parse({"--port", "0", "--tls-cert", cert, "--tls-key", key}, o, error)) << error;
    GlyphServer s;
    EXPECT_FALSE(s.Start(o, &BuiltDictionary())) << cert << " " << key;
  }
  // One flag without the other is refused earlier, at parsing, even though the file it names
  // exists.
  for (std::string half : {"--tls-cert", "--tls-key"}) {
    MyServerOptions o;
    std::string error;
    EXPECT_FALSE(ServerOptions::Parse({half, Cert()}, o, error)) << half;
  }
}

}  // namespace
