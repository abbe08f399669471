// binquake-roomd's WebSocket door against a real process: a browser's connection (a Beast
// WebSocket client speaking the protocol by hand) and a desktop game's (the real RoomClient
// over ENet) meet in one room, and what a browser must not send is refused as on ENet,
// with the server serving others after each.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "roomservice/protocol/ReturnCode.h"
#include "support/RawClient.h"
#include "support/TestClient.h"
#include "support/TestServer.h"
#include "support/WebSocketClient.h"

namespace roomservice::testing {
namespace {

using protocol::AuthRole;
using protocol::DisconnectReason;
using protocol::ReturnCode;

constexpr int CloseCode(DisconnectReason reason) { return 4000 + static_cast<int>(reason); }
constexpr int CLOSE_UNSUPPORTED_DATA = 1003;

std::unique_ptr<TestServer> StartDoor(std::vector<std::string> arguments = {}) {
  TestServerOptions options;
  options.webSocketDoor = true;
  options.extraArguments = std::move(arguments);
  auto server = std::make_unique<TestServer>(options);
  if (!server->Start()) return nullptr;
  return server;
}

// The server still takes a browser: a name-server authentication over a new connection.
bool ServesABrowser(const TestServer& server) {
  WebSocketClient client;
  return client.Connect(server.WebSocketPort(), server.Port()) && client.Authenticate(AuthRole::NameServer);
}

std::optional<protocol::ErrorReply> ErrorAfter(WebSocketClient& client, const std::vector<std::uint8_t>& bytes) {
  if (!client.SendBytes(bytes)) return std::nullopt;
  return client.ReceiveType<protocol::ErrorReply>();
}

protocol::RaiseEvent EventOfBytes(std::size_t payloadBytes) {
  return protocol::RaiseEvent{1, protocol::Receivers::Others, Value(std::string(payloadBytes, 'x'))};
}

// A browser player walks the whole flow as the client library does: the name server at the
// entry port, the master server and then the game server at the ports handed out, each a
// WebSocket connection at /PORT.
TEST(WebSocketDoor, BrowserAndDesktopPlayersMeetInOneRoomAndRelayEventsBothWaysInOrder) {
  auto server = StartDoor();
  ASSERT_TRUE(server);
  const std::uint16_t door = server->WebSocketPort();

  WebSocketClient name;
  ASSERT_TRUE(name.Connect(door, server->Port()));
  ASSERT_TRUE(name.Authenticate(AuthRole::NameServer));
  const std::uint16_t masterPort = name.authenticated.masterPort ? name.authenticated.masterPort : server->Port();
  WebSocketClient master;
  ASSERT_TRUE(master.Connect(door, masterPort));
  ASSERT_TRUE(master.Authenticate(AuthRole::MasterServer, "eu", name.authenticated.ticket));
  protocol::CreateRoom create;
  create.requestId = 2;
  create.roomName = "WSMEET";
  create.options.maxPlayers = 2;
  ASSERT_TRUE(master.Send(create));
  const std::optional<protocol::RoomAddress> address = master.ReceiveType<protocol::RoomAddress>();
  ASSERT_TRUE(address);
  WebSocketClient browser;
  ASSERT_TRUE(browser.Connect(door, address->gamePort ? address->gamePort : masterPort));
  protocol::JoinGame join;
  join.requestId = 3;
  join.mode = protocol::JoinMode::Create;
  join.appId = "binquake-test";
  join.appVersion = "1";
  join.region = "eu";
  join.ticket = master.authenticated.ticket.empty() ? name.authenticated.ticket : master.authenticated.ticket;
  join.roomName = address->roomName;
  join.options = create.options;
  join.nickname = "browser";
  ASSERT_TRUE(browser.Send(join));
  const std::optional<protocol::GameJoined> joined = browser.ReceiveType<protocol::GameJoined>();
  ASSERT_TRUE(joined);
  EXPECT_TRUE(joined->created);

  TestClient desktop("desktop");
  ASSERT_TRUE(ConnectToMaster(desktop, server->Address()));
  ASSERT_TRUE(desktop.client.JoinRoom("WSMEET"));
  ASSERT_TRUE(ServiceUntil({&desktop}, [&] {
    browser.Pump(0);
    return desktop.client.InRoom();
  }));
  EXPECT_EQ(desktop.client.CurrentRoom()->PlayerCount(), 2);
  const std::optional<protocol::PlayerJoined> entered = browser.ReceiveType<protocol::PlayerJoined>();
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->player.nickname, "desktop");
  const int desktopActor = entered->player.actorNumber;

  // Desktop to browser, reliable and unreliable: both come over the socket, in order.
  ASSERT_TRUE(desktop.client.RaiseEvent(5, Value("reliable")));
  ASSERT_TRUE(desktop.client.RaiseEvent(6, Value("unreliable"), EventReceivers::Others, Delivery::Unreliable));
  std::vector<protocol::EventRelay> relayed;
  ASSERT_TRUE(ServiceUntil({&desktop}, [&] {
    while (std::optional<protocol::EventRelay> relay = browser.ReceiveType<protocol::EventRelay>(0))
      relayed.push_back(*relay);
    return relayed.size() >= 2;
  }));
  EXPECT_EQ(relayed[0].code, 5);
  EXPECT_EQ(relayed[0].payload.AsString(), "reliable");
  EXPECT_EQ(relayed[0].senderActorNumber, desktopActor);
  EXPECT_EQ(relayed[1].code, 6);
  EXPECT_EQ(relayed[1].payload.AsString(), "unreliable");

  // Browser to desktop: a run of events arrives whole and in order.
  constexpr int RUN = 40;
  for (int number = 0; number < RUN; ++number)
    ASSERT_TRUE(browser.Send(protocol::RaiseEvent{7, protocol::Receivers::Others, Value(number)}));
  ASSERT_TRUE(ServiceUntil({&desktop}, [&] {
    browser.Pump(0);
    return desktop.listener.events.size() >= RUN;
  }));
  for (int number = 0; number < RUN; ++number) {
    EXPECT_EQ(desktop.listener.events[number].code, 7);
    EXPECT_EQ(desktop.listener.events[number].content.AsInt(-1), number);
    EXPECT_EQ(desktop.listener.events[number].senderActorNumber, joined->actorNumber);
  }

  // The server's shutdown reaches the browser as 4000 + the ENet reason.
  server->Signal(SIGTERM);
  ASSERT_TRUE(browser.WaitForClose());
  EXPECT_EQ(browser.closeCode, CloseCode(DisconnectReason::ServerShutdown));
  EXPECT_EQ(server->Wait(), 0);
}

// Each case on a connection of its own; the same bytes over ENet get the same answer.
TEST(WebSocketDoor, MalformedAndOversizedMessagesAreAnsweredAsOnENetAndTheSessionGoesOn) {
  auto server = StartDoor({"--max-message-bytes", "1024"});
  ASSERT_TRUE(server);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ReturnCode expected;
  };
  const std::vector<Case> cases = {
      {"not msgpack", {0xc1, 0x00, 0x01}, ReturnCode::InvalidMessage},
      {"empty", {}, ReturnCode::InvalidMessage},
      {"unknown type", {0x92, 0x7f, 0x04}, ReturnCode::InvalidMessage},  // [127, 4]: no message has type 127
      {"above the message limit", protocol::Encode(EventOfBytes(2000)), ReturnCode::MessageTooLarge},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<std::uint8_t>& bytes = test.bytes;
    WebSocketClient browser;
    ASSERT_TRUE(browser.Connect(server->WebSocketPort(), server->Port()));
    const std::optional<protocol::ErrorReply> answer = ErrorAfter(browser, bytes);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, static_cast<std::int16_t>(test.expected));
    RawClient desktop;
    ASSERT_TRUE(desktop.Connect(server->Port()));
    ASSERT_TRUE(desktop.SendBytes(bytes));
    const std::optional<protocol::ErrorReply> desktopAnswer = desktop.ReceiveType<protocol::ErrorReply>();
    ASSERT_TRUE(desktopAnswer);
    EXPECT_EQ(desktopAnswer->code, answer->code);
    // The connection goes on as an ENet one does.
    EXPECT_TRUE(browser.Authenticate(AuthRole::NameServer));
  }
  EXPECT_TRUE(ServesABrowser(*server));
}

TEST(WebSocketDoor, MessagesFarBeyondTheLimitAndTextMessagesCloseTheConnection) {
  auto server = StartDoor({"--max-message-bytes", "1024"});
  ASSERT_TRUE(server);
  {
    // Four times the limit is the most that is read of a message, as ENet reassembles.
    WebSocketClient browser;
    ASSERT_TRUE(browser.Connect(server->WebSocketPort(), server->Port()));
    // The server stops reading at the limit, so the send itself may not get through.
    browser.SendBytes(std::vector<std::uint8_t>(20000, 0x90));
    const std::optional<protocol::ErrorReply> answer = browser.ReceiveType<protocol::ErrorReply>();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, static_cast<std::int16_t>(ReturnCode::MessageTooLarge));
    ASSERT_TRUE(browser.WaitForClose());
    EXPECT_EQ(browser.closeCode, CloseCode(DisconnectReason::OperationLimit));
  }
  {
    WebSocketClient browser;
    ASSERT_TRUE(browser.Connect(server->WebSocketPort(), server->Port()));
    ASSERT_TRUE(browser.SendText("{\"hello\": 1}"));
    ASSERT_TRUE(browser.WaitForClose());
    EXPECT_EQ(browser.closeCode, CLOSE_UNSUPPORTED_DATA);
  }
  EXPECT_TRUE(ServesABrowser(*server));
}

TEST(WebSocketDoor, FloodsOfMessagesOrOfPingsAreCutOffWithTheOperationLimit) {
  // 100 frames per second, 200 at once; 120 messages per second, 240 at once.
  auto server = StartDoor({"--max-datagrams-per-second", "100"});
  ASSERT_TRUE(server);
  {
    WebSocketClient browser;
    ASSERT_TRUE(browser.Connect(server->WebSocketPort(), server->Port()));
    // Each message is a frame: the frame rate speaks before the message rate does.
    ASSERT_TRUE(browser.Authenticate(AuthRole::NameServer));
    for (int sent = 0; sent < 400 && browser.IsOpen(); ++sent)
      browser.Send(protocol::JoinLobby{static_cast<std::uint32_t>(sent)});
    ASSERT_TRUE(browser.WaitForClose());
    EXPECT_EQ(browser.closeCode, CloseCode(DisconnectReason::OperationLimit));
  }
  {
    WebSocketClient browser;
    ASSERT_TRUE(browser.Connect(server->WebSocketPort(), server->Port()));
    // Pings carry no message: only the frame rate counts them.
    for (int sent = 0; sent < 1000 && browser.IsOpen(); ++sent) browser.Ping();
    ASSERT_TRUE(browser.WaitForClose());
    EXPECT_EQ(browser.closeCode, CloseCode(DisconnectReason::OperationLimit));
  }
  EXPECT_NE(server->ReadLog().find("frame limit exceeded"), std::string::npos);
  EXPECT_TRUE(ServesABrowser(*server));
}

TEST(WebSocketDoor, TheMessageRateIsThatOfAnENetConnection) {
  auto server = StartDoor();
  ASSERT_TRUE(server);
  WebSocketClient browser;
  ASSERT_TRUE(browser.Connect(server->WebSocketPort(), server->Port()));
  ASSERT_TRUE(browser.Authenticate(AuthRole::NameServer));
  for (int sent = 0; sent < 400 && browser.IsOpen(); ++sent) browser.Send(protocol::JoinLobby{1});
  ASSERT_TRUE(browser.WaitForClose());
  EXPECT_EQ(browser.closeCode, CloseCode(DisconnectReason::OperationLimit));
  EXPECT_NE(server->ReadLog().find("sends too many messages"), std::string::npos);
  EXPECT_TRUE(ServesABrowser(*server));
}

TEST(WebSocketDoor, ConnectionsFromOneAddressShareTheirQuotaWithENetOnes) {
  auto server = StartDoor({"--max-connections-per-address", "3"});
  ASSERT_TRUE(server);
  RawClient first, second;
  ASSERT_TRUE(first.Connect(server->Port()));
  ASSERT_TRUE(second.Connect(server->Port()));
  WebSocketClient third;
  ASSERT_TRUE(third.Connect(server->WebSocketPort(), server->Port()));
  ASSERT_TRUE(third.Authenticate(AuthRole::NameServer));
  WebSocketClient fourth;
  ASSERT_TRUE(fourth.Connect(server->WebSocketPort(), server->Port()));
  ASSERT_TRUE(fourth.WaitForClose());
  EXPECT_EQ(fourth.closeCode, CloseCode(DisconnectReason::MaxClients));
  // One leaves; its place is free for a browser.
  ASSERT_TRUE(first.Leave());
  EXPECT_TRUE(ServesABrowser(*server));
}

TEST(WebSocketDoor, AnUpgradeToAPathThatIsNoListenersPortIsRefusedWith404) {
  auto server = StartDoor();
  ASSERT_TRUE(server);
  const std::string port = std::to_string(server->Port());
  for (const std::string& path :
       {std::string("/"), std::string("/1"), std::string("/abc"), "/0" + port, "/" + port + "/x", "/" + port + "?x=1",
        "/" + std::to_string(server->WebSocketPort()), std::string("/99999")}) {
    SCOPED_TRACE(path);
    WebSocketClient browser;
    EXPECT_FALSE(browser.ConnectPath(server->WebSocketPort(), path));
    EXPECT_EQ(browser.refusedStatus, 404);
  }
  EXPECT_TRUE(ServesABrowser(*server));
}

// A raw TCP connection to the door that sends part of an upgrade request and stops.
class StalledUpgrade {
 public:
  explicit StalledUpgrade(std::uint16_t port) : socket(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    const std::string start = "GET /" + std::to_string(port) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (connected) connected = ::send(socket, start.data(), start.size(), MSG_NOSIGNAL) > 0;
  }
  ~StalledUpgrade() { close(socket); }
  // True once the server has closed it (within the wait).
  bool ClosedWithin(int milliseconds) {
    pollfd wait{socket, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() < 0) return false;
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
      char data[256];
      const ssize_t got = recv(socket, data, sizeof(data), 0);
      if (got <= 0) return true;
    }
  }
  bool connected = false;

 private:
  int socket;
};

TEST(WebSocketDoor, UnfinishedUpgradesAreBoundedPerAddressAndDroppedAfterTheHandshakeTimeOut) {
  auto server = StartDoor({"--handshake-timeout-ms", "600", "--max-handshakes-per-address", "2"});
  ASSERT_TRUE(server);
  StalledUpgrade first(server->WebSocketPort());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the door has taken it in
  StalledUpgrade second(server->WebSocketPort());
  ASSERT_TRUE(first.connected && second.connected);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A third of one address takes the place of the oldest, as on ENet.
  StalledUpgrade third(server->WebSocketPort());
  EXPECT_TRUE(first.ClosedWithin(300)) << "the oldest unfinished upgrade makes way";
  EXPECT_FALSE(second.ClosedWithin(0));
  EXPECT_FALSE(third.ClosedWithin(0));
  EXPECT_TRUE(second.ClosedWithin(3000)) << "an upgrade that never finishes is dropped";
  EXPECT_TRUE(third.ClosedWithin(1000));
  // Under a flood of them a real client still gets in: it pushes out a stalled one.
  std::vector<std::unique_ptr<StalledUpgrade>> flood;
  for (int count = 0; count < 4; ++count) flood.push_back(std::make_unique<StalledUpgrade>(server->WebSocketPort()));
  EXPECT_TRUE(ServesABrowser(*server));
}

// A connection that never answers is dropped after the peer time-out, as a silent ENet peer;
// one whose client answers the server's pings stays, however long it sends nothing.
TEST(WebSocketDoor, SilentConnectionsAreDroppedAfterThePeerTimeOutAndQuietOnesAreKeptByPings) {
  auto server = StartDoor();  // peer time-out 1000 ms
  ASSERT_TRUE(server);
  // Master-server sessions: a name-server one is ended soon after its answer anyway.
  WebSocketClient name, quiet, silent;
  ASSERT_TRUE(name.Connect(server->WebSocketPort(), server->Port()));
  ASSERT_TRUE(name.Authenticate(AuthRole::NameServer));
  const std::uint16_t masterPort = name.authenticated.masterPort ? name.authenticated.masterPort : server->Port();
  for (WebSocketClient* client : {&quiet, &silent}) {
    ASSERT_TRUE(client->Connect(server->WebSocketPort(), masterPort));
    ASSERT_TRUE(client->Authenticate(AuthRole::MasterServer, "eu", name.authenticated.ticket));
  }
  quiet.Pump(2500);  // reads (and so answers pings) but sends nothing of its own
  EXPECT_TRUE(quiet.IsOpen());
  protocol::CreateRoom create;
  create.requestId = 9;
  create.roomName = "QUIET";
  ASSERT_TRUE(quiet.Send(create));
  EXPECT_TRUE(quiet.ReceiveType<protocol::RoomAddress>()) << "still served";
  ASSERT_TRUE(silent.WaitForClose(500));
  EXPECT_EQ(silent.closeCode, 0) << "dropped without a close frame, as ENet drops a silent peer";
  EXPECT_NE(server->ReadLog().find("silent for the peer time-out"), std::string::npos);
}

// A self-signed certificate for 127.0.0.1 and its key, as PEM files in a folder of the test's.
class SelfSignedCertificate {
 public:
  SelfSignedCertificate() {
    char pattern[] = "/tmp/roomd-tls-XXXXXX";
    folder = mkdtemp(pattern);
    certificate = folder + "/cert.pem";
    key = folder + "/key.pem";
    EVP_PKEY* pair = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* x509 = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509), -60);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pair);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(x509, name);
    made = X509_sign(x509, pair, EVP_sha256()) > 0;
    if (FILE* file = std::fopen(certificate.c_str(), "w")) {
      made = made && PEM_write_X509(file, x509) == 1;
      std::fclose(file);
    }
    if (FILE* file = std::fopen(key.c_str(), "w")) {
      made = made && PEM_write_PrivateKey(file, pair, nullptr, nullptr, 0, nullptr, nullptr) == 1;
      std::fclose(file);
    }
    X509_free(x509);
    EVP_PKEY_free(pair);
  }
  ~SelfSignedCertificate() {
    std::remove(certificate.c_str());
    std::remove(key.c_str());
    rmdir(folder.c_str());
  }
  std::string folder, certificate, key;
  bool made = false;
};

// A browser at wss://: TLS that trusts the test's certificate, then the same upgrade and
// protocol; plain ws:// on that port gets no upgrade.
TEST(WebSocketDoor, WithACertificateTheDoorSpeaksWssOnly) {
  SelfSignedCertificate tls;
  ASSERT_TRUE(tls.made);
  auto server = StartDoor({"--ws-tls-cert", tls.certificate, "--ws-tls-key", tls.key});
  ASSERT_TRUE(server);

  namespace beast = boost::beast;
  namespace net = boost::asio;
  net::io_context io;
  net::ssl::context context(net::ssl::context::tls_client);
  context.load_verify_file(tls.certificate);
  context.set_verify_mode(net::ssl::verify_peer);
  beast::websocket::stream<beast::ssl_stream<beast::tcp_stream>> secure(io, context);
  beast::get_lowest_layer(secure).connect(
      net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), server->WebSocketPort()));
  // Blocking calls with a bound: a door that does not answer fails the test, not hangs it.
  const timeval bound{5, 0};
  setsockopt(beast::get_lowest_layer(secure).socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
  secure.next_layer().handshake(net::ssl::stream_base::client);
  secure.handshake("127.0.0.1", "/" + std::to_string(server->Port()));
  secure.binary(true);
  protocol::Authenticate request;
  request.requestId = 1;
  request.appId = "binquake-test";
  request.appVersion = "1";
  request.region = "eu";
  secure.write(net::buffer(protocol::Encode(request)));
  beast::flat_buffer reply;
  secure.read(reply);
  const auto bytes = reply.data();
  const protocol::DecodeResult decoded = protocol::Decode(static_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(decoded.ok);
  ASSERT_TRUE(std::holds_alternative<protocol::AuthenticateReply>(decoded.message));
  EXPECT_FALSE(std::get<protocol::AuthenticateReply>(decoded.message).ticket.empty());

  WebSocketClient plain;
  EXPECT_FALSE(plain.Connect(server->WebSocketPort(), server->Port()));
  EXPECT_TRUE(server->IsRunning());
  secure.close(beast::websocket::close_code::normal);
}

}  // namespace
}  // namespace roomservice::testing
