#pragma once
namespace bq {
class World;
// Build index 0: local play (home screen, one- and two-player matches).
void BuildHomeScene(World& world);
// The objects kept across scene loads (the sound player, the ads controller), made by whichever
// scene starts first; later copies remove themselves.
void BuildKeptObjects(World& world);
}  // namespace bq
