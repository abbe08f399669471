// binquake: the game. With --headless it runs without a window or audio device at a fixed frame
// step, as fast as it can (or paced with --realtime), driven by --script.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/binquake/GameProgram.h"

namespace {

int ParseAndRun(int argc, char** argv) {
  bq::ProgramOptions options;
  CLI::App app{"Binquake: drop rubbish into the bin without spilling it."};
  app.add_flag("--headless", options.headless, "No window and no audio device; fixed frame step");
  app.add_flag("--realtime", options.realtime, "With --headless: pace frames to the wall clock");
  app.add_option("--frame-step", options.frameStep, "Seconds per frame in headless runs")
      ->check(CLI::Range(0.001, 0.5));
  app.add_option("--seed", options.seed, "Seeds every random draw, so a run repeats exactly");
  app.add_option("--script", options.scriptPath, "Scripted input (JSON); the run ends at its quit step")
      ->check(CLI::ExistingFile);
  app.add_option("--replay", options.replayPath,
                 "Plays a kept match again (a file of $XDG_DATA_HOME/binquake/replays) and prints its final state")
      ->check(CLI::ExistingFile);
  app.add_option("--share-fall", options.shareFallPath,
                 "With --replay: writes the last seconds before its loss as an animated WebP picture");
  app.add_option("--run-seconds", options.runSeconds, "Ends the run after this much game time");
  app.add_option("--settings-dir", options.settingsDir, "Folder of the settings store");
  app.add_option("--data-dir", options.dataDir, "Folder for the data the game writes (analytics, replays)");
  app.add_option("--cache-dir", options.cacheDir, "The temporary cache folder (the shared picture)");
  app.add_option("--log-file", options.logFile,
                 "The engine log, one line each (default: binquake.log in $XDG_STATE_HOME/binquake, rotated)");
  app.add_option_function<std::string>(
         "--log-level",
         [&options](const std::string& name) {
           // The check below has let only known names through.
           options.logLevel = bq::Log::ParseLevel(name).value_or(bq::Log::Level::Info);
         },
         "Lines below this level are left out: debug, info (default) or error")
      ->check(CLI::IsMember({"debug", "info", "error"}));
  app.add_option("--room-service", options.roomService,
                 "The room service to use, HOST:PORT (over the lobby's server field)");
  app.add_option("--set", options.settings, "A build switch or layer setting for this run, KEY=VALUE");
  app.add_option("--scene", options.startScene, "Build index of the first scene")->check(CLI::Range(0, 2));
  app.add_flag("--fullscreen", options.fullscreen, "Start in fullscreen (F11 toggles)");
  app.set_version_flag("--version", std::string("binquake ") + BINQUAKE_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end here with status 0; a usage error prints why and ends with 2.
    const int printed = app.exit(error);
    return printed == 0 ? 0 : 2;
  }
  try {
    return bq::RunGame(options);
  } catch (const std::exception& error) {
    // Whatever the run did not handle ends the program with a reason, not an abort.
    std::fprintf(stderr, "binquake: %s\n", error.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Setting up the flags or the run itself may throw (memory, a broken standard stream): end
  // with a line that says why rather than an abort.
  try {
    return ParseAndRun(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "binquake: %s\n", error.what());
    return 1;
  }
}
