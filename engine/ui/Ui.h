#pragma once
// The UI toolkit's interface in one include: canvases and rect transforms (layout), graphics
// (UiImage, Text), controls (Button, Toggle, Dropdown, InputField), pointer events and hit filters,
// the UiSystem that delivers input and draws, and the factory for the standard look.
// The image component is UiImage (bq::Image is the CPU picture of engine/platform/Image.h).
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HitFilter.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"
