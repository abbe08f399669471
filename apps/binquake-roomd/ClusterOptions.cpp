/*
 * Declares the flags that join a node to others through Redis, and turns their parsed values into
 * the cluster part of the server's config. AddClusterOptions ties each flag to a field of
 * ClusterOptions, so the fields hold the operator's values only after the app has parsed, and
 * ApplyClusterOptions has to run after that. ApplyClusterOptions stops at the first problem and
 * returns it as text for the caller to log. Secrets are read by ReadSecret, so the command line
 * carries at most the path of a file.
 */
#include "ClusterOptions.h"

#include <spdlog/spdlog.h>

#include "roomservice/server/TicketSigner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The first line of the file, without its line end.
bool ReadSecretFile(const std::string& path, std::string& secret) {
  // An empty file still opens, so it gives true and an empty secret; the caller decides whether
  // that is acceptable.
  std::ifstream file(path);
  if (!file) return false;
  std::getline(file, secret);
  // getline drops only the '\n'. A file saved with Windows line ends would give "key\r", which
  // differs from the same key on another node.
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  return true;
}

// Given says that a source was named, not that the secret has content: an empty file or a variable
// set to "" is Given too. Unreadable arises only from a file.
enum class SecretSource { None, Given, Unreadable };

// A secret from the file given, else from the environment variable; never from the command line.
SecretSource ReadSecret(const std::string& path, const char* variable, std::string& secret) {
  // A path settles it alone: when the file cannot be opened the variable is not tried, so a
  // mistyped path shows as an error instead of another secret being used.
  if (!path.empty()) return ReadSecretFile(path, secret) ? SecretSource::Given : SecretSource::Unreadable;
  const char* fromEnvironment = std::getenv(variable);
  if (!fromEnvironment) return SecretSource::None;
  secret = fromEnvironment;
  return SecretSource::Given;
}

}  // namespace

// CLI11 keeps references to the fields and writes them during parse, so `options` must outlive the
// parsing of `app`.
void AddClusterOptions(CLI::App& app, ClusterOptions& options) {
  app.add_option("--redis", options.redis,
                 "HOST:PORT of the Redis shared by the nodes of the regions (default: serve alone, no Redis)");
  app.add_option("--node-id", options.nodeId, "this node's unique id (letters, digits, underscores); with --redis");
  app.add_option("--public-address", options.publicAddress,
                 "HOST:PORT where clients sent here by other nodes reach this node (PORT 0: the bound --port); "
                 "with --redis");
  app.add_option(
      "--redis-password-file", options.passwordFile,
      std::string("file whose first line is the Redis password (default: $") + REDIS_PASSWORD_VARIABLE + ", if set)");
  app.add_option("--ticket-key-file", options.ticketKeyFile,
                 std::string("file whose first line is the key that signs tickets, at least ") +
                     std::to_string(roomservice::server::TicketSigner::MIN_KEY_BYTES) +
                     " bytes and the same on every node of the region: nodes then check each other's tickets "
                     "without Redis, and a restarted node still takes the tickets it issued before (default: $" +
                     TICKET_KEY_VARIABLE + ", if set)");
  // capture_default_str puts the field's present value into the help text, so the defaults are
  // kept in one place, ClusterOptions.
  app.add_option("--heartbeat-ms", options.heartbeatMs, "how often the node tells Redis it is alive")
      ->capture_default_str();
  app.add_option("--node-timeout-ms", options.nodeTimeoutMs,
                 "a node silent this long leaves the directory with its rooms (at least 3 heartbeats)")
      ->capture_default_str();
  app.add_option("--redis-timeout-ms", options.redisTimeoutMs, "one Redis command; slower counts as Redis lost")
      ->capture_default_str();
  app.add_option("--seat-hold-ms", options.seatHoldMs, "how long matchmaking holds a seat for a player it sent")
      ->capture_default_str();
}

// The ticket key comes first because it counts with and without Redis. On an error `config` may
// already be partly filled, so the caller should give up rather than use it.
std::string ApplyClusterOptions(const ClusterOptions& options, roomservice::server::ServerConfig& config) {
  using roomservice::server::ParseHostPort;
  auto& cluster = config.cluster;
  // A node alone signs its tickets too when given a key, so they outlive a restart.
  const SecretSource ticketKey = ReadSecret(options.ticketKeyFile, TICKET_KEY_VARIABLE, cluster.ticketKey);
  if (ticketKey == SecretSource::Unreadable) return "cannot read the ticket key file " + options.ticketKeyFile;
  // An empty key that was given is a mistake (a missing secret), not a wish to go without.
  if (ticketKey == SecretSource::Given && cluster.ticketKey.empty()) return roomservice::server::TicketKeyTooShort();
  // Serving alone ends here: the timing flags are not copied, and flags that make sense only among
  // several nodes are refused rather than ignored.
  if (options.redis.empty()) {
    if (!options.nodeId.empty() || !options.publicAddress.empty()) return "--node-id and --public-address need --redis";
    // An empty key at this point means that none was given, since a given empty one has returned
    // above; that is allowed.
    if (!cluster.ticketKey.empty() && cluster.ticketKey.size() < roomservice::server::TicketSigner::MIN_KEY_BYTES)
      return roomservice::server::TicketKeyTooShort();
    return "";
  }
  cluster.redisAddress = options.redis;
  cluster.nodeId = options.nodeId;
  if (!ParseHostPort(options.publicAddress, cluster.publicHost, cluster.publicPort, true))
    return "--public-address must be HOST:PORT";
  cluster.heartbeatMs = options.heartbeatMs;
  cluster.nodeTimeoutMs = options.nodeTimeoutMs;
  cluster.redisTimeoutMs = options.redisTimeoutMs;
  cluster.seatHoldMs = options.seatHoldMs;
  // Unlike the ticket key, a password that is absent or empty passes here; only a named file that
  // cannot be read is an error.
  if (ReadSecret(options.passwordFile, REDIS_PASSWORD_VARIABLE, cluster.redisPassword) == SecretSource::Unreadable)
    return "cannot read the Redis password file " + options.passwordFile;
  // This node's other listeners are reached the same way as its entry.
  if (config.publicHost.empty()) config.publicHost = cluster.publicHost;
  return roomservice::server::ValidateClusterConfig(cluster);
}
