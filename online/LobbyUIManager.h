#pragma once
// LobbyUIManager: the lobby screen's controls (status line, nickname and room-name fields, the
// create/join button, the join button, the server label, the failure line, the `begin` toggle,
// the region dropdown, the server-address field) and the keys the lobby controller passes,
// turned into localized labels.
// It only shows; it calls nothing back. Found as the world's LobbyUIManager.
//
// A label with several localized bindings shows the one refreshed last; only that binding stays
// enabled, so a change of language refreshes the text that is shown and no other.
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/platform/LocalizedFormat.h"

namespace bq {

class Text;
class Button;
class InputField;
class Toggle;
class Dropdown;
class LocalizedString;

class LobbyUIManager : public ComponentOf<LobbyUIManager> {
 public:
  // Set by the scene.
  Ref<GameObject> lobbyScreen;
  Ref<Text> tmpConnectionStatus;
  Ref<LocalizedString> LS_tmpConnectionStatus_connectionReady;
  Ref<LocalizedString> LS_tmpConnectionStatus_waitForOpponent;
  Ref<InputField> nickname;
  Ref<InputField> roomName;
  Ref<Button> btnCreateRoom;
  Ref<Text> buttonJoinCreateText;
  Ref<LocalizedString> LS_buttonJoinCreate_createRoom;
  Ref<LocalizedString> LS_buttonJoinCreate_joinRoom;
  Ref<Button> btnJoinRoom;
  Ref<Text> buttonJoinRoomText;
  Ref<LocalizedString> LS_buttonJoinRandom_joinRandomText;
  Ref<LocalizedString> LS_buttonJoinRandom_leaveText;
  Ref<LocalizedString> LS_buttonJoinRandom_abortText;
  Ref<Text> serverName;
  Ref<Text> joinFailed;
  Ref<LocalizedString> LS_joinFailed_noMatchFound;
  // The failure line for a cause the lobby names in the player's language; its entry is chosen
  // by SetJoinFailedReason and shows `failureValues`.
  Ref<LocalizedString> LS_joinFailed_reason;
  // HOST or HOST:PORT of the room service; empty for the one on this machine.
  Ref<InputField> serverAddress;
  Ref<Toggle> begin;
  Ref<Dropdown> region;
  // Read by the waiting text: the room's name.
  std::string connectionStatusParamenter1;
  // Read by the failure line's localized reason.
  LocalizedArguments failureValues;

  void SetConnectionStatusText(const std::string& _txt, const std::optional<std::string>& val = std::nullopt);
  void SetJoinFailedText(const std::string& _txt);
  // The failure line shows the localized entry `key` with `values`.
  void SetJoinFailedReason(const std::string& key, LocalizedArguments values = {});
  std::string GetInputServerNameText() const;
  void SetServerNameText(const std::string& _txt);
  void SetInputNicknameText(const std::string& _txt);
  std::string GetInputNicknameText() const;
  void SetInputRoomNameText(const std::string& _txt);
  std::string GetInputRoomNameText() const;
  void SetInputServerAddressText(const std::string& _txt);
  std::string GetInputServerAddressText() const;
  void OnRoomNameChanged();
  void SetRoomNameActive(bool _active);
  void SetBtnCreateJoinRoomInteractable(bool _active);
  void SetBtnJoinRoomInteractable(bool _active);
  void SetBtnJoinRoomText(const std::string& _txt);
  void CloseLobbyScreen();
  void OpenLobbyScreen();

  void Awake() override;
  void Dump(nlohmann::json& out) const override;

 private:
  // Shows `chosen` on its label: it alone of `bindings` stays enabled, and it is refreshed now.
  static void ShowBinding(const Ref<LocalizedString>& chosen, const std::vector<Ref<LocalizedString>>& bindings);
};

}  // namespace bq
