/*
 * Fills named values into localized entries and lists the names an entry uses. One function hands
 * the raw entry to fmt together with the arguments; the other walks the braces itself and needs no
 * values. Unbalanced braces come back from either as an Error, so callers test the result first.
 */
#include "engine/platform/LocalizedFormat.h"

#include <fmt/args.h>
#include <fmt/format.h>

namespace bq {

Result<std::string> FormatLocalized(std::string_view entry, const LocalizedArguments& arguments) {
  fmt::dynamic_format_arg_store<fmt::format_context> store;
  for (const auto& argument : arguments) {
    const std::string& name = argument.first;
    // The visit passes fmt the type actually held, so a float can take options such as .1f.
    std::visit([&store, &name](const auto& held) { store.push_back(fmt::arg(name.c_str(), held)); }, argument.second);
  }
  try {
    return fmt::vformat(fmt::string_view(entry.data(), entry.size()), store);
  } catch (const fmt::format_error& error) {
    return Error{error.what()};
  }
}

Result<std::vector<std::string>> NamedValuesOf(std::string_view entry) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < entry.size()) {
    char c = entry[at];
    if (c == '}') {
      if (at + 1 < entry.size() && entry[at + 1] == '}') {
        at += 2;
        continue;
      }
      // Positions in the messages are byte offsets counted from 0: "a}b" reports 1.
      return Error{fmt::format("unmatched '}}' at {}", at)};
    }
    if (c != '{') {
      ++at;
      continue;
    }
    if (at + 1 < entry.size() && entry[at + 1] == '{') {
      at += 2;
      continue;
    }
    // A replacement field: the name runs to ':' or '}'; the format options may hold nested fields
    // ("{name:{width}}"), which count as names too.
    std::size_t nameStart = at + 1;
    std::size_t cursor = nameStart;
    while (cursor < entry.size() && entry[cursor] != '}' && entry[cursor] != ':' && entry[cursor] != '{') ++cursor;
    if (cursor >= entry.size() || entry[cursor] == '{') return Error{fmt::format("unclosed '{{' at {}", at)};
    names.emplace_back(entry.substr(nameStart, cursor - nameStart));
    // In "{n:{w}}" the name n ends at offset 2; the nested w is taken whole, which moves cursor to
    // 6, where the last brace brings depth to 0 and the outer scan resumes at 7.
    if (entry[cursor] == ':') {
      int depth = 1;
      ++cursor;
      while (cursor < entry.size() && depth > 0) {
        if (entry[cursor] == '{') {
          std::size_t nested = cursor + 1;
          std::size_t nestedEnd = entry.find('}', nested);
          if (nestedEnd == std::string_view::npos) return Error{fmt::format("unclosed '{{' at {}", cursor)};
          names.emplace_back(entry.substr(nested, nestedEnd - nested));
          // Jumping past the nested field keeps its closing brace from being counted as the end of
          // the outer one.
          cursor = nestedEnd + 1;
          continue;
        }
        if (entry[cursor] == '}') --depth;
        ++cursor;
      }
      if (depth > 0) return Error{fmt::format("unclosed '{{' at {}", at)};
      at = cursor;
    } else {
      at = cursor + 1;
    }
  }
  return names;
}

}  // namespace bq
