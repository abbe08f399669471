#pragma once
// The HUD's preview of the piece that comes next: the next piece's sprite, drawn small in a frame.
// It shows what the match's draw holds next (GameManager::NextPiece), in every mode; outside a
// match the frame is hidden. The component sits on an object that stays active with the HUD, the
// frame below it. The state dump shows the piece it draws as "nextPiecePreview".
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class UiImage;

class NextPiecePreview : public ComponentOf<NextPiecePreview> {
 public:
  Ref<GameObject> frame;  // hidden while there is nothing to show
  Ref<UiImage> picture;   // the next piece's sprite, its aspect kept

  const std::string& shownPiece() const { return shownPiece_; }

  void Update() override;
  void Dump(nlohmann::json& out) const override;
  void RemapReferences(const CloneMap& map) override {
    frame = map.Map(frame);
    picture = map.Map(picture);
  }

 private:
  std::string shownPiece_;
};

}  // namespace bq
