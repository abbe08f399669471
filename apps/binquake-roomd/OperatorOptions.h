#pragma once
// binquake-roomd's flags for running it as a server: the config file, logging, the metrics
// endpoint and the drain on SIGTERM.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

struct OperatorOptions {
  std::string logLevel = "info";
  std::string logFormat = "text";
  std::string logFile;  // "": standard error
  std::string metricsAddress = "127.0.0.1";
  std::uint16_t metricsPort = 0;  // 0: no endpoint
  std::uint32_t drainTimeoutSeconds = 600;
  std::uint32_t drainTimeoutMs = 0;  // given instead of the seconds, for finer bounds

  std::uint32_t DrainTimeoutMs(const CLI::App& app) const;
};

// Also makes `--config FILE` read every other flag from FILE (TOML or INI, `key = value` with
// the flag's name without its dashes): an unknown key is an error, and a flag given on the
// command line wins over the file.
void AddOperatorOptions(CLI::App& app, OperatorOptions& options);
