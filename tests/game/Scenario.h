#pragma once
// Scenario runs: the real game (engine systems headless, the game's scenes) driven by a script,
// in this process. Returns the dumps the script asked for, as JSON.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/runner/EngineSetup.h"
#include "engine/runner/ScriptPlayer.h"
#include "scenes/Scenes.h"

namespace bq::test {

// The dump with this label; a test failure, and nullptr, when the script produced none.
inline const nlohmann::json* FindDump(const std::vector<nlohmann::json>& dumps, const std::string& label) {
  for (const nlohmann::json& dump : dumps) {
    if (dump["dump"] == label) return &dump;
  }
  ADD_FAILURE() << "no dump '" << label << "'";
  return nullptr;
}

class Scenario {
 public:
  explicit Scenario(std::uint64_t seed = 7, std::string folder = {}) : world_(seed) {
    Log::SetQuiet(true);
    root_ = folder.empty() ? std::filesystem::temp_directory_path() /
                                 ("binquake-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))
                           : std::filesystem::path(folder);
    EngineOptions options;
    options.headless = true;
    options.paths = TestPaths(root_.string());
    options.startLocale = "en";
    AddEngineSystems(world_, options);
    RegisterScenes(world_);
  }
  ~Scenario() {
    std::error_code ignored;
    if (removeFolder_) std::filesystem::remove_all(root_, ignored);
  }

  World& world() { return world_; }
  const std::filesystem::path& folder() const { return root_; }
  void KeepFolder() { removeFolder_ = false; }

  // Loads the home scene and plays the script to its quit step (or `maxSeconds` of game time).
  // `everyFrame` (optional) runs before each frame with the game time, for steps a script cannot
  // express (calling an operation directly at a moment).
  std::vector<nlohmann::json> Run(const std::string& scriptJson, double maxSeconds = 120, int scene = 0,
                                  const std::function<void(World&, double)>& everyFrame = {}) {
    auto steps = ParseScript(scriptJson);
    if (!steps) {
      ADD_FAILURE() << steps.ErrorMessage();
      return {};
    }
    world_.LoadSceneNow(scene);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
      ScriptPlayer player(world_, std::move(steps.Value()), out);
      while (world_.time.unscaledTime < maxSeconds) {
        player.Advance();
        if (player.QuitRequested()) break;
        if (everyFrame) everyFrame(world_, world_.time.unscaledTime);
        world_.Frame(1.0f / 60.0f);
      }
    }
    std::fclose(out);
    std::vector<nlohmann::json> dumps;
    std::string text(buffer, size);
    std::free(buffer);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) dumps.push_back(nlohmann::json::parse(text.substr(start, end - start)));
      start = end + 1;
    }
    return dumps;
  }

 private:
  static inline int counter_ = 0;
  World world_;
  std::filesystem::path root_;
  bool removeFolder_ = true;
};

}  // namespace bq::test
