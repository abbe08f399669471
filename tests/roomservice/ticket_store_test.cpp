// Tickets: random, resolving to the user id they were issued for, until they expire or
// the store makes room; signed with a region's key, checked by any store with that key,
// with no trip to the share, and refused when anything in them was changed.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <map>
#include <regex>

#include "roomservice/server/ClusterConfig.h"
#include "roomservice/server/Digest.h"
#include "roomservice/server/SecureRandom.h"
#include "roomservice/server/TicketSigner.h"
#include "roomservice/server/TicketStore.h"

namespace roomservice::server {
namespace {

// The caller supplies the time. With a lifetime of 1000, a ticket issued at 5000 is good up to
// 5999 and gone at 6000, the first moment that no longer counts. The final size shows that the
// expired ticket was removed and not just refused.
TEST(TicketStore, ResolvesUntilExpiry) {
  TicketStore store(1000);
  const std::string ticket = store.Issue("user-1", 5000);
  EXPECT_EQ(store.Resolve(ticket, 5999), "user-1");
  EXPECT_EQ(store.Resolve(ticket, 6000), std::nullopt);
  EXPECT_EQ(store.Resolve("made-up", 5000), std::nullopt);
  EXPECT_EQ(store.Size(), 0u);
}

TEST(TicketStore, TicketsAreUnguessableAndDistinct) {
  TicketStore store(1000);
  // User and time are the same for both tickets, so only the random part can make them differ.
  const std::string first = store.Issue("user", 0);
  const std::string second = store.Issue("user", 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), 32u);  // 128 random bits
}

// The second argument is the capacity. The third ticket exceeds it by one, which costs "a", issued
// at 0, its place; the two later ones stay.
TEST(TicketStore, DropsTheOldestWhenFull) {
  TicketStore store(100000, 2);
  const std::string oldest = store.Issue("a", 0);
  const std::string middle = store.Issue("b", 1);
  const std::string newest = store.Issue("c", 2);
  EXPECT_EQ(store.Resolve(oldest, 3), std::nullopt);
  EXPECT_EQ(store.Resolve(middle, 3), "b");
  EXPECT_EQ(store.Resolve(newest, 3), "c");
}

// Six tickets fit in all and three per source. The second source issues 20, of which indexes 17 to
// 19 survive, and with the seated one that makes 4. Without the cap per source, those 20 would
// have filled the whole store and pushed the seated ticket out.
TEST(TicketStore, ASourceAtItsCapLosesItsOwnOldestNotAnothersTicket) {
  TicketStore store(100000, 6, 3);
  const std::string seated = store.Issue("seated", 0, "10.0.0.1");
  std::vector<std::string> churned;
  for (std::uint64_t at = 1; at <= 20; ++at)
    churned.push_back(store.Issue("churn" + std::to_string(at), at, "10.0.0.2"));
  EXPECT_EQ(store.Resolve(seated, 30), "seated");
  for (std::size_t index = 0; index < churned.size(); ++index)
    EXPECT_EQ(store.Resolve(churned[index], 30).has_value(), index >= churned.size() - 3) << "ticket " << index;
  EXPECT_EQ(store.Size(), 4u);

  // Expiry still takes every source's tickets, and the source's count with them: it may
  // hold its cap again afterwards.
  EXPECT_EQ(store.Resolve(seated, 100001), std::nullopt);
  EXPECT_EQ(store.Size(), 3u);
  // The last of these tickets was issued at 20 and ends at 100020. Resolving one of them at 100021
  // empties the store, so a single call clears the other expired ones too.
  EXPECT_EQ(store.Resolve(churned.back(), 100021), std::nullopt);
  EXPECT_EQ(store.Size(), 0u);
  std::vector<std::string> fresh;
  // Three is exactly the cap. If the source's count had not gone down with the expiry, these would
  // push each other out and the checks below would fail.
  for (std::uint64_t at = 0; at < 3; ++at) fresh.push_back(store.Issue("again", 200000 + at, "10.0.0.2"));
  for (const std::string& ticket : fresh) EXPECT_EQ(store.Resolve(ticket, 200010), "again");
}

// The argument counts bytes, and each byte gives two hex digits: 8 become 16. The comparisons
// cover a differing last character, a secret that is a prefix of the other, and an empty one.
TEST(SecureRandom, HexOfTheAskedLengthAndComparisonOfSecrets) {
  const std::string value = RandomHex(8);
  EXPECT_EQ(value.size(), 16u);
  EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(SecretsEqual("abc", "abc"));
  EXPECT_FALSE(SecretsEqual("abc", "abd"));
  EXPECT_FALSE(SecretsEqual("abc", "abcd"));
  EXPECT_FALSE(SecretsEqual("", "a"));
}

// A share in memory that counts how often it is asked.
class CountingShare final : public TicketShare {
 public:
  bool Store(const std::string& ticket, const std::string& userId, std::uint64_t lifetimeMs) override {
    ++stores;
    tickets[ticket] = {userId, lifetimeMs};
    return true;
  }
  // Goes through Store, so stores counts tickets and not calls: a batch of three adds 3, an empty
  // batch nothing.
  bool StoreMany(const std::vector<SharedTicket>& many) override {
    for (const SharedTicket& shared : many) Store(shared.ticket, shared.userId, shared.lifetimeMs);
    return true;
  }
  // Misses count as well, which lets a test prove that the share was not asked at all. The
  // lifetime comes back as it was stored, since no time passes in this share.
  std::optional<std::pair<std::string, std::uint64_t>> Lookup(const std::string& ticket) override {
    ++lookups;
    auto found = tickets.find(ticket);
    if (found == tickets.end()) return std::nullopt;
    return found->second;
  }
  int stores = 0;
  int lookups = 0;
  std::map<std::string, std::pair<std::string, std::uint64_t>> tickets;
};

const std::string KEY = "k3y-of-the-eu-region-0123456789ab";  // 33 bytes
// As long as KEY, so a refusal comes from the key's content and not from its length.
const std::string OTHER_KEY = "another-region-key-0123456789abcd";
// In seconds this has ten digits, the width that the ticket pattern and the length of 64 below
// rely on.
constexpr std::uint64_t WALL_MS = 1'760'000'000'000;  // some day in 2025
constexpr std::uint64_t LIFETIME_MS = 24 * 3600 * 1000;

// A signer whose wall clock the test sets.
struct SignerAt {
  // The signer's clock reads nowMs through this, so assigning nowMs takes effect at the next call,
  // and the object must stay at its address.
  explicit SignerAt(const std::string& key, std::uint64_t startMs = WALL_MS)
      : nowMs(startMs), signer(key, [this] { return nowMs; }) {}
  std::uint64_t nowMs;
  TicketSigner signer;
};

// Empty parts are kept and the text after the last dot is always added: "a..b" gives "a", "" and
// "b", and a text without dots gives itself as the single part.
std::vector<std::string> Parts(const std::string& ticket) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t dot = ticket.find('.'); dot != std::string::npos; dot = ticket.find('.', start)) {
    parts.push_back(ticket.substr(start, dot - start));
    start = dot + 1;
  }
  parts.push_back(ticket.substr(start));
  return parts;
}

// The tag computed here from the documented form with OpenSSL's own base64, so a change of
// label, message or encoding in TicketSigner shows.
std::string ExpectedTag(const std::string& key, const std::string& userId, const std::string& expiry) {
  // The zero byte is added as a character of its own because it is part of the signed message; it
  // separates the label from the user id.
  const std::string message = std::string("binquake-ticket", 15) + '\0' + userId + '.' + expiry;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  unsigned char base64[64] = {};
  // Only the first 15 of the 32 digest bytes are used. 15 is a multiple of 3, so they become
  // exactly 20 characters without padding.
  EVP_EncodeBlock(base64, digest, 15);
  std::string tag(reinterpret_cast<const char*>(base64));
  // These two replacements turn standard base64 into its URL-safe alphabet, the one the ticket
  // pattern allows.
  std::replace(tag.begin(), tag.end(), '+', '-');
  std::replace(tag.begin(), tag.end(), '/', '_');
  return tag;
}

TEST(TicketSigner, TicketCarriesUserExpiryAndTagAndFitsTheProtocolField) {
  SignerAt node(KEY);
  const std::string userId = RandomHex(16);
  const std::string ticket = node.signer.Sign(userId, LIFETIME_MS);
  // The parts add up to the limit exactly: 32 for the user id, 10 for the expiry, 20 for the tag
  // and two dots make 64.
  EXPECT_LE(ticket.size(), 64u);
  // An assertion that stops the test, because the parts are indexed below and a malformed ticket
  // may have fewer than three.
  ASSERT_TRUE(std::regex_match(ticket, std::regex("[0-9a-f]{32}\\.[0-9]{10}\\.[A-Za-z0-9_-]{20}"))) << ticket;
  const std::vector<std::string> parts = Parts(ticket);
  EXPECT_EQ(parts[0], userId);
  // The expiry is in whole seconds: 1760000000 plus 86400 gives 1760086400.
  EXPECT_EQ(parts[1], std::to_string((WALL_MS + LIFETIME_MS) / 1000));
  EXPECT_EQ(parts[2], ExpectedTag(KEY, userId, parts[1]));
  EXPECT_EQ(node.signer.Verify(ticket), userId);
}

// The clock starts on a whole second, so 1500 ms later is rounded up to 2000 ms after it, inside
// the range checked here. A checker accepts the ticket until one millisecond before expiry plus
// skew and refuses it at exactly that sum.
TEST(TicketSigner, ExpiresOnTheWallClockWithTheAllowedSkew) {
  SignerAt issuer(KEY);
  const std::string ticket = issuer.signer.Sign(RandomHex(16), 1500);  // rounded up to a whole second
  const std::uint64_t expiresAtMs = std::stoull(Parts(ticket)[1]) * 1000;
  EXPECT_GE(expiresAtMs, WALL_MS + 1500);
  EXPECT_LT(expiresAtMs, WALL_MS + 2500);
  // Another node, its clock a little ahead of the issuer's.
  SignerAt checker(KEY, expiresAtMs + TicketSigner::CLOCK_SKEW_MS - 1);
  EXPECT_TRUE(checker.signer.Verify(ticket));
  checker.nowMs = expiresAtMs + TicketSigner::CLOCK_SKEW_MS;
  EXPECT_EQ(checker.signer.Verify(ticket), std::nullopt);
}

TEST(TicketSigner, ChangedOrMalformedTicketsAreRefused) {
  SignerAt node(KEY);
  const std::string userId = RandomHex(16);
  const std::string ticket = node.signer.Sign(userId, LIFETIME_MS);
  // Shows that the untouched ticket is good; otherwise the refusals below would prove nothing.
  ASSERT_EQ(node.signer.Verify(ticket), userId);
  const std::vector<std::string> parts = Parts(ticket);
  const std::string& user = parts[0];
  const std::string& expiry = parts[1];
  const std::string& tag = parts[2];
  // Picks a character that differs from the one it replaces, whatever the random text holds, and
  // that is still valid in a user id and in a tag.
  auto flip = [](std::string text, std::size_t at) {
    text[at] = text[at] == 'a' ? 'b' : 'a';
    return text;
  };
  auto join = [](const std::string& a, const std::string& b, const std::string& c) { return a + '.' + b + '.' + c; };
  std::string upperUser = user;
  std::transform(upperUser.begin(), upperUser.end(), upperUser.begin(), ::toupper);
  SignerAt otherRegion(OTHER_KEY);
  // Signs with the right key, but so early that the ticket has run out even with the skew. The
  // extra 1000 ms outweigh the rounding up to a whole second.
  SignerAt longAgo(KEY, WALL_MS - LIFETIME_MS - TicketSigner::CLOCK_SKEW_MS - 1000);
  const std::string laterExpiry = std::to_string(std::stoull(expiry) + 3600);
  const std::string otherUser = RandomHex(16);

  struct Case {
    const char* what;
    std::string ticket;
  };
  // The cases for a user id that is not hex or too short carry a tag computed for exactly that
  // text, so the form check alone has to refuse them. The others mostly keep the original tag or
  // change its form.
  const std::vector<Case> cases = {
      {"another user id, same tag", join(otherUser, expiry, tag)},
      {"one digit of the user id changed", join(flip(user, 5), expiry, tag)},
      {"user id in upper case", join(upperUser, expiry, tag)},
      {"user id not hex", join(std::string(32, 'g'), expiry, ExpectedTag(KEY, std::string(32, 'g'), expiry))},
      {"user id too short", join(user.substr(1), expiry, ExpectedTag(KEY, user.substr(1), expiry))},
      {"later expiry, same tag", join(user, laterExpiry, tag)},
      {"expiry with a leading zero", join(user, "0" + expiry, tag)},
      {"expiry not a number", join(user, "17600x0000", tag)},
      {"negative expiry", join(user, "-" + expiry.substr(1), tag)},
      {"one character of the tag changed", join(user, expiry, flip(tag, 7))},
      {"last character of the tag changed", join(user, expiry, flip(tag, tag.size() - 1))},
      {"tag one character short", join(user, expiry, tag.substr(0, tag.size() - 1))},
      {"tag one character long", join(user, expiry, tag + "A")},
      {"tag with base64 padding", join(user, expiry, tag.substr(0, tag.size() - 1) + "=")},
      {"tag in standard base64", join(user, expiry, std::string(tag.size(), '+'))},
      {"tag of 64 hex digits", join(user, expiry, Sha256Hex(tag))},
      {"signed with another key", otherRegion.signer.Sign(userId, LIFETIME_MS)},
      {"expired", longAgo.signer.Sign(userId, LIFETIME_MS)},
      {"empty user id", join("", expiry, tag)},
      {"empty expiry", join(user, "", tag)},
      {"empty tag", join(user, expiry, "")},
      {"only dots", ".."},
      {"empty", ""},
      {"no dots", user + expiry + tag},
      {"one dot", user + '.' + expiry + tag},
      {"trailing dot", ticket + '.'},
      {"leading dot", '.' + ticket},
      {"a fourth part", ticket + ".x"},
      {"dot inside the tag", join(user, expiry, tag.substr(0, 10) + '.' + tag.substr(11))},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Guards the table itself: a case that happened to equal the good ticket would not test a
    // change.
    EXPECT_NE(test.ticket, ticket);
    EXPECT_EQ(node.signer.Verify(test.ticket), std::nullopt) << test.ticket;
  }
}

// The accepted form is 32 lowercase hex digits. 15 and 17 bytes give 30 and 34 digits, while the
// last two cases have the right length but a dot or capital letters.
TEST(TicketSigner, OnlyTheServersOwnUserIdsCanBeCarried) {
  EXPECT_TRUE(TicketSigner::CanCarry(RandomHex(16)));
  EXPECT_FALSE(TicketSigner::CanCarry(RandomHex(15)));
  EXPECT_FALSE(TicketSigner::CanCarry(RandomHex(17)));
  EXPECT_FALSE(TicketSigner::CanCarry("user-1"));
  EXPECT_FALSE(TicketSigner::CanCarry(std::string(31, 'a') + "."));
  EXPECT_FALSE(TicketSigner::CanCarry(std::string(32, 'A')));
}

// Two nodes of one region: stores with the same key and a share each.
class SignedTicketStoreTest : public ::testing::Test {
 protected:
  // The stores get pointers to the shares and signers, which are declared before them and
  // therefore outlive them. Because the shares are separate, a ticket stored by one node cannot
  // reach the other through them.
  SignedTicketStoreTest() {
    issuing.SetShare(&issuingShare);
    issuing.SetSigner(&issuingSigner.signer);
    checking.SetShare(&checkingShare);
    checking.SetSigner(&checkingSigner.signer);
  }
  CountingShare issuingShare;
  CountingShare checkingShare;
  SignerAt issuingSigner{KEY};
  SignerAt checkingSigner{KEY};
  TicketStore issuing{LIFETIME_MS};
  TicketStore checking{LIFETIME_MS};
};

TEST_F(SignedTicketStoreTest, AnotherNodeResolvesTheTicketWithoutTheShare) {
  const std::string userId = RandomHex(16);
  const std::string ticket = issuing.Issue(userId, 5000);
  EXPECT_TRUE(TicketSigner::HasSignedForm(ticket));
  EXPECT_EQ(checking.Resolve(ticket, 7), userId);  // the steady clocks of nodes have nothing in common
  EXPECT_EQ(issuing.Resolve(ticket, 5001), userId);
  // Nothing was kept, shared, or looked up, and a registration has nothing to share again.
  EXPECT_TRUE(issuing.ShareAll(6000));
  EXPECT_EQ(issuing.Size() + checking.Size(), 0u);
  EXPECT_EQ(issuingShare.stores + checkingShare.stores, 0);
  EXPECT_EQ(issuingShare.lookups + checkingShare.lookups, 0);
  // A forged signed ticket is refused on the spot, not looked up either.
  std::string forged = ticket;
  // The replacement is still a hex digit, so the forged ticket keeps the signed form and is judged
  // by its tag.
  forged[3] = forged[3] == '0' ? '1' : '0';
  EXPECT_EQ(checking.Resolve(forged, 8), std::nullopt);
  EXPECT_EQ(checkingShare.lookups, 0);
  // Expiry follows the wall clock.
  checkingSigner.nowMs += LIFETIME_MS + TicketSigner::CLOCK_SKEW_MS + 1000;
  EXPECT_EQ(checking.Resolve(ticket, 9), std::nullopt);
}

TEST_F(SignedTicketStoreTest, RandomTicketsFromNodesWithoutTheKeyStillResolveThroughTheShare) {
  // A node without the key shared this ticket before.
  const std::string random = RandomHex(16);
  // Written straight into the map, so it does not count as a store.
  checkingShare.tickets[random] = {"old-user", 60000};
  EXPECT_EQ(checking.Resolve(random, 100), "old-user");
  EXPECT_EQ(checkingShare.lookups, 1);
  EXPECT_EQ(checking.Resolve(random, 200), "old-user");  // kept from then on
  EXPECT_EQ(checkingShare.lookups, 1);
  // Known to neither the store nor its share, so it resolves to nothing.
  EXPECT_EQ(checking.Resolve(RandomHex(16), 300), std::nullopt);
  // A user id a signed ticket cannot carry gets a random ticket, shared as before.
  const std::string ticket = issuing.Issue("user-1", 0);
  EXPECT_FALSE(TicketSigner::HasSignedForm(ticket));
  EXPECT_EQ(issuingShare.stores, 1);
  EXPECT_EQ(checking.Resolve(ticket, 400), std::nullopt);  // not in checking's share
  EXPECT_EQ(issuing.Resolve(ticket, 400), "user-1");
}

TEST(TicketStore, WithoutAKeyTicketsAreRandomAndShared) {
  CountingShare share;
  TicketStore store(LIFETIME_MS);
  store.SetShare(&share);
  // The user id is one that a signer could carry, so the random form comes from the missing signer
  // alone.
  const std::string ticket = store.Issue(RandomHex(16), 0);
  EXPECT_FALSE(TicketSigner::HasSignedForm(ticket));
  EXPECT_EQ(share.stores, 1);
  EXPECT_EQ(share.tickets.count(ticket), 1u);
  // A ticket signed elsewhere is only another unknown ticket here.
  SignerAt node(KEY);
  EXPECT_EQ(store.Resolve(node.signer.Sign(RandomHex(16), LIFETIME_MS), 1), std::nullopt);
  // One lookup means that the foreign ticket was handled like any unknown one: the share was asked
  // before it was refused.
  EXPECT_EQ(share.lookups, 1);
}

// The other fields are filled in so that only the key can cause a problem. An empty key is
// accepted, which means that no key is set; from 1 to 31 bytes it is refused, and from 32 on it is
// accepted.
TEST(ClusterConfig, TicketKeyNeedsAtLeast32Bytes) {
  ClusterConfig config;
  config.redisAddress = "127.0.0.1:6379";
  config.nodeId = "n1";
  config.publicHost = "127.0.0.1";
  struct Case {
    std::size_t bytes;
    bool accepted;
  };
  for (const Case& test : {Case{0, true}, Case{1, false}, Case{31, false}, Case{32, true}, Case{64, true}}) {
    SCOPED_TRACE(test.bytes);
    config.ticketKey = std::string(test.bytes, '#');
    const std::string problem = ValidateClusterConfig(config);
    EXPECT_EQ(problem.empty(), test.accepted) << problem;
    if (!test.accepted) {
      EXPECT_NE(problem.find("at least 32 bytes"), std::string::npos) << problem;
      // The message may name the rule but must not contain the key, since such messages tend to
      // end up in logs.
      EXPECT_EQ(problem.find(config.ticketKey), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace roomservice::server
