// The lobby controller's connection, status line, nickname, `begin` choice and region, the
// handlers of the master server, the lobby and the service's reports, and its disconnect handling.
#include "online/LobbyManager.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Toggle.h"
#include "online/DisconnectRecovery.h"
#include "online/LobbyNotices.h"
#include "online/LobbyTexts.h"
#include "online/LobbyUIManager.h"
#include "online/OnlineGameManager.h"
#include "online/RoomSession.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

// The service writes the region as its code and two more characters ("eu/0").
std::string RegionCode(const std::string& regionText) {
  return regionText.size() >= 2 ? regionText.substr(0, regionText.size() - 2) : std::string();
}

void SaveSettings(World& world) {
  if (auto status = world.Get<Settings>().Save(); !status) Log::ErrorF("lobby: {}", status.ErrorMessage());
}

}  // namespace

RoomSession& LobbyManager::Session() { return RoomSession::Ensure(world()); }

void LobbyManager::Awake() {
  Session().Client().SetAutomaticallySyncScene(true);
  if (!ClaimSingleInstance(*this)) return;
  RegisterOperation("Connect", [this] { Connect(); });
  RegisterOperation("JoinOrCreateRoom", [this] { JoinOrCreateRoom(); });
  RegisterOperation("JoinRandomRoom", [this] { JoinRandomRoom(); });
  RegisterOperation("LeaveRoom", [this] { LeaveRoom(); });
  RegisterOperation("GoToHome", [this] { GoToHome(); });
  RegisterOperation("OnDropdownValueChangedByUser", [this] { OnDropdownValueChangedByUser(); });
  RegisterOperation("OnServerAddressEdited", [this] { OnServerAddressEdited(); });
}

void LobbyManager::OnEnable() {
  if (!world().services().Is(*this)) return;
  Session().AddListener(this);
  listening = true;
}

void LobbyManager::OnDisable() {
  if (!listening) return;
  Session().RemoveListener(this);
  listening = false;
}

void LobbyManager::Start() {
  if (!world().services().Is(*this)) return;
  SetPlayerNickname();
  SetupToggleBegin();
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) ui->SetInputServerAddressText(Session().ChosenAddress());
  // Why the last match ended, when it could not end on its own screen (kept until connected).
  if (!Session().lobbyNotice.empty()) {
    if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) ui->SetJoinFailedText(Session().lobbyNotice);
  }
  Connect();
  FBAManager::Of(world()).LogEvent(FBAManager::START_ONLINE_GAMEMODE);
  // A client that already waits on the master server (it got there while another scene was
  // loaded) reports no new arrival: take it as one, or the room controls would stay locked.
  roomservice::ClientState state = Session().Client().State();
  if (state == roomservice::ClientState::ConnectedToMasterServer || state == roomservice::ClientState::JoinedLobby) {
    OnConnectedToMaster();
  }
}

void LobbyManager::Update() {
  if (!world().services().Is(*this)) return;
  SetServerStatus();
}

void LobbyManager::Dump(nlohmann::json& out) const {
  if (!world().services().Is(*this)) return;
  out["PlayerNickname"] = playerNickname;
  out["RoomName"] = roomName ? nlohmann::json(*roomName) : nlohmann::json(nullptr);
  out["RegionConnectedTo"] = regionConnectedTo;
  out["isJoinRoomRoutineRunning"] = isJoinRoomRoutineRunning;
  out["isRoomJoined"] = isRoomJoined;
  out["hasResponeFromServer"] = hasResponeFromServer;
  out["changeRegion"] = changeRegion;
  out["changeServer"] = changeServer;
  out["isWaitingInSearchRoom"] = isWaitingInSearchRoom;
  out["serverInUse"] = world().TryGet<RoomSession>() ? world().Get<RoomSession>().Settings().server : std::string();
  out["RoomJoiningTimeout"] = RoomJoiningTimeout;
  const RoomSession* carried = world().TryGet<RoomSession>();
  out["firstTurnByMasterPlayer"] = carried == nullptr || carried->firstTurnByMasterPlayer;
  if (auto* session = world().TryGet<RoomSession>()) {
    roomservice::RoomClient& client = session->Client();
    out["clientState"] = roomservice::ClientStateName(client.State());
    if (roomservice::Room* room = client.CurrentRoom()) {
      out["currentRoom"] = room->name;
      out["playerCount"] = room->PlayerCount();
    }
  }
}

// ---- connection, status, nickname, begin ---------------------------------------------------------

void LobbyManager::Connect() {
  if (!Session().IsConnected()) Session().ConnectUsingSettings();
}

void LobbyManager::SetServerStatus() {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (!ui) return;
  using roomservice::ClientState;
  switch (Session().Client().State()) {
    case ClientState::ConnectingToNameServer: ui->SetConnectionStatusText("connect."); break;
    case ClientState::ConnectedToNameServer: ui->SetConnectionStatusText("connect.."); break;
    case ClientState::Authenticating: ui->SetConnectionStatusText("connect..."); break;
    case ClientState::ConnectingToMasterServer: ui->SetConnectionStatusText("connect...."); break;
    case ClientState::ConnectedToMasterServer:
      ui->SetConnectionStatusText("connect.....");
      if (isJoinRoomRoutineRunning) ui->SetConnectionStatusText("search player_");
      break;
    case ClientState::JoiningLobby: ui->SetConnectionStatusText("connect....."); break;
    case ClientState::JoinedLobby: ui->SetConnectionStatusText("readyCreateJoinRoom"); break;
    case ClientState::DisconnectingFromMasterServer:
      ui->SetConnectionStatusText("Disconnected, maybe no internet?");
      break;
    case ClientState::ConnectingToGameServer: ui->SetConnectionStatusText("Joining to room.."); break;
    case ClientState::ConnectedToGameServer: ui->SetConnectionStatusText("Joining to room..."); break;
    case ClientState::Joining:
      ui->SetConnectionStatusText(isJoinRoomRoutineRunning ? "search player" : "Joining to room.");
      break;
    case ClientState::Joined: {
      // The room this player is in, whoever made it: a joiner has no name of its own to show.
      roomservice::Room* room = Session().Client().CurrentRoom();
      ui->SetConnectionStatusText("watingForOpponent", room ? std::optional<std::string>(room->name) : roomName);
      break;
    }
    default:
      // Just created, authenticated, leaving, disconnecting or disconnected: the line keeps its text.
      break;
  }
}

void LobbyManager::SetPlayerNickname() {
  Settings& settings = world().Get<Settings>();
  roomservice::RoomClient& client = Session().Client();
  if (settings.HasKey(PLAYER_NICKNAME_KEY)) {
    playerNickname = settings.GetString(PLAYER_NICKNAME_KEY);
    client.SetNickname(playerNickname);
  } else {
    // A generated name is shown but not stored until the player starts a room action with it.
    playerNickname = DefaultNickname(world(), world().random.Range(0, 99999));
  }
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) ui->SetInputNicknameText(playerNickname);
  client.SetNickname(playerNickname);
}

void LobbyManager::ChangePlayerNickname() {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (!ui) return;
  std::string typed = ui->GetInputNicknameText();
  if (typed == playerNickname) return;
  playerNickname = typed;
  Session().Client().SetNickname(playerNickname);
  world().Get<Settings>().SetString(PLAYER_NICKNAME_KEY, playerNickname);
  SaveSettings(world());
}

void LobbyManager::SetupToggleBegin() {
  bool flag = true;
  Settings& settings = world().Get<Settings>();
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  Toggle* toggle = ui ? ui->begin.Get() : nullptr;
  if (settings.HasKey(BEGIN_TOGGLE_KEY)) {
    flag = settings.GetInt(BEGIN_TOGGLE_KEY) == 1;
    if (toggle) toggle->SetIsOnWithoutNotify(flag);
  }
  Session().firstTurnByMasterPlayer = flag;
  if (!toggle) return;
  // Registered after the stored state is shown, so showing it is not taken for a choice.
  World* owner = &world();
  toggle->AddValueChangedListener([owner](bool isOn) {
    RoomSession::Ensure(*owner).firstTurnByMasterPlayer = isOn;
    owner->Get<Settings>().SetInt(BEGIN_TOGGLE_KEY, isOn ? 1 : 0);
    SaveSettings(*owner);
  });
}

// ---- regions -----------------------------------------------------------------------------------

void LobbyManager::OnRegionListReceived(const std::vector<roomservice::RegionInfo>& regions) {
  // The dropdown offers the regions the service serves; the selection stays on the same code.
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  Dropdown* dropdown = ui ? ui->region.Get() : nullptr;
  if (!dropdown || regions.empty()) return;
  std::string selected;
  if (dropdown->value() >= 0 && dropdown->value() < static_cast<int>(dropdown->options().size())) {
    selected = dropdown->options()[static_cast<std::size_t>(dropdown->value())];
  }
  std::vector<std::string> codes;
  int keep = 0;
  for (const roomservice::RegionInfo& region : regions) {
    if (region.code == selected) keep = static_cast<int>(codes.size());
    codes.push_back(region.code);
  }
  if (codes == dropdown->options()) return;
  dropdown->SetOptions(codes);
  dropdown->SetValueWithoutNotify(keep);
  dropdown->RefreshShownValue();
}

void LobbyManager::SetCloudRegionToDropdown() {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  Dropdown* dropdown = ui ? ui->region.Get() : nullptr;
  if (!dropdown) return;
  std::string code = RegionCode(Session().Client().CurrentRegion());
  const auto& options = dropdown->options();
  for (std::size_t index = 0; index < options.size(); ++index) {
    if (options[index] == code) {
      // Reported like a player's choice; the handler then finds the region unchanged.
      dropdown->SetValue(static_cast<int>(index));
      return;
    }
  }
}

void LobbyManager::OnDropdownValueChangedByUser() {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (!ui) return;
  ui->SetInputRoomNameText("");
  Dropdown* dropdown = ui->region.Get();
  if (!dropdown || dropdown->options().empty()) return;
  const std::string& chosen = dropdown->options()[static_cast<std::size_t>(dropdown->value())];
  if (RegionCode(regionConnectedTo) == chosen) return;
  // The disconnect this causes keeps the player in the lobby (see OnDisconnected).
  changeRegion = true;
  regionAsked = chosen;
  roomservice::RoomClient& client = Session().Client();
  client.Disconnect();
  client.ConnectToRegion(chosen);
  Log::Info("Region: " + chosen);
}

// ---- service callbacks ---------------------------------------------------------------------------

void LobbyManager::OnConnectedToMaster() {
  Log::Info("Connected to server");
  roomservice::RoomClient& client = Session().Client();
  regionConnectedTo = client.CurrentRegion();
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (ui) ui->SetServerNameText(ServerLine(world(), RegionCode(regionConnectedTo)));
  // A search passes through the master server between its rooms: its controls stay as they are.
  if (isJoinRoomRoutineRunning) return;
  if (ui) {
    UnlockRoomControls();
    // The failure line starts empty, or says why the last match ended.
    if (!keepFailureOnMasterArrival) ui->SetJoinFailedText(Session().lobbyNotice);
    ui->OnRoomNameChanged();
  }
  keepFailureOnMasterArrival = false;
  Session().lobbyNotice.clear();
  SetCloudRegionToDropdown();
  client.JoinLobby();
}

void LobbyManager::UnlockRoomControls() {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (!ui) return;
  ui->SetBtnCreateJoinRoomInteractable(true);
  ui->SetBtnJoinRoomInteractable(true);
  ui->SetBtnJoinRoomText("joinRandom");
}

void LobbyManager::ResetRoomControls() {
  UnlockRoomControls();
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (!ui) return;
  ui->SetRoomNameActive(true);
  // A name drawn for the last attempt is of no use to the next one, which draws its own.
  ui->SetInputRoomNameText("");
  ui->OnRoomNameChanged();
}

void LobbyManager::OnJoinedLobby() {
  Log::Info("Joined the lobby");
  hasResponeFromServer = true;
  if (isJoinRoomRoutineRunning) return;
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) {
    ui->SetBtnJoinRoomInteractable(true);
    ui->SetRoomNameActive(true);
    ui->SetBtnCreateJoinRoomInteractable(true);
    ui->SetBtnJoinRoomText("joinRandom");
  }
}

void LobbyManager::OnRoomListUpdate(const std::vector<roomservice::RoomInfo>& changedRooms) {
  for (const roomservice::RoomInfo& room : changedRooms) Log::Info("roomlist: " + room.name);
}

void LobbyManager::OnErrorInfo(const roomservice::ErrorInfo& errorInfo) {
  Log::InfoF("on error info: {}", errorInfo.message);
  FBAManager::Of(world()).LogEvent(FBAManager::LOBBY_MANAGER_ON_ERROR_INFO, "errorInfo", errorInfo.message);
}

void LobbyManager::OnCustomAuthenticationFailed(const std::string& debugMessage) {
  FBAManager::Of(world()).LogEvent(FBAManager::LOBBY_MANAGER_ON_AUTH_FAILED, "OnAuthFailed", debugMessage);
}

// ---- disconnects -----------------------------------------------------------------------------------

void LobbyManager::OnDisconnected(roomservice::DisconnectCause cause) {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (ui) {
    ui->SetBtnJoinRoomInteractable(false);
    ui->SetBtnCreateJoinRoomInteractable(false);
    ui->SetRoomNameActive(true);
  }
  // A search cannot go on without a connection; its answer will not come.
  if (isJoinRoomRoutineRunning) {
    StopCoroutine(joinRoomRoutine);
    ClearSearchFlags();
    if (ui) ui->SetBtnJoinRoomText("joinRandom");
  }
  LogDisconnectCauses(cause);
  bool recovering = CanRecoverFromDisconnect(cause);
  if (recovering) Recover();
  bool switching = changeRegion || changeServer;
  if (changeServer) {
    changeServer = false;
    Connect();
  }
  changeRegion = false;
  if (switching) return;
  // The home button goes home. Any other end of the connection keeps the player here, where the
  // failure line names the cause and the server field can name another service.
  if (goingHome) {
    world().LoadScene(0);
    return;
  }
  // The match scene let its connection go on the way here, and the end came after this lobby had
  // started: the lobby makes its own.
  if (cause == roomservice::DisconnectCause::DisconnectByClientLogic) {
    Connect();
    return;
  }
  std::string region = regionAsked.empty() ? Session().Settings().fixedRegion : regionAsked;
  if (region.empty()) region = RegionCode(regionConnectedTo);
  // The region as the player reads it: its name in their language.
  if (auto notice = NoticeForDisconnect(cause, Session().Settings().server, RegionName(world(), region))) {
    ShowNotice(*notice, false);
  }
  if (ui && !recovering) ui->SetConnectionStatusText("");
}

void LobbyManager::ShowNotice(const LobbyNotice& notice, bool keepOnMasterArrival) {
  keepFailureOnMasterArrival = keepOnMasterArrival;
  if (LobbyUIManager* ui = world().TryGet<LobbyUIManager>()) ui->SetJoinFailedReason(notice.key, notice.values);
}

// ---- the room service's address ------------------------------------------------------------------

void LobbyManager::OnServerAddressEdited() {
  LobbyUIManager* ui = world().TryGet<LobbyUIManager>();
  if (!ui) return;
  std::string typed = ui->GetInputServerAddressText();
  // Blanks around a pasted address are not part of it.
  auto first = typed.find_first_not_of(" \t");
  typed = first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
  ui->SetInputServerAddressText(typed);
  std::string host;
  std::uint16_t port = 0;
  if (!typed.empty() && !roomservice::ParseServerAddress(typed, host, port)) {
    ShowNotice({"LOBBY_ERR_SERVER_ADDRESS_BAD", {{"address", typed}}}, true);
    return;
  }
  RoomSession& session = Session();
  Settings& settings = world().Get<Settings>();
  bool changed =
      typed != (settings.HasKey(RoomSession::SERVER_ADDRESS_KEY) ? settings.GetString(RoomSession::SERVER_ADDRESS_KEY)
                                                                 : std::string());
  if (changed) {
    settings.SetString(RoomSession::SERVER_ADDRESS_KEY, typed);
    SaveSettings(world());
  }
  if (session.AddressGivenAtStart()) {
    if (changed) ShowNotice({"LOBBY_SERVER_FIXED_AT_START", {{"address", session.Settings().server}}}, true);
    return;
  }
  roomservice::RoomClient& client = session.Client();
  bool betweenRoomActions =
      !isJoinRoomRoutineRunning && !client.InRoom() &&
      (!client.IsConnected() || client.State() == roomservice::ClientState::ConnectedToMasterServer ||
       client.State() == roomservice::ClientState::JoinedLobby);
  if (!betweenRoomActions) {
    if (changed) ShowNotice({"LOBBY_SERVER_SAVED_NEXT_START", {}}, true);
    return;
  }
  // The line may still explain an address typed before this one.
  ui->SetJoinFailedText("");
  if (typed == session.ChosenAddress() && client.IsConnected()) return;
  // Another service, or the same one again after it could not be reached.
  Log::Info("Room service: " + (typed.empty() ? std::string("this machine") : typed));
  session.UseServerAddress(typed);
  if (client.IsConnected()) {
    // The disconnect handler connects to the new service.
    changeServer = true;
    session.Disconnect();
  } else {
    session.Disconnect();  // drops a connection that still waits for the service on this machine
    Connect();
  }
}

void LobbyManager::LogDisconnectCauses(roomservice::DisconnectCause cause) {
  if (cause == roomservice::DisconnectCause::MaxCcuReached) {
    FBAManager::Of(world()).LogEvent(FBAManager::LOBBY_MANAGER_DISCONNECT_MAX_CCU, "LobbyMaxCCU",
                                     roomservice::DisconnectCauseName(cause));
  }
}

bool LobbyManager::CanRecoverFromDisconnect(roomservice::DisconnectCause cause) {
  Log::Info(std::string("Cause of Disconecton Lobby: ___-----___--->>> ") + roomservice::DisconnectCauseName(cause));
  if (!IsRecoverableDisconnect(cause)) return false;
  FBAManager::Of(world()).LogEvent(FBAManager::LOBBY_MANAGER_DISCONNECT_RECOVERABLE);
  return true;
}

void LobbyManager::Recover() { RecoverRoomConnection(Session()); }

}  // namespace bq
