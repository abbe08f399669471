#pragma once
// Plural categories of the game's languages: which form of a counted text a number takes.
// Categories are the common names "zero", "one", "two", "few", "many", "other"; the languages
// here use "one" and "other":
//   en, de, es, it: "one" for exactly 1, "other" for everything else (0, 2, 1.5).
//   fr: "one" for 0 and 1 and the numbers between them (0.5, 1.9), "other" from 2 on.
// A language without rules of its own takes the English ones.
#include <string_view>

namespace bq {

bool IsPluralCategory(std::string_view name);

// The category of `count` in the language `localeCode`.
std::string_view PluralCategory(std::string_view localeCode, double count);

}  // namespace bq
