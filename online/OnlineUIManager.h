#pragma once
// OnlineUIManager: the screens of the online match: the play screen with both players' name
// plates and scores, the tap-if-ready screen between turns, and the online game-over screen with
// the result, the readiness marks and the rematch and lobby buttons. It only shows; the online
// match controller decides. Found as the world's OnlineUIManager.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class Text;
class Button;
class UiImage;
class LocalizedString;
class Texture;

class OnlineUIManager : public ComponentOf<OnlineUIManager> {
 public:
  // Set by the scene.
  Ref<GameObject> playScreen;
  Ref<Text> tmpPlayer1;
  Ref<GameObject> player1;
  Ref<Text> scorePlayer1;
  Ref<Text> tmpPlayer2;
  Ref<GameObject> player2;
  Ref<Text> scorePlayer2;
  Ref<Button> btnTapIfReady;
  Ref<Text> tmpTapIfReady;
  Ref<GameObject> gameoverScreen;
  Ref<Text> winnerInfo;
  Ref<Text> tmpRevenge;
  Ref<Button> btnRevenge;  // the rematch button (tmpRevenge is its label)
  Ref<Text> playerInRoomGameOverScreen;
  Ref<UiImage> player1Ready;
  Ref<UiImage> player2Ready;
  std::shared_ptr<Texture> questmark;
  std::shared_ptr<Texture> hook;
  Ref<LocalizedString> tmpOLTapIfReadyLocal;
  Ref<LocalizedString> tmpOLTapIfReadyRemote;
  // The notice about a dropped connection (this device's or the other player's), over the play
  // screen; its text is a localized entry that may show noticeNickname.
  Ref<GameObject> connectionNotice;
  Ref<Text> tmpConnectionNotice;
  Ref<LocalizedString> connectionNoticeText;
  // Read by the tap-if-ready texts.
  std::string playerNickname;
  // Read by the connection notice.
  std::string noticeNickname;

  void SetMasterPlayerText(const std::string& _txt);
  void SetOtherPlayerText(const std::string& _txt);
  void SetScoreToMasterPlayer(const std::string& _txt);
  void SetScoreToOtherPlayer(const std::string& _txt);
  void SetMasterPlayerActive();
  void SetMasterPlayerInactive();
  void SetOtherPlayerActive();
  void SetOtherPlayerInactive();
  void ShowTapIfReadyScreen(const std::string& _nickname, bool _you);
  void ShowTapIfReadyScreen2(const std::string& _txt, bool _enabled);
  void setCustomTextToTapIfReadyScreen(const std::string& _txt);
  void HiedTapIfReadyScreen();
  // The tap-if-ready button shown as it is, usable or not (held while a connection is down).
  void SetTapIfReadyEnabled(bool _enabled);
  void SetWinnerInfoText(const std::string& _text);
  void SetBtnRevengeText(const std::string& _txt);
  void SetBtnRevengeInteractable(bool _interactable);
  // The rematch button is hidden when the other player is gone.
  void SetBtnRevengeActive(bool _active);
  void ShowConnectionNotice(const std::string& key, const std::string& nickname);
  void HideConnectionNotice();
  void SetPlayerScreenActive();
  void SetPlayerScreenInactive();
  void SetGameOverScreenActie();
  void SetGameOverScreenInactie();
  void SetGameOverScreenPlayerInRoomText(const std::string& _txt);
  void SetPlayer1GameOverScreenReady(bool _isReady);
  void SetPlayer2GameOverScreenReady(bool _isReady);
  // The readiness marks beside the list's rows; a player who has left the room has none.
  void SetGameOverScreenReadyMarksShown(bool player1, bool player2);

  void Awake() override;
  void Dump(nlohmann::json& out) const override;

 private:
  bool player1IsReady = false;
  bool player2IsReady = false;
};

}  // namespace bq
