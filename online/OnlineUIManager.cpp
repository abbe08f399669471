/*
 * Pushes the online match's texts, colours, sprites and visibility into scene objects held through
 * Ref handles. Each handle is resolved at the moment of the call, so one that gives null turns
 * that part of the call into a no-op. The small helpers at the top hold the null checks for
 * labels, plates and screens, and many of the public methods only pick the field to pass on. It
 * also keeps nicknames and readiness flags as its own state; a nickname has to be stored before
 * the text that shows it is refreshed. Dump writes the resulting state out as JSON.
 */
#include "online/OnlineUIManager.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace bq {
namespace {

// Whose turn it is shows on the name plates: full colour for the player to move, the other at
// the inactive alpha of 128/255.
constexpr float INACTIVE_ALPHA = 0.5019608f;

void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (Text* target = label.Get()) target->SetText(text);
}

// Tints the plate white and the name black at one shared alpha. The two lookups are independent,
// so a missing image still leaves the name updated.
void SetPlate(const Ref<GameObject>& plate, const Ref<Text>& name, bool active) {
  float alpha = active ? 1.0f : INACTIVE_ALPHA;
  if (GameObject* object = plate.Get()) {
    if (auto* image = object->GetComponent<UiImage>()) image->color = Color{1, 1, 1, alpha};
  }
  if (Text* label = name.Get()) label->color = Color{0, 0, 0, alpha};
}

void SetActive(const Ref<GameObject>& screen, bool active) {
  if (GameObject* object = screen.Get()) object->SetActive(active);
}

void ShowTapScreen(const Ref<Button>& button, bool enabled) {
  if (Button* tap = button.Get()) {
    // The object is activated only when it is off, but the enabled state below is applied in
    // either case.
    if (!tap->gameObject().activeSelf()) tap->gameObject().SetActive(true);
    // A disabled button is shown but does not react.
    tap->SetEnabled(enabled);
  }
}

}  // namespace

void OnlineUIManager::Awake() { ClaimSingleInstance(*this); }

void OnlineUIManager::SetMasterPlayerText(const std::string& _txt) { SetLabel(tmpPlayer1, _txt); }
void OnlineUIManager::SetOtherPlayerText(const std::string& _txt) { SetLabel(tmpPlayer2, _txt); }
void OnlineUIManager::SetScoreToMasterPlayer(const std::string& _txt) { SetLabel(scorePlayer1, _txt); }
void OnlineUIManager::SetScoreToOtherPlayer(const std::string& _txt) { SetLabel(scorePlayer2, _txt); }
void OnlineUIManager::SetMasterPlayerActive() { SetPlate(player1, tmpPlayer1, true); }
void OnlineUIManager::SetMasterPlayerInactive() { SetPlate(player1, tmpPlayer1, false); }
void OnlineUIManager::SetOtherPlayerActive() { SetPlate(player2, tmpPlayer2, true); }
void OnlineUIManager::SetOtherPlayerInactive() { SetPlate(player2, tmpPlayer2, false); }

void OnlineUIManager::ShowTapIfReadyScreen(const std::string& _nickname, bool _you) {
  ShowTapScreen(btnTapIfReady, _you);
  // Stored before the refresh at the end, because the localized text reads this field; the other
  // order would show the previous nickname.
  playerNickname = _nickname;
  // With _you true the local text is shown, the remote one is switched off and the button reacts;
  // with false it is the other way round and the button does not react.
  LocalizedString* shown = (_you ? tmpOLTapIfReadyLocal : tmpOLTapIfReadyRemote).Get();
  LocalizedString* hidden = (_you ? tmpOLTapIfReadyRemote : tmpOLTapIfReadyLocal).Get();
  // Only the binding shown stays enabled, so a change of language refreshes the right text.
  if (hidden) hidden->SetEnabled(false);
  if (shown) {
    shown->SetEnabled(true);
    // Refreshed explicitly so that the new nickname gets in even when this binding was already
    // enabled.
    shown->RefreshString();
  }
}

// Writes a plain string into the label and touches neither the localized bindings nor
// playerNickname.
void OnlineUIManager::ShowTapIfReadyScreen2(const std::string& _txt, bool _enabled) {
  ShowTapScreen(btnTapIfReady, _enabled);
  SetLabel(tmpTapIfReady, _txt);
}

// Brings the screen up like the two methods above, but leaves the button's enabled state as it
// was.
void OnlineUIManager::setCustomTextToTapIfReadyScreen(const std::string& _txt) {
  if (Button* tap = btnTapIfReady.Get(); tap && !tap->gameObject().activeSelf()) tap->gameObject().SetActive(true);
  SetLabel(tmpTapIfReady, _txt);
}

void OnlineUIManager::HiedTapIfReadyScreen() {
  if (Button* tap = btnTapIfReady.Get(); tap && tap->gameObject().activeSelf()) tap->gameObject().SetActive(false);
}

void OnlineUIManager::SetTapIfReadyEnabled(bool _enabled) {
  if (Button* tap = btnTapIfReady.Get()) tap->SetEnabled(_enabled);
}

void OnlineUIManager::SetWinnerInfoText(const std::string& _text) { SetLabel(winnerInfo, _text); }
void OnlineUIManager::SetBtnRevengeText(const std::string& _txt) { SetLabel(tmpRevenge, _txt); }
void OnlineUIManager::SetBtnRevengeInteractable(bool _interactable) {
  if (Button* button = btnRevenge.Get()) button->SetInteractable(_interactable);
}
void OnlineUIManager::SetBtnRevengeActive(bool _active) {
  if (Button* button = btnRevenge.Get()) button->gameObject().SetActive(_active);
}

void OnlineUIManager::ShowConnectionNotice(const std::string& key, const std::string& nickname) {
  // Set first, since the refresh below builds a text that may show this name.
  noticeNickname = nickname;
  SetActive(connectionNotice, true);
  if (LocalizedString* text = connectionNoticeText.Get()) {
    text->SetEnabled(true);
    // The text keeps its own table when it has one; with an empty table name the key is looked up
    // in "UI".
    text->SetEntry(text->table.empty() ? "UI" : text->table, key);
    text->RefreshString();
  }
}

void OnlineUIManager::HideConnectionNotice() { SetActive(connectionNotice, false); }

void OnlineUIManager::SetPlayerScreenActive() { SetActive(playScreen, true); }
void OnlineUIManager::SetPlayerScreenInactive() { SetActive(playScreen, false); }
void OnlineUIManager::SetGameOverScreenActie() { SetActive(gameoverScreen, true); }
void OnlineUIManager::SetGameOverScreenInactie() { SetActive(gameoverScreen, false); }
void OnlineUIManager::SetGameOverScreenPlayerInRoomText(const std::string& _txt) {
  SetLabel(playerInRoomGameOverScreen, _txt);
}

void OnlineUIManager::SetPlayer1GameOverScreenReady(bool _isReady) {
  // The flag is kept even when the mark's image is missing, because Dump reports readiness from
  // the flag and not from the sprite.
  player1IsReady = _isReady;
  if (UiImage* mark = player1Ready.Get()) mark->sprite = _isReady ? hook : questmark;
}

void OnlineUIManager::SetPlayer2GameOverScreenReady(bool _isReady) {
  player2IsReady = _isReady;
  if (UiImage* mark = player2Ready.Get()) mark->sprite = _isReady ? hook : questmark;
}

// Changes visibility only. The sprites and readiness flags stay, so a hidden mark keeps its last
// state and Dump still reports it.
void OnlineUIManager::SetGameOverScreenReadyMarksShown(bool player1, bool player2) {
  if (UiImage* mark = player1Ready.Get()) mark->gameObject().SetActive(player1);
  if (UiImage* mark = player2Ready.Get()) mark->gameObject().SetActive(player2);
}

void OnlineUIManager::Dump(nlohmann::json& out) const {
  // Only the instance the world's services know writes here; another one leaves the output
  // untouched instead of overwriting the same keys.
  if (!world().services().Is(*this)) return;
  nlohmann::json screens;
  // Unset references are skipped, so a missing key means there is no such object, while false
  // means it exists but is off.
  if (playScreen) screens["playScreen"] = playScreen->activeSelf();
  if (btnTapIfReady) {
    // Counts the parents too: a button that is on under an inactive parent reports false. The play
    // screen above reports just its own flag.
    screens["btnTapIfReady"] = btnTapIfReady->gameObject().activeInHierarchy();
    screens["btnTapIfReadyEnabled"] = btnTapIfReady->enabled();
  }
  if (gameoverScreen) screens["gameoverScreen"] = gameoverScreen->activeSelf();
  if (btnRevenge) {
    screens["btnRevengeInteractable"] = btnRevenge->interactable();
    screens["btnRevenge"] = btnRevenge->gameObject().activeSelf();
  }
  if (connectionNotice) screens["connectionNotice"] = connectionNotice->activeInHierarchy();
  out["screens"] = screens;
  nlohmann::json labels;
  // Reads the text back from the widget, so the output holds what the label has now, whichever
  // method or binding put it there.
  auto label = [&](const char* field, const Ref<Text>& text) {
    if (text) labels[field] = text->text();
  };
  label("tmpPlayer1", tmpPlayer1);
  label("scorePlayer1", scorePlayer1);
  label("tmpPlayer2", tmpPlayer2);
  label("scorePlayer2", scorePlayer2);
  label("tmpTapIfReady", tmpTapIfReady);
  label("winnerInfo", winnerInfo);
  label("tmpRevenge", tmpRevenge);
  label("playerInRoomGameOverScreen", playerInRoomGameOverScreen);
  label("tmpConnectionNotice", tmpConnectionNotice);
  out["labels"] = labels;
  out["player1Ready"] = player1IsReady ? "hook" : "questmark";
  out["player2Ready"] = player2IsReady ? "hook" : "questmark";
  out["playerNickname"] = playerNickname;
}

}  // namespace bq
