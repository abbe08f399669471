/*
 * Picks a plural form from the count's absolute value, so -1 counts as 1; 1.5 is "one" in French,
 * "other" elsewhere.
 */
#include "engine/platform/PluralRules.h"

#include <cmath>

namespace bq {

bool IsPluralCategory(std::string_view name) {
  return name == "zero" || name == "one" || name == "two" || name == "few" || name == "many" || name == "other";
}

std::string_view PluralCategory(std::string_view localeCode, double count) {
  double magnitude = std::fabs(count);
  if (localeCode == "fr") return magnitude < 2 ? "one" : "other";
  return magnitude == 1 ? "one" : "other";
}

}  // namespace bq
