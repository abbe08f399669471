// Seeded headless matches of the computer against itself at each pair of levels, and of each
// level against a scripted player that lets every piece fall straight down from the spawn point
// at the centre of the bin, unturned. Prints the table of win rates (and writes it to --out).
//
//   bench_game_level_match [--games N] [--first-seed S] [--pairing NAME] [--out FILE]
//
// The real home scene plays: the match controller's computer (Player2) takes the level of the
// opponent template; Player1's pieces are taken by a clone of the same template at the other
// level (or by the scripted drop) when the match hands them over, and the hand-over screen is
// tapped once the pile rests. Seats alternate from game to game. A game that has not ended after
// MAX_GAME_SECONDS of game time is a draw. Each game runs in a fresh world seeded with its number,
// so a row repeats exactly.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/runner/EngineSetup.h"
#include "engine/ui/Button.h"
#include "opponent/AIPlayer2.h"
#include "opponent/ComputerLevel.h"
#include "pieces/Product.h"
#include "presentation/UiManager.h"
#include "scenes/Scenes.h"

namespace bq {
namespace {

constexpr double MAX_GAME_SECONDS = 900;
constexpr float FRAME = 1.0f / 60.0f;

// Who takes a seat: a level of the computer, or the scripted drop (no level).
using Seat = std::optional<ComputerLevel>;

std::string SeatName(const Seat& seat) { return seat ? ToString(*seat) : "scripted"; }

enum class Outcome { FirstWins, SecondWins, Draw };

// One game: `first` and `second` are the two contestants; `firstIsPlayer1` seats them.
Outcome PlayGame(std::uint64_t seed, const Seat& first, const Seat& second, bool firstIsPlayer1,
                 const std::filesystem::path& folder) {
  World world(seed);
  EngineOptions options;
  options.headless = true;
  options.paths = TestPaths(folder.string());
  options.startLocale = "en";
  AddEngineSystems(world, options);
  RegisterScenes(world);
  world.LoadSceneNow(0);
  world.Frame(FRAME);

  const Seat& player1 = firstIsPlayer1 ? first : second;
  const Seat& player2 = firstIsPlayer1 ? second : first;
  GameManager* match = world.TryGet<GameManager>();
  if (match == nullptr || !player2) return Outcome::Draw;  // the match's own computer cannot be scripted
  GameObject* opponentTemplate = match->aiPlayer.Get();
  if (auto* ai = opponentTemplate ? opponentTemplate->GetComponent<AIPlayer2>() : nullptr) ai->level = *player2;
  match->PrepareGame1PlayerMode();

  GameObject* handled = nullptr;
  bool tapped = false;
  while (world.time.unscaledTime < MAX_GAME_SECONDS) {
    world.Frame(FRAME);
    if (match->gameState == GameState::Lost) {
      bool player1Won = match->player1Score > match->player2Score;
      return player1Won == firstIsPlayer1 ? Outcome::FirstWins : Outcome::SecondWins;
    }
    if (match->currentPlayer == PlayerState::Player1 && match->IsTochControlActive() && !match->itemsInScene.empty()) {
      tapped = false;
      GameObject* piece = match->itemsInScene.back().item.Get();
      if (piece == nullptr || piece == handled) continue;
      handled = piece;
      match->SetTochControlActive(false);
      if (player1) {
        GameObject& clone = world.Instantiate(*opponentTemplate);
        auto* ai = clone.GetComponent<AIPlayer2>();
        ai->level = *player1;
        ai->Play(match->itemsInScene);
      } else if (auto* product = piece->GetComponent<Product>()) {
        product->OnAIUntouche();
      }
    }
    if (match->currentPlayer == PlayerState::Player2 && !tapped) {
      UiManager* ui = world.TryGet<UiManager>();
      Button* tap = ui ? ui->btnTapIfReady.Get() : nullptr;
      if (tap != nullptr && tap->gameObject().activeInHierarchy() && tap->enabled()) {
        tapped = true;
        match->ContineuNextPlayer();
      }
    }
  }
  return Outcome::Draw;
}

struct Pairing {
  Seat first;
  Seat second;
};

std::string PairingName(const Pairing& pairing) { return SeatName(pairing.first) + "-vs-" + SeatName(pairing.second); }

std::vector<Pairing> AllPairings() {
  std::vector<Pairing> all;
  for (std::size_t a = 0; a < std::size(ALL_COMPUTER_LEVELS); ++a) {
    for (std::size_t b = a + 1; b < std::size(ALL_COMPUTER_LEVELS); ++b) {
      all.push_back({ALL_COMPUTER_LEVELS[b], ALL_COMPUTER_LEVELS[a]});
    }
  }
  for (ComputerLevel level : ALL_COMPUTER_LEVELS) all.push_back({level, std::nullopt});
  return all;
}

}  // namespace
}  // namespace bq

int main(int argc, char** argv) {
  using namespace bq;
  int games = 200;
  std::uint64_t firstSeed = 1;
  std::string only;
  std::string out;
  for (int index = 1; index + 1 < argc; index += 2) {
    std::string flag = argv[index];
    std::string value = argv[index + 1];
    if (flag == "--games") {
      games = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    } else if (flag == "--first-seed") {
      firstSeed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (flag == "--pairing") {
      only = value;
    } else if (flag == "--out") {
      out = value;
    } else {
      std::fprintf(stderr, "unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  Log::SetQuiet(true);
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("binquake-level-match-" + std::to_string(::getpid()));
  std::string table = "pairing (first vs second)        games  first wins  second wins  draws  first win rate\n";
  std::printf("%s", table.c_str());
  for (const Pairing& pairing : AllPairings()) {
    if (!only.empty() && PairingName(pairing) != only) continue;
    int firstWins = 0;
    int secondWins = 0;
    int draws = 0;
    for (int game = 0; game < games; ++game) {
      // The scripted player can only sit in Player1's seat (the match's own computer is Player2).
      bool firstIsPlayer1 = pairing.second ? game % 2 == 0 : false;
      Outcome outcome = PlayGame(firstSeed + static_cast<std::uint64_t>(game), pairing.first, pairing.second,
                                 firstIsPlayer1, folder / std::to_string(game));
      (outcome == Outcome::FirstWins ? firstWins : outcome == Outcome::SecondWins ? secondWins : draws) += 1;
    }
    char line[256];
    std::snprintf(line, sizeof line, "%-32s %5d  %10d  %11d  %5d  %13.1f %%\n", PairingName(pairing).c_str(), games,
                  firstWins, secondWins, draws, games > 0 ? 100.0 * firstWins / games : 0.0);
    std::printf("%s", line);
    std::fflush(stdout);
    table += line;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!out.empty()) std::ofstream(out) << table;
  return 0;
}
