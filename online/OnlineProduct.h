#pragma once
// OnlineProduct: the networked piece of the online match, derived from Product. Every piece
// exists twice: on the device that created it (its owner, whose player's turn it was) and as the
// copy the room service made on the other device. On top of the local piece it
//   - tells the other device that it is placed ("OnlineProductCollided", sent by the match
//     controller once the owner's pile rests after the piece's first contact), whose copy then
//     runs the same contact handling (the placement report there); the copy's own contacts do
//     not place it, since the copy lags behind its owner;
//   - ends the game on both devices when it enters the loss zone "DeathZone" during play, or
//     enters the top zone "DeathZoneTop" again after having left it, or is still inside the top
//     zone half a second after its first contact (it overflows the bin);
//   - attaches the appear effect on both devices when it is created.
// The owner's device decides the loss for its piece and tells the other ("OnlineTriggerEnter",
// with the loser); the copy's own trigger areas and top-zone check are not consulted, because the
// copy lags behind its owner and the two devices would otherwise end games the other does not.
#include <memory>

#include "engine/Ref.h"
#include "online/NetworkView.h"
#include "pieces/Product.h"

namespace bq {

class OnlineProduct : public Product, public NetworkInstantiateHandler {
 public:
  static constexpr const char* DEATH_ZONE = "DeathZone";
  static constexpr const char* DEATH_ZONE_TOP = "DeathZoneTop";
  static constexpr const char* ONLINE_PRODUCT_COLLIDED = "OnlineProductCollided";
  static constexpr const char* ONLINE_TRIGGER_ENTER = "OnlineTriggerEnter";
  // How long after its first contact a piece may still be inside the top zone.
  static constexpr int TOP_ZONE_CHECK_MS = 500;

  OnlineProduct() = default;
  // The piece component of a local template, taken over with all its settings.
  explicit OnlineProduct(const Product& local) : Product(local) {}

  std::unique_ptr<Component> Clone() const override { return std::make_unique<OnlineProduct>(*this); }

  bool hasItemLeftDeathzoneTop = false;
  Ref<GameObject> appearEffect;  // template cloned as a child when the piece is created

  void ProductCollide() override;
  // On the owner's device: the piece is placed and the pile rests; the other device's copy
  // takes its placement from this.
  void ReportPlacement();
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  void FellOutOfBin() override;
  void OnNetworkInstantiate(const roomservice::NetworkObject& info) override;

  void Awake() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  // This device owns the piece (created it), or the piece is not networked at all.
  bool IsOwnedHere() const;
  void CheckForLeftDeathzone();
  void OnlineProductCollided();
  void OnlineTriggerEnter(const roomservice::RemoteCallInfo& call);
  // The copy's placement comes from its owner's report (set while that report is handled).
  bool isHandlingOwnersReport_ = false;
  // Ends the game here and on the other device.
  void EndGameEverywhere();
};

}  // namespace bq
