/*
 * Gives the lobby controller simple setters and getters for the lobby screen's texts, fields and
 * buttons. Several labels can show one of a few localized bindings: a setter enables one and
 * disables its siblings, or disables them all and writes free text. The controller chooses a
 * binding by a fixed word such as "joinRandom". Widget references may be empty; setters then skip
 * the widget and getters return an empty string.
 */
#include "online/LobbyUIManager.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "online/LobbyTexts.h"

namespace bq {
namespace {

constexpr const char* NO_MATCH_FOUND = "no match found";

bool EndsWithNoMatchFound(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string ending = NO_MATCH_FOUND;
  // The length test comes first because the subtraction would wrap around for a shorter text, such
  // as the empty one that clears the line. In "Sorry: No match found", 21 characters long, the
  // comparison starts at 7.
  return lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
}

void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (Text* target = label.Get()) target->SetText(text);
}

void DisableAll(const std::vector<Ref<LocalizedString>>& bindings) {
  for (const auto& binding : bindings) {
    if (LocalizedString* each = binding.Get()) each->SetEnabled(false);
  }
}

}  // namespace

void LobbyUIManager::Awake() {
  if (!ClaimSingleInstance(*this)) return;
  RegisterOperation("OnRoomNameChanged", [this] { OnRoomNameChanged(); });
  RegisterOperation("CloseLobbyScreen", [this] { CloseLobbyScreen(); });
  RegisterOperation("OpenLobbyScreen", [this] { OpenLobbyScreen(); });
}

void LobbyUIManager::ShowBinding(const Ref<LocalizedString>& chosen,
                                 const std::vector<Ref<LocalizedString>>& bindings) {
  // The chosen binding is left out so that it is not switched off and on again. If it is empty,
  // the others still go off and nothing replaces them.
  for (const auto& binding : bindings) {
    if (LocalizedString* each = binding.Get(); each && each != chosen.Get()) each->SetEnabled(false);
  }
  if (LocalizedString* shown = chosen.Get()) {
    shown->SetEnabled(true);
    // Needed even when the binding was already enabled, because its entry or values may have
    // changed.
    shown->RefreshString();
  }
}

void LobbyUIManager::SetConnectionStatusText(const std::string& _txt, const std::optional<std::string>& val) {
  std::vector<Ref<LocalizedString>> bindings{LS_tmpConnectionStatus_connectionReady,
                                             LS_tmpConnectionStatus_waitForOpponent};
  if (_txt == "watingForOpponent" && val && !val->empty()) {
    // Stored before the binding is shown, because showing it refreshes the text.
    connectionStatusParamenter1 = *val;
    ShowBinding(LS_tmpConnectionStatus_waitForOpponent, bindings);
  } else if (_txt == "readyCreateJoinRoom") {
    ShowBinding(LS_tmpConnectionStatus_connectionReady, bindings);
  } else {
    // The bindings go off first, so that no localized entry stays in charge of a label that now
    // holds free text.
    DisableAll(bindings);
    SetLabel(tmpConnectionStatus, ShownStatusLine(world(), _txt));
  }
}

// An empty text takes the second branch, which disables both bindings and clears the label; a new
// attempt removes the last failure this way.
void LobbyUIManager::SetJoinFailedText(const std::string& _txt) {
  std::vector<Ref<LocalizedString>> bindings{LS_joinFailed_noMatchFound, LS_joinFailed_reason};
  if (EndsWithNoMatchFound(_txt)) {
    ShowBinding(LS_joinFailed_noMatchFound, bindings);
  } else {
    DisableAll(bindings);
    SetLabel(joinFailed, _txt);
  }
}

void LobbyUIManager::SetJoinFailedReason(const std::string& key, LocalizedArguments values) {
  LocalizedString* reason = LS_joinFailed_reason.Get();
  if (!reason) return;
  // Values and entry are both set before ShowBinding refreshes the text, so the line is not built
  // from the previous failure.
  failureValues = std::move(values);
  reason->SetEntry(reason->table, key);
  ShowBinding(LS_joinFailed_reason, {LS_joinFailed_noMatchFound, LS_joinFailed_reason});
}

std::string LobbyUIManager::GetInputServerNameText() const { return serverName ? serverName->text() : std::string(); }
void LobbyUIManager::SetServerNameText(const std::string& _txt) { SetLabel(serverName, _txt); }

void LobbyUIManager::SetInputNicknameText(const std::string& _txt) {
  if (InputField* field = nickname.Get()) field->SetText(_txt);
}
std::string LobbyUIManager::GetInputNicknameText() const { return nickname ? nickname->text() : std::string(); }

void LobbyUIManager::SetInputRoomNameText(const std::string& _txt) {
  if (InputField* field = roomName.Get()) field->SetText(_txt);
}
std::string LobbyUIManager::GetInputRoomNameText() const { return roomName ? roomName->text() : std::string(); }

void LobbyUIManager::SetInputServerAddressText(const std::string& _txt) {
  // Unlike the nickname and room name, the address is set without notifying the field's listeners,
  // so a value set by code does not look like typing.
  if (InputField* field = serverAddress.Get()) field->SetTextWithoutNotify(_txt);
}
std::string LobbyUIManager::GetInputServerAddressText() const {
  return serverAddress ? serverAddress->text() : std::string();
}

void LobbyUIManager::OnRoomNameChanged() {
  std::vector<Ref<LocalizedString>> bindings{LS_buttonJoinCreate_createRoom, LS_buttonJoinCreate_joinRoom};
  // This mirrors the test in JoinOrCreateRoom: an empty name creates a room, anything else, even a
  // single space, is joined by name. If only one of them changed, the button would announce the
  // wrong action.
  ShowBinding(GetInputRoomNameText().empty() ? LS_buttonJoinCreate_createRoom : LS_buttonJoinCreate_joinRoom, bindings);
}

void LobbyUIManager::SetRoomNameActive(bool _active) {
  if (InputField* field = roomName.Get()) field->SetInteractable(_active);
}

void LobbyUIManager::SetBtnCreateJoinRoomInteractable(bool _active) {
  if (Button* button = btnCreateRoom.Get()) button->SetInteractable(_active);
  // Locked together with the button, so the choice stays as it was while a room request is under
  // way.
  if (Toggle* toggle = begin.Get()) toggle->SetInteractable(_active);
}

void LobbyUIManager::SetBtnJoinRoomInteractable(bool _active) {
  if (Button* button = btnJoinRoom.Get()) button->SetInteractable(_active);
}

// The word names the situation and the label says what a press does in it: during "joinRoutine" a
// press aborts the search. An unknown word leaves the label unchanged.
void LobbyUIManager::SetBtnJoinRoomText(const std::string& _txt) {
  std::vector<Ref<LocalizedString>> bindings{LS_buttonJoinRandom_joinRandomText, LS_buttonJoinRandom_leaveText,
                                             LS_buttonJoinRandom_abortText};
  if (_txt == "joinRandom") {
    ShowBinding(LS_buttonJoinRandom_joinRandomText, bindings);
  } else if (_txt == "leaveRoom") {
    ShowBinding(LS_buttonJoinRandom_leaveText, bindings);
  } else if (_txt == "joinRoutine") {
    ShowBinding(LS_buttonJoinRandom_abortText, bindings);
  }
}

void LobbyUIManager::CloseLobbyScreen() {
  if (GameObject* screen = lobbyScreen.Get()) screen->SetActive(false);
}

void LobbyUIManager::OpenLobbyScreen() {
  if (GameObject* screen = lobbyScreen.Get()) screen->SetActive(true);
}

void LobbyUIManager::Dump(nlohmann::json& out) const {
  // Only the registered instance reports, so another one does not overwrite the same keys.
  if (!world().services().Is(*this)) return;
  // A json value is null until its first key is set, so a group whose widgets are all absent is
  // written as null, not as an empty object.
  nlohmann::json screens;
  if (lobbyScreen) screens["lobbyScreen"] = lobbyScreen->activeSelf();
  out["screens"] = screens;
  nlohmann::json labels;
  auto label = [&](const char* field, const Ref<Text>& text) {
    if (text) labels[field] = text->text();
  };
  label("tmpConnectionStatus", tmpConnectionStatus);
  label("buttonJoinCreateText", buttonJoinCreateText);
  label("buttonJoinRoomText", buttonJoinRoomText);
  label("serverName", serverName);
  label("joinFailed", joinFailed);
  if (nickname) labels["nickname"] = nickname->text();
  if (roomName) labels["roomName"] = roomName->text();
  if (serverAddress) labels["serverAddress"] = serverAddress->text();
  out["labels"] = labels;
  nlohmann::json controls;
  if (btnCreateRoom) controls["btnCreateRoom"] = btnCreateRoom->interactable();
  if (btnJoinRoom) controls["btnJoinRoom"] = btnJoinRoom->interactable();
  if (roomName) controls["roomName"] = roomName->interactable();
  if (begin) {
    controls["begin"] = begin->interactable();
    controls["beginIsOn"] = begin->isOn();
  }
  if (region) {
    controls["region"] = region->value();
    controls["regionOptions"] = region->options();
  }
  out["controls"] = controls;
}

}  // namespace bq
