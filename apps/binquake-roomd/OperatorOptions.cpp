/*
 * Declares the flags for running the service under an operator: config file, log, metrics endpoint
 * and drain time. The values land in OperatorOptions during parsing. The drain time has two flags
 * that exclude each other, and DrainTimeoutMs settles afterwards which one counts.
 */
#include "OperatorOptions.h"

#include "LogOutput.h"

namespace {
// Eleven days; the bound in milliseconds must fit 32 bits.
constexpr std::uint32_t MAX_DRAIN_SECONDS = 1'000'000;
}  // namespace

void AddOperatorOptions(CLI::App& app, OperatorOptions& options) {
  // The empty default name means that no file is read unless --config is given.
  app.set_config("--config", "",
                 "read flags from this file (TOML or INI: one `name = value` a line, the flag's "
                 "name without --); flags on the command line win over it");
  // An unknown key ends the start with an error, so a misspelt setting is not silently ignored.
  app.allow_config_extras(CLI::config_extras_mode::error);
  app.add_option("--log-level", options.logLevel, "trace, debug, info, warn (or warning), error, critical or off")
      ->check(CLI::IsMember(LogLevelNames()))
      ->capture_default_str();
  app.add_option("--log-format", options.logFormat, "text, or json: one JSON object a line (time, level, message)")
      ->check(CLI::IsMember(LogFormatNames()))
      ->capture_default_str();
  app.add_option("--log-file", options.logFile,
                 "append the log to this file instead of standard error; SIGHUP reopens it (after a rotation)");
  app.add_option("--metrics-port", options.metricsPort,
                 "TCP port of the HTTP endpoint with /healthz, /readyz and /metrics (0: none)")
      ->capture_default_str();
  app.add_option("--metrics-address", options.metricsAddress, "address the HTTP endpoint listens on")
      ->capture_default_str();
  // The largest value, 1,000,000 s, becomes 1,000,000,000 ms, below the 32-bit limit of
  // 4,294,967,295.
  auto* seconds = app.add_option("--drain-timeout-s", options.drainTimeoutSeconds,
                                 "after SIGTERM, how long running rooms may go on before the service stops "
                                 "(0: stop at once)")
                      ->check(CLI::Range(0u, MAX_DRAIN_SECONDS))
                      ->capture_default_str();
  auto* milliseconds = app.add_option("--drain-timeout-ms", options.drainTimeoutMs, "the same bound in milliseconds");
  seconds->excludes(milliseconds);
}

// Asks whether the flag was given, not whether its value is nonzero: --drain-timeout-ms 0 returns
// 0, while neither flag gives 600 * 1000 = 600000. `app` must be the parsed one.
std::uint32_t OperatorOptions::DrainTimeoutMs(const CLI::App& app) const {
  if (app.count("--drain-timeout-ms") > 0) return drainTimeoutMs;
  return drainTimeoutSeconds * 1000;
}
