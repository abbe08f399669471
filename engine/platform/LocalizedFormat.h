#pragma once
// Named values in localized entries: "{winningPlayer} won {player1Score}:{player2Score}".
// Entries use fmt's replacement fields with names ("{name}" or "{name:options}"); "{{" and "}}"
// stand for single braces.
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/platform/Result.h"

namespace bq {

using LocalizedValue = std::variant<std::string, int, float>;
using LocalizedArguments = std::map<std::string, LocalizedValue, std::less<>>;

// The entry with its named values filled in (fmt named arguments). An error when the entry is not
// a valid format string or names a value that `arguments` lacks.
Result<std::string> FormatLocalized(std::string_view entry, const LocalizedArguments& arguments);

// The names of the replacement fields of `entry`, in order of appearance, repeats included
// ("" for an automatic "{}", digits for a positional one). An error for unbalanced braces.
Result<std::vector<std::string>> NamedValuesOf(std::string_view entry);

}  // namespace bq
