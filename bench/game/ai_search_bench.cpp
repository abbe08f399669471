// The computer's placement search, plain (one world box query per candidate and angle) against
// the game's fast form, on the same piles:
//   EmptyBin      the game's bin with nothing in it (the search ends in the second row);
//   HalfFullBin   the bin half filled with the catalogue's pieces, dropped and settled by physics;
//   AllBlocked    every candidate of the 5000 blocked: the catalogue's pieces stacked over the
//                 whole grid (up to y = 26.5), the worst case the game can meet;
//   AllBlockedRing  every candidate blocked at every angle only by shapes around it (a lattice of
//                 small discs, a thin stick): no shape comes near the stick's centre, so no
//                 candidate is settled cheaply; an adversarial case, for the record;
//   NearlyAllBlocked  the same stack up to y = 24.4 and air above: the search walks nearly the
//                 whole grid before the first free spot, and the hard level then looks through
//                 its band, at the top of the stack (its worst case).
// Each pile is searched by the plain and the fast search and by the easy and hard levels' choices
// (the hard one's worst case is the figure to watch: NearlyAllBlocked, where it walks nearly the
// whole grid and then its band). Each case reports the median and the fastest of its repetitions.
// Each pile is built once per process; the setups check that both forms agree on it and that the
// blocked piles really block all 5000 candidates.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "opponent/LevelSpots.h"
#include "opponent/PlacementGrid.h"
#include "opponent/PlacementSearch.h"

namespace bq {
namespace {

constexpr int PIECES_LAYER = 6;
// Where the hard level's pile ends: the spawn point (y 2.9) less the can's half height. The
// blocked piles go on above it; what lies there is left out of the surface, as in the game.
constexpr float HARD_CEILING = 2.9f - 0.256f;

struct PieceShape {
  std::vector<std::vector<Vec2>> polygons;
  std::vector<std::pair<Vec2, float>> circles;  // centre, radius
  Vec2 size;
};

// The catalogue's collider outlines (boxes as polygons, as the catalogue builds them).
std::vector<PieceShape> LoadCatalogueShapes() {
  std::vector<PieceShape> shapes;
  std::ifstream file(std::string(BINQUAKE_DATA_DIR) + "/pieces.json");
  if (!file) return shapes;
  nlohmann::json pieces = nlohmann::json::parse(file, nullptr, false);
  if (!pieces.is_array()) return shapes;
  for (const auto& piece : pieces) {
    PieceShape shape;
    shape.size = {piece["size"][0].get<float>(), piece["size"][1].get<float>()};
    for (const auto& collider : piece["colliders"]) {
      std::string type = collider.value("type", "");
      if (type == "polygon") {
        std::vector<Vec2> path;
        for (const auto& point : collider["points"]) path.push_back({point[0].get<float>(), point[1].get<float>()});
        shape.polygons.push_back(std::move(path));
      } else if (type == "box") {
        Vec2 center{collider["center"][0].get<float>(), collider["center"][1].get<float>()};
        Vec2 half{collider["size"][0].get<float>() * 0.5f, collider["size"][1].get<float>() * 0.5f};
        float angle = collider.value("angle", 0.0f);
        std::vector<Vec2> path;
        for (Vec2 corner :
             {Vec2{-half.x, -half.y}, Vec2{half.x, -half.y}, Vec2{half.x, half.y}, Vec2{-half.x, half.y}}) {
          path.push_back(center + Rotate(corner, angle));
        }
        shape.polygons.push_back(std::move(path));
      } else if (type == "circle") {
        Vec2 center{collider["center"][0].get<float>(), collider["center"][1].get<float>()};
        shape.circles.push_back({center, collider["radius"].get<float>()});
      }
    }
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

class Pile {
 public:
  Pile() : world(7) {
    Log::SetQuiet(true);
    physics = &world.AddSystem(std::make_unique<PhysicsWorld>(world));
  }

  void AddStaticBox(Vec2 center, Vec2 size) {
    GameObject& object = world.CreateObject("wall");
    object.SetLayer(PIECES_LAYER);
    object.transform().SetPosition({center.x, center.y, 0});
    object.AddComponent<BoxCollider2D>(size);
  }

  // The game's bin: walls, floor and rims on the pieces' layer.
  void AddBin() {
    AddStaticBox({-0.91f, -0.28f}, {0.12f, 2.36f});
    AddStaticBox({0.91f, -0.28f}, {0.12f, 2.36f});
    AddStaticBox({0, -1.4f}, {1.94f, 0.12f});
    AddStaticBox({-0.93f, 0.85f}, {0.16f, 0.1f});
    AddStaticBox({0.93f, 0.85f}, {0.16f, 0.1f});
  }

  GameObject& AddPiece(const PieceShape& shape, Vec2 at, float angle, bool dynamic) {
    GameObject& object = world.CreateObject("piece");
    object.SetLayer(PIECES_LAYER);
    object.transform().SetPosition({at.x, at.y, 0});
    object.transform().SetRotation(angle);
    if (dynamic) object.AddComponent<Rigidbody2D>().SetMass(0.4f);
    if (!shape.polygons.empty()) object.AddComponent<PolygonCollider2D>(shape.polygons);
    for (const auto& [center, radius] : shape.circles) {
      object.AddComponent<CircleCollider2D>(radius).SetOffset(center);
    }
    return object;
  }

  void AddDisc(Vec2 at, float radius) {
    GameObject& object = world.CreateObject("disc");
    object.SetLayer(PIECES_LAYER);
    object.transform().SetPosition({at.x, at.y, 0});
    object.AddComponent<CircleCollider2D>(radius);
  }

  void Settle(int frames) {
    for (int frame = 0; frame < frames; ++frame) world.Frame(1.0f / 60.0f);
  }

  World world;
  PhysicsWorld* physics = nullptr;
  Vec2 halfExtents{0.166f, 0.256f};  // the can, upright
};

std::unique_ptr<Pile> MakeEmptyBin() {
  auto pile = std::make_unique<Pile>();
  pile->AddBin();
  pile->Settle(1);
  return pile;
}

std::unique_ptr<Pile> MakeHalfFullBin() {
  auto pile = std::make_unique<Pile>();
  pile->AddBin();
  std::vector<PieceShape> shapes = LoadCatalogueShapes();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> x(-0.55f, 0.55f);
  std::uniform_real_distribution<float> angle(0, 360);
  for (int piece = 0; piece < 16 && !shapes.empty(); ++piece) {
    pile->AddPiece(shapes[static_cast<std::size_t>(piece) % shapes.size()], {x(random), 0.6f}, angle(random), true);
    pile->Settle(70);
  }
  pile->Settle(300);
  return pile;
}

PlacementRequest RequestFor(const Pile& pile) {
  PlacementRequest request;
  request.halfExtents = pile.halfExtents;
  return request;
}

// Fills holes until no candidate is free (each round adds a piece at the point the search found).
void BlockEverything(Pile& pile, const std::vector<PieceShape>& shapes, std::mt19937& random,
                     int candidates = PlacementGrid::MAX_CANDIDATES) {
  std::uniform_real_distribution<float> angle(0, 360);
  PlacementRequest request = RequestFor(pile);
  request.maxCandidates = candidates;
  for (int round = 0; round < 2000; ++round) {
    Placement free = FindPlacement(pile.world, request);
    if (!free.found) return;
    pile.AddPiece(shapes[static_cast<std::size_t>(round) % shapes.size()], free.point, angle(random), false);
    pile.Settle(1);
  }
}

// `top`: the rows of pieces go up to there; `blockedCandidates`: the holes among that many
// candidates are filled.
std::unique_ptr<Pile> MakeBlockedUpTo(float top, int blockedCandidates) {
  auto pile = std::make_unique<Pile>();
  pile->AddBin();
  std::vector<PieceShape> shapes = LoadCatalogueShapes();
  if (shapes.empty())
    shapes.push_back({{{{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}}, {}, {0.4f, 0.4f}});
  std::mt19937 random(5);
  std::uniform_real_distribution<float> angle(0, 360);
  std::uniform_real_distribution<float> jitter(-0.06f, 0.06f);
  std::size_t next = 0;
  // Rows and columns stepped by adding, as the pile was first laid out, so it stays the same pile.
  float y = -1.25f;
  while (y < top) {
    float x = -0.8f;
    while (x <= 0.81f) {
      pile->AddPiece(shapes[next++ % shapes.size()], {x + jitter(random), y + jitter(random)}, angle(random), false);
      x += 0.4f;
    }
    y += 0.33f;
  }
  pile->Settle(1);
  BlockEverything(*pile, shapes, random, blockedCandidates);
  return pile;
}

std::unique_ptr<Pile> MakeAllBlocked() { return MakeBlockedUpTo(26.9f, PlacementGrid::MAX_CANDIDATES); }

// Blocked up to row 257 (y about 24.4), free above: the search walks nearly the whole grid and
// then finds the air, where hard looks at every turn of every point in its band. Hard's worst.
constexpr int NEARLY_ALL_BLOCKED = 257 * 18;
std::unique_ptr<Pile> MakeNearlyAllBlocked() { return MakeBlockedUpTo(24.6f, NEARLY_ALL_BLOCKED); }

std::unique_ptr<Pile> MakeAllBlockedRing() {
  auto pile = std::make_unique<Pile>();
  // Discs between the grid points: the nearest lies 0.07 from each candidate, beyond the stick's
  // half width, yet the stick meets one at every angle.
  for (int row = -2; row < 290; ++row) {
    for (int column = -4; column <= 20; ++column) {
      pile->AddDisc({-0.8f + 0.1f * static_cast<float>(column), -1.19f + 0.1f * static_cast<float>(row)}, 0.03f);
    }
  }
  pile->halfExtents = {0.03f, 0.3f};
  pile->Settle(1);
  return pile;
}

Pile& Scene(int kind) {
  static std::unique_ptr<Pile> piles[5];
  if (!piles[kind]) {
    switch (kind) {
      case 0: piles[kind] = MakeEmptyBin(); break;
      case 1: piles[kind] = MakeHalfFullBin(); break;
      case 2: piles[kind] = MakeAllBlocked(); break;
      case 3: piles[kind] = MakeAllBlockedRing(); break;
      default: piles[kind] = MakeNearlyAllBlocked(); break;
    }
  }
  return *piles[kind];
}

const char* SceneName(int kind) {
  static const char* names[] = {"EmptyBin", "HalfFullBin", "AllBlocked", "AllBlockedRing", "NearlyAllBlocked"};
  return names[kind];
}

enum class Chooser { Reference, Fast, Easy, Hard };

const char* ChooserName(Chooser chooser) {
  static const char* names[] = {"Reference", "Fast", "Easy", "Hard"};
  return names[static_cast<int>(chooser)];
}

void Search(benchmark::State& state, int kind, Chooser chooser) {
  Pile& pile = Scene(kind);
  PlacementRequest request = RequestFor(pile);
  Placement reference = FindPlacementReference(pile.world, request);
  Placement quick = FindPlacement(pile.world, request);
  if (reference.found != quick.found || !(reference.point == quick.point) || reference.angle != quick.angle ||
      reference.candidatesTested != quick.candidatesTested) {
    state.SkipWithError("the fast search disagrees with the reference on this pile");
    return;
  }
  if ((kind == 2 || kind == 3) && reference.found) {
    state.SkipWithError("the blocked pile leaves a candidate free");
    return;
  }
  Random random(3);
  // On the nearly blocked pile the whole stack counts as the pile (the heavier surface to measure).
  float ceiling = kind == 4 ? 30.0f : HARD_CEILING;
  for (auto _ : state) {
    Placement placement;
    switch (chooser) {
      case Chooser::Reference: placement = FindPlacementReference(pile.world, request); break;
      case Chooser::Fast: placement = FindPlacement(pile.world, request); break;
      case Chooser::Easy: placement = ChooseEasySpot(pile.world, request, random); break;
      // The piece waits at the spawn point, above everything of the pile but the blocked piles'.
      // Hard looks one piece ahead (a next piece of the same size), as in the game.
      case Chooser::Hard: placement = ChooseHardSpot(pile.world, request, ceiling, request.halfExtents); break;
    }
    benchmark::DoNotOptimize(placement);
  }
  state.counters["candidates"] = reference.candidatesTested;
  state.SetLabel(std::string(SceneName(kind)) + (reference.found ? " found" : " none free"));
}

void RegisterAll() {
  for (int kind = 0; kind < 5; ++kind) {
    for (Chooser chooser : {Chooser::Reference, Chooser::Fast, Chooser::Easy, Chooser::Hard}) {
      std::string name = std::string("AiSearch/") + SceneName(kind) + "/" + ChooserName(chooser);
      benchmark::RegisterBenchmark(name.c_str(),
                                   [kind, chooser](benchmark::State& state) { Search(state, kind, chooser); })
          ->Unit(benchmark::kMicrosecond)
          ->Repetitions(7)
          // On a shared machine the fastest repetition is the steadier figure to compare by.
          ->ComputeStatistics(
              "min", [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); })
          ->ReportAggregatesOnly(true);
    }
  }
}

}  // namespace
}  // namespace bq

int main(int argc, char** argv) {
  bq::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
