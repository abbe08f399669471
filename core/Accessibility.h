#pragma once
// The player's choices that make the game easier to follow, kept in the settings store (1 on,
// 0 off, off when absent): reduce motion (the reward texts stay where they appear instead of
// flying up; the clouds and the butterfly keep still and the effects show one still frame; the
// pieces move as ever) and large text (every label a quarter larger, where it fits). Read where
// they take effect; presentation/AccessibilitySettings.h shows and changes them.
namespace bq {

class World;

constexpr const char* REDUCE_MOTION_KEY = "ReduceMotion";
constexpr const char* LARGE_TEXT_KEY = "LargeText";
// How much larger large text is than normal.
constexpr float LARGE_TEXT_SCALE = 1.25f;

bool ReducesMotion(const World& world);
bool UsesLargeText(const World& world);

}  // namespace bq
