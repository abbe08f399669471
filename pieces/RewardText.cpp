#include "pieces/RewardText.h"

#include <algorithm>

#include "core/Accessibility.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/platform/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bq {

void RewardText::Start() {
  if (!text) text = Ref<Text>(gameObject().GetComponentInChildren<Text>());
  if (Text* label = text.Get(); label && !rewardTexts.empty()) {
    int index = world().random.Range(0, static_cast<int>(rewardTexts.size()));
    const std::string& chosen = rewardTexts[static_cast<std::size_t>(index)];
    // Looked up as it shows, so a language picked after the scene was built is the one shown.
    const Localization* localization = world().TryGet<Localization>();
    label->SetText(!localizationTable.empty() && localization
                       ? localization->GetLocalizedString(localizationTable, chosen)
                       : chosen);
  }
  StartCoroutine(FloatUpAndFade());
}

void RewardText::RemapReferences(const CloneMap& map) { text = map.Map(text); }

void RewardText::DestroyThis() { world().Destroy(gameObject()); }

Routine RewardText::FloatUpAndFade() {
  Vec3 start = transform().position();
  // With reduced motion the text stays where it appeared and only fades.
  float rise = ReducesMotion(world()) ? 0.0f : riseUnits;
  float startAlpha = text ? text->color.a : 1.0f;
  float elapsed = 0;
  while (elapsed < displaySeconds) {
    float progress = displaySeconds > 0 ? elapsed / displaySeconds : 1.0f;
    transform().SetPosition({start.x, start.y + rise * progress, start.z});
    if (Text* label = text.Get()) label->color.a = startAlpha * (1.0f - progress);
    PinLabelToObject();
    co_await NextFrame{};
    elapsed += world().time.deltaTime;
  }
  DestroyThis();
}

void RewardText::PinLabelToObject() {
  Text* label = text.Get();
  Camera* camera = Camera::Main(world());
  if (!label || !camera) return;
  RectTransform* rect = label->gameObject().GetComponent<RectTransform>();
  if (!rect || rect->IsDrivenByCanvas()) return;
  Vec3 screen = camera->WorldToScreenPoint(transform().position());
  if (RectTransform* parent = rect->ParentRect()) {
    // Anchored at the parent's pivot, the anchored position is the point in the parent's space.
    rect->anchorMin = rect->anchorMax = parent->pivot;
    rect->anchoredPosition = parent->ScreenToLocal(screen.xy());
  } else {
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = screen.xy();
  }
}

}  // namespace bq
