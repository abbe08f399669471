// binquake-roomd's WebSocket door against a real process: a browser's connection (a Beast
// WebSocket client speaking the protocol by hand) and a desktop game's (the real RoomClient
// over ENet) meet in one room, and what a browser must not send is refused as on ENet,
// with the server serving others after each.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
    StalledUpgrade first(server->WebSocketPort()), second(server->WebSocketPort());
    ASSERT_TRUE(first.connected && second.connected);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the door has counted them
    StalledUpgrade third(server->WebSocketPort());
    EXPECT_TRUE(third.ClosedWithin(300)) << "a third unfinished upgrade of one address is closed at once";
    EXPECT_FALSE(first.ClosedWithin(0));
    EXPECT_TRUE(first.ClosedWithin(3000)) << "an upgrade that never finishes is dropped";
    EXPECT_TRUE(second.ClosedWithin(1000));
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

}  // namespace
}  // namespace roomservice::testing
