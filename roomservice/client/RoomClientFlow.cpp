// The connection flow of RoomClient: Service(), connecting, the hops from the name server to
// a master server to a game server and back, disconnects and their causes, time-outs.

#include <algorithm>
#include <thread>

#include "roomservice/client/RoomClientImpl.h"
#include "roomservice/protocol/ReturnCode.h"

namespace roomservice {

using namespace protocol;

namespace {
// How long a graceful close may take before the connection is simply dropped.
constexpr std::uint64_t CLOSE_LIMIT_MS = 1000;
// How long the game server may take to confirm a LeaveRoom.
constexpr std::uint64_t LEAVE_LIMIT_MS = 2000;

// Turns the number the server sent with its disconnect into the cause given to listeners. A number
// outside the listed values matches no case and falls through to the last return, so a newer
// server's reasons still give a valid cause.
DisconnectCause CauseOfServerReason(std::uint32_t data) {
  switch (static_cast<DisconnectReason>(data)) {
    case DisconnectReason::TimedOut: return DisconnectCause::ClientTimeout;
    case DisconnectReason::ServerShutdown: return DisconnectCause::DisconnectByServerLogic;
    case DisconnectReason::OperationLimit: return DisconnectCause::DisconnectByOperationLimit;
    case DisconnectReason::MaxClients: return DisconnectCause::MaxCcuReached;
    case DisconnectReason::InvalidAuthentication: return DisconnectCause::InvalidAuthentication;
    case DisconnectReason::InvalidRegion: return DisconnectCause::InvalidRegion;
    case DisconnectReason::ServerLogic: return DisconnectCause::DisconnectByServerLogic;
  }
  return DisconnectCause::DisconnectByServerReasonUnknown;
}
}  // namespace

RoomClient::Impl::~Impl() {
  // A look-up still running finds nobody waiting; its thread ends on its own. The
  // connection closes in its own destructor, telling the server.
  resolveJob.reset();
}

// Only queues the call; the listener list is read when the queued action runs, so a listener added
// before delivery is called too. Callbacks run after the handler has returned and must capture
// values, not references to its locals.
void RoomClient::Impl::Notify(std::function<void(RoomClientListener&)> callback) {
  queued.push_back([this, callback = std::move(callback)] {
    // A copy, so listeners may add or remove listeners from inside a callback.
    const std::vector<RoomClientListener*> snapshot = listeners;
    // The second search, in the live list, skips a listener that an earlier callback of this round
    // removed and perhaps destroyed.
    for (RoomClientListener* listener : snapshot)
      if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) callback(*listener);
  });
}

// Queues a stop right behind the callback, so nothing more is delivered in this Service() call
// after OnLoadScene. Later actions and unread network events wait for the next call, by which time
// the game can have changed scenes.
void RoomClient::Impl::NotifyLoadScene(int buildIndex) {
  loadedScene = buildIndex;
  Notify([buildIndex](RoomClientListener& listener) { listener.OnLoadScene(buildIndex); });
  queued.push_back([this] { stopDispatch = true; });
}

// Each action leaves the queue before it runs, so it may queue more; those run in the same loop,
// behind the ones already waiting.
void RoomClient::Impl::DrainQueue() {
  while (!queued.empty() && !stopDispatch) {
    std::function<void()> next = std::move(queued.front());
    queued.pop_front();
    next();
  }
}

void RoomClient::Impl::Service() {
  if (RoomTape* tape = connection.Tape()) tape->BeginService();
  const std::uint64_t nowMs = NowMs();
  // A client that was not serviced for longer than its time-out has been dropped by the
  // server already; say so now rather than after another time-out.
  if (connection.IsConnected() && lastServiceMs != 0 && nowMs - lastServiceMs > settings.disconnectTimeoutMs)
    Lost(DisconnectCause::ClientTimeout);
  lastServiceMs = nowMs;

  PollResolve();
  // The other side did not finish the close in time, so the connection is dropped and the flow
  // goes on as if it had. A close begun at 5000 ms has its deadline at 6000 and is cut off by the
  // first call after that.
  if (afterClose != AfterClose::Nothing && nowMs > closeDeadlineMs) {
    connection.Reset();
    ContinueAfterClose();
  }
  // An unanswered LeaveRoom ends the same way as a confirmed one in OnOkReply. CloseFor changes
  // the state, so this runs once per leave.
  if (state == ClientState::Leaving && nowMs > leaveDeadlineMs)
    CloseFor(AfterClose::LeftRoom, ClientState::DisconnectingFromGameServer);

  // Whatever a scene load held back in the last call, and what the steps above queued, is
  // delivered before new events are polled. This keeps callbacks in the order of their events.
  stopDispatch = false;
  DrainQueue();
  while (!stopDispatch) {
    ConnectionEvent event = connection.Poll();
    if (event.kind == ConnectionEvent::Kind::None) break;
    HandleConnectionEvent(event);
    DrainQueue();
  }
  SendPoses(nowMs);
  connection.Flush();
}

// Returns true when the start ran or was stored, false when the current state allows neither. Only
// one start is held: a second one during the same close replaces the first. Lost() queues it once
// the disconnect is complete.
bool RoomClient::Impl::StartOrDefer(std::function<void()> start) {
  if (CanStart()) {
    // Restarts the idle measure, so the time before this start does not count towards
    // disconnectTimeoutMs in the next Service().
    lastServiceMs = NowMs();
    start();
    return true;
  }
  if (state == ClientState::Disconnecting) {
    pendingStart = std::move(start);
    return true;
  }
  return false;
}

void RoomClient::Impl::BeginNameServer() {
  std::string host;
  std::uint16_t port = 0;
  state = ClientState::ConnectingToNameServer;
  server = Server::Name;
  if (!ParseServerAddress(settings.server, host, port)) {
    Lost(DisconnectCause::ServerAddressInvalid);
    return;
  }
  // The continuation runs inside this call for a numeric address, otherwise from PollResolve() in
  // a later Service(). State and server are therefore set before it.
  ResolveAsync(host, [this, port](std::optional<std::uint32_t> resolved) {
    if (!resolved) return Lost(DisconnectCause::DnsExceptionOnConnect);
    ConnectTo(Server::Name, NetAddress{*resolved, port});
  });
}

void RoomClient::Impl::ConnectTo(Server target, const NetAddress& address) {
  server = target;
  // With no close pending, a Disconnected event on the new connection counts as a failure and not
  // as the end of the previous close.
  afterClose = AfterClose::Nothing;
  switch (target) {
    case Server::Name: state = ClientState::ConnectingToNameServer; break;
    case Server::Master: state = ClientState::ConnectingToMasterServer; break;
    case Server::Game: state = ClientState::ConnectingToGameServer; break;
    case Server::None: break;
  }
  if (!connection.Connect(address, settings.connectTimeoutMs)) Lost(DisconnectCause::ExceptionOnConnect);
}

void RoomClient::Impl::OnConnected() {
  connection.SetTimeout(settings.disconnectTimeoutMs);
  switch (server) {
    case Server::Name:
    case Server::Master: {
      // ConnectedToMasterServer is kept for after the master server's answer.
      if (server == Server::Name) state = ClientState::ConnectedToNameServer;
      Authenticate request;
      request.requestId = NextRequestId();
      request.role = server == Server::Name ? AuthRole::NameServer : AuthRole::MasterServer;
      request.appId = settings.appId;
      request.appVersion = settings.appVersion;
      // The name server is asked for the wanted region; the master server gets the region code
      // that came back in the name server's reply. The ticket follows the same path, and one left
      // from an earlier session is not sent to the name server.
      request.region = server == Server::Name ? wantedRegion : regionCode;
      request.ticket = server == Server::Master ? ticket : std::string();
      request.nickname = localPlayer.nickname;
      Send(request);
      state = ClientState::Authenticating;
      break;
    }
    case Server::Game:
      state = ClientState::ConnectedToGameServer;
      Send(BuildJoinGame());
      state = ClientState::Joining;
      break;
    case Server::None: break;
  }
}

// State and next step are set before Disconnect(), because without a peer the flow continues right
// here. Otherwise it continues from the Disconnected event or, failing that, from the deadline in
// Service().
void RoomClient::Impl::CloseFor(AfterClose next, ClientState closingState) {
  state = closingState;
  afterClose = next;
  closeDeadlineMs = NowMs() + CLOSE_LIMIT_MS;
  connection.Disconnect();
  if (!connection.HasPeer()) ContinueAfterClose();
}

void RoomClient::Impl::ContinueAfterClose() {
  // Taken and cleared first, so the step runs once even if both the event and the deadline come
  // up, and a new close begun below is not wiped out.
  const AfterClose next = afterClose;
  afterClose = AfterClose::Nothing;
  switch (next) {
    case AfterClose::Nothing: break;
    case AfterClose::ToMaster: ConnectTo(Server::Master, masterAddress); break;
    case AfterClose::ToGame: ConnectTo(Server::Game, gameAddress); break;
    case AfterClose::ToNameServer: BeginNameServer(); break;
    case AfterClose::LeftRoom: {
      inRoom = false;
      // A player who leaves but keeps an inactive seat can still rejoin, so the last room stays
      // valid. The room record itself is kept in both cases; only the objects go.
      if (!leavingInactive) lastRoom.valid = false;
      objects.clear();
      Notify([](RoomClientListener& listener) { listener.OnLeftRoom(); });
      if (hasMasterAddress) ConnectTo(Server::Master, masterAddress);
      else BeginNameServer();
      break;
    }
    case AfterClose::UserDisconnect: Lost(DisconnectCause::DisconnectByClientLogic); break;
  }
}

// The common end of every failed or finished connection. Dropping the look-up and its continuation
// keeps a late answer from opening a connection after the client is Disconnected. A pending join
// is forgotten without a join failure callback; OnDisconnected is the only report.
void RoomClient::Impl::Lost(DisconnectCause cause) {
  connection.Reset();
  resolveJob.reset();
  resolveThen = nullptr;
  server = Server::None;
  afterClose = AfterClose::Nothing;
  inRoom = false;  // the room record and objects stay for a rejoin
  inLobby = false;
  pendingJoin.reset();
  state = ClientState::Disconnected;
  lastCause = cause;
  Notify([cause](RoomClientListener& listener) { listener.OnDisconnected(cause); });
  if (pendingStart) {
    // Runs after OnDisconnected has been delivered.
    Enqueue([this, start = std::move(pendingStart)] {
      // Checked again at delivery, since an OnDisconnected listener may have started a connection
      // of its own by then.
      if (CanStart()) {
        lastServiceMs = NowMs();
        start();
      }
    });
    pendingStart = nullptr;
  }
}

void RoomClient::Impl::HandleConnectionEvent(ConnectionEvent& event) {
  switch (event.kind) {
    case ConnectionEvent::Kind::None: break;
    case ConnectionEvent::Kind::Connected: OnConnected(); break;
    case ConnectionEvent::Kind::Received:
      if (!event.decoded.ok) {
        // A server message this client cannot read: nothing it says can be trusted.
        Lost(DisconnectCause::Exception);
        break;
      }
      HandleMessage(event.decoded.message);
      break;
    case ConnectionEvent::Kind::Disconnected:
      // The order of the tests matters: a close this client asked for continues the hop, whatever
      // reason came with it. Only after that is the event read as a failed connect or a server's
      // disconnect.
      if (afterClose != AfterClose::Nothing) {
        ContinueAfterClose();
      } else if (!event.wasConnected) {
        Lost(DisconnectCause::ExceptionOnConnect);
      } else {
        Lost(CauseOfServerReason(event.disconnectData));
      }
      break;
  }
}

void RoomClient::Impl::ResolveEndpoint(const std::string& host, std::uint16_t port,
                                       std::function<void(NetAddress)> then) {
  // Read now, while the connection to the advertising server is still open. With a current port of
  // 7000, port 0 gives 7000 and port 7001 gives 7001.
  const NetAddress current = connection.Address();
  const std::uint16_t targetPort = port == 0 ? current.port : port;
  if (host.empty()) return then(NetAddress{current.host, targetPort});
  ResolveAsync(host, [this, targetPort, then = std::move(then)](std::optional<std::uint32_t> resolved) {
    if (!resolved) return Lost(DisconnectCause::DnsExceptionOnConnect);
    then(NetAddress{*resolved, targetPort});
  });
}

// A numeric address is answered before this returns, without thread or tape. There is room for one
// waiting continuation, so a newer look-up replaces an older one.
void RoomClient::Impl::ResolveAsync(const std::string& host, std::function<void(std::optional<std::uint32_t>)> then) {
  if (std::optional<std::uint32_t> numeric = ParseIpv4(host)) return then(numeric);
  resolveThen = std::move(then);
  // Played back, the answer comes from the tape, in the call that picked it up.
  if (RoomTape* tape = connection.Tape(); tape && tape->Playing()) return;
  auto job = std::make_shared<ResolveJob>();
  resolveJob = job;
  // The thread touches only its own copy of the host and the shared job, never the Impl, so it may
  // outlive the client.
  std::thread([job, host] {
    std::optional<std::uint32_t> resolved = ResolveHost(host);
    std::lock_guard lock(job->mutex);
    job->host = resolved;
    job->done = true;
  }).detach();
}

void RoomClient::Impl::PollResolve() {
  RoomTape* tape = connection.Tape();
  std::optional<std::uint32_t> resolved;
  if (tape && tape->Playing()) {
    if (!resolveThen) return;
    std::optional<RoomTape::Resolved> taped = tape->TakeResolved();
    if (!taped) return;
    resolved = taped->host;
  } else {
    if (!resolveJob) return;
    {
      // The lock ends with this inner block, before resolveJob.reset() below, which may destroy
      // the job and its mutex.
      std::lock_guard lock(resolveJob->mutex);
      if (!resolveJob->done) return;
      resolved = resolveJob->host;
    }
    resolveJob.reset();
    if (tape) tape->RecordResolved(resolved);
  }
  // Moved out and cleared before the call, because the continuation may start another look-up and
  // store a new one.
  auto then = std::move(resolveThen);
  resolveThen = nullptr;
  if (then) then(resolved);
}

// The rate is held to 10 to 20 sends a second, so the interval is 100 to 50 ms. A rate of 5 gives
// 100 ms, 15 gives 66 and 60 gives 50.
std::uint32_t RoomClient::Impl::PoseIntervalMs() const {
  return static_cast<std::uint32_t>(1000 / std::clamp(settings.sendRate, 10, 20));
}

void RoomClient::Impl::SendPoses(std::uint64_t nowMs) {
  if (!inRoom || state != ClientState::Joined) return;
  if (nowMs - lastPoseSendMs < PoseIntervalMs()) return;
  lastPoseSendMs = nowMs;
  PoseBatch batch;
  batch.sentAtMs = static_cast<std::uint32_t>(nowMs);
  auto flush = [&] {
    if (!batch.poses.empty()) Send(batch, false);
    batch.poses.clear();
  };
  for (auto& [viewId, state] : objects) {
    if (!state.object.isMine) continue;
    // A changed pose is sent at once and then repeated in the next three rounds, four sends in
    // all, before the object falls silent. A new change starts the count again.
    if (state.dirty) {
      state.dirty = false;
      state.quietSends = 0;
    } else if (state.quietSends < 3) {
      ++state.quietSends;
    } else {
      continue;
    }
    batch.poses.push_back(RecordFromPose(viewId, state.ownPose));
    if (batch.poses.size() == MAX_POSES_PER_BATCH) flush();
  }
  // Sends the rest of a batch that did not fill up; right after a full batch there is nothing left
  // and nothing is sent.
  flush();
}

}  // namespace roomservice
