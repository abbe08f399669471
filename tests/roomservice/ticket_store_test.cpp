// Tickets: random, resolving to the user id they were issued for, until they expire or
// the store makes room.

#include <gtest/gtest.h>

#include "roomservice/server/SecureRandom.h"
#include "roomservice/server/TicketStore.h"

namespace roomservice::server {
namespace {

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
    const std::string first = store.Issue("user", 0);
    const std::string second = store.Issue("user", 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 32u);  // 128 random bits
}

TEST(TicketStore, DropsTheOldestWhenFull) {
    TicketStore store(100000, 2);
    const std::string oldest = store.Issue("a", 0);
    const std::string middle = store.Issue("b", 1);
    const std::string newest = store.Issue("c", 2);
    EXPECT_EQ(store.Resolve(oldest, 3), std::nullopt);
    EXPECT_EQ(store.Resolve(middle, 3), "b");
    EXPECT_EQ(store.Resolve(newest, 3), "c");
}

TEST(SecureRandom, HexOfTheAskedLengthAndComparisonOfSecrets) {
    const std::string value = RandomHex(8);
    EXPECT_EQ(value.size(), 16u);
    EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(SecretsEqual("abc", "abc"));
    EXPECT_FALSE(SecretsEqual("abc", "abd"));
    EXPECT_FALSE(SecretsEqual("abc", "abcd"));
    EXPECT_FALSE(SecretsEqual("", "a"));
}

}  // namespace
}  // namespace roomservice::server
