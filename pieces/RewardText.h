#pragma once
// RewardText: the floating text shown where a piece was placed. At start its label shows one of
// `rewardTexts`, drawn uniformly; for `displaySeconds` the object then rises by `riseUnits` while
// the label fades out (with reduce motion on, core/Accessibility.h, it stays where it is), and at
// the end the object destroys itself (DestroyThis).
//
// The label is a UI Text (drawn in screen space by its canvas); while the text is shown its
// rectangle is kept on the screen point of this object's world position, so the text stays over
// the piece whatever the camera does.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace bq {

class Text;

class RewardText : public ComponentOf<RewardText> {
 public:
  Ref<Text> text;                        // the label, set with the template (else found in the children at start)
  std::vector<std::string> rewardTexts;  // set with the template; one of them is shown
  std::string localizationTable;         // set: rewardTexts are keys of this table, looked up when shown
  float displaySeconds = 1.0f;           // scaled seconds from start to DestroyThis
  float riseUnits = 0.6f;                // world units the text floats up while shown

  void Start() override;
  // A clone writes its own label, not the template's.
  void RemapReferences(const CloneMap& map) override;
  // Destroys the text's own scene object.
  void DestroyThis();

 private:
  Routine FloatUpAndFade();
  void PinLabelToObject();
};

}  // namespace bq
