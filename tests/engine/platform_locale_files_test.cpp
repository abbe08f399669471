// The game's locale files agree with each other: every language has the same tables, the same
// keys and, in each entry, the same named values as the default language. Generic over the files,
// so it keeps checking as texts are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/LocaleTable.h"
#include "engine/platform/Localization.h"
#include "engine/platform/LocalizedFormat.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

// Loads the JSON files of the locales folder and holds them against one another, so a text
// forgotten or mistyped in one language fails here and not in the game. The fixture reads each
// file into a table under its language code. The tests walk those tables with TableNames and
// TextsOf, which treat plain and plural entries alike, and take the named values out of each text
// with NamedValuesOf. Most mismatches are reported without ending the test, so one run can list
// many of them.
const fs::path LOCALES_DIR = fs::path(BINQUAKE_DATA_DIR) / "locales";

// Accepts letters, digits and underscores with no digit in front: "count_2" passes, "2nd" and the
// empty name do not. The character functions need an unsigned char, since a negative char is
// outside their range.
bool IsIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::string Join(const std::set<std::string>& names) {
  std::string text;
  // The first name opens with a brace and later ones with a comma before it, so the names a and b
  // give "{a}, {b}", in the set's sorted order.
  for (const std::string& name : names) text += (text.empty() ? "{" : ", {") + name + "}";
  return text.empty() ? "(none)" : text;
}

// Every text of one table by key: a plain entry's text, or each form of a plural entry.
std::map<std::string, std::vector<std::string>> TextsOf(const LocaleTable& locale, const std::string& tableName) {
  std::map<std::string, std::vector<std::string>> texts;
  // A table that the locale lacks adds nothing; callers get an empty map and not an error.
  if (auto table = locale.tables.find(tableName); table != locale.tables.end()) {
    for (const auto& [key, entry] : table->second) texts[key].push_back(entry);
  }
  if (auto table = locale.plurals.find(tableName); table != locale.plurals.end()) {
    for (const auto& [key, plural] : table->second) {
      // The category is dropped, since languages differ in which plural forms they have.
      for (const auto& [category, form] : plural.forms) texts[key].push_back(form);
    }
  }
  return texts;
}

std::set<std::string> TableNames(const LocaleTable& locale) {
  // A table may hold plain entries, plural entries or both; the set lists it once.
  std::set<std::string> names;
  for (const auto& [name, entries] : locale.tables) names.insert(name);
  for (const auto& [name, entries] : locale.plurals) names.insert(name);
  return names;
}

class LocaleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(LOCALES_DIR)) << LOCALES_DIR;
    for (const auto& entry : fs::directory_iterator(LOCALES_DIR)) {
      if (entry.path().extension() != ".json") continue;
      // The file's name is the language code: "en.json" is stored under "en".
      std::string code = entry.path().stem().string();
      Result<LocaleTable> table = LocaleTable::Load(entry.path(), code);
      // A file that does not load ends SetUp here, and GoogleTest then skips the test's body, so
      // no test runs on half the files.
      ASSERT_TRUE(table) << table.ErrorMessage();
      locales.emplace(code, std::move(table.Value()));
    }
  }

  std::map<std::string, LocaleTable> locales;
};

TEST_F(LocaleFiles, EverySupportedLanguageHasAFile) {
  // Checked in one direction: a file for a language not in the supported list is not an error.
  for (const std::string& code : Localization::SupportedLocales()) {
    EXPECT_TRUE(locales.count(code)) << code << ".json is missing in " << LOCALES_DIR;
  }
  for (const auto& [code, table] : locales) EXPECT_FALSE(table.name.empty()) << code << ".json has no name";
}

TEST_F(LocaleFiles, EntriesNameValuesCorrectly) {
  for (const auto& [code, locale] : locales) {
    for (const std::string& tableName : TableNames(locale)) {
      for (const auto& [key, texts] : TextsOf(locale, tableName)) {
        for (const std::string& entry : texts) {
          Result<std::vector<std::string>> names = NamedValuesOf(entry);
          if (!names) {
            ADD_FAILURE() << code << ".json " << tableName << "/" << key << ": " << names.ErrorMessage();
            // Goes on to the next text, as there are no names to look at.
            continue;
          }
          // Values are passed by name only; "{}" or "{0}" could never be filled.
          for (const std::string& name : names.Value()) {
            EXPECT_TRUE(IsIdentifier(name))
                << code << ".json " << tableName << "/" << key << ": field {" << name << "} is not a name";
          }
        }
      }
    }
  }
}

TEST_F(LocaleFiles, PluralEntriesCountANamedValueTheirFormsShow) {
  for (const auto& [code, locale] : locales) {
    for (const auto& [tableName, entries] : locale.plurals) {
      for (const auto& [key, plural] : entries) {
        // A form may say "one" in words, but the "other" form always shows the number.
        Result<std::vector<std::string>> names = NamedValuesOf(plural.Form("other"));
        // The names can be read only from a good result, so a form that does not parse ends the
        // test here.
        ASSERT_TRUE(names) << code << ".json " << tableName << "/" << key;
        // The entry's count is the name of the value that picks the form, and it has to be among
        // those the "other" form shows.
        EXPECT_NE(std::find(names.Value().begin(), names.Value().end(), plural.count), names.Value().end())
            << code << ".json " << tableName << "/" << key << ": the \"other\" form does not show {" << plural.count
            << "}";
      }
    }
  }
}

TEST_F(LocaleFiles, EveryLanguageHasTheSameTablesKeysAndNamedValues) {
  auto reference = locales.find(Localization::DEFAULT_LOCALE);
  ASSERT_NE(reference, locales.end());
  // The reference points into the map, which stays unchanged during the test.
  const LocaleTable& en = reference->second;

  // The named values of all texts of an entry together.
  auto namesOf = [](const std::vector<std::string>& texts) {
    // Forms are pooled because one of them may leave the number out: "one item" and "{count}
    // items" together give {count}, and a language with more forms can still match.
    std::set<std::string> all;
    for (const std::string& entry : texts) {
      Result<std::vector<std::string>> names = NamedValuesOf(entry);
      // A text that does not parse adds no names here; EntriesNameValuesCorrectly reports it.
      if (names) all.insert(names.Value().begin(), names.Value().end());
    }
    return all;
  };

  for (const auto& [code, locale] : locales) {
    if (code == en.code) continue;
    std::set<std::string> tableNames = TableNames(locale);
    for (const std::string& tableName : TableNames(en)) {
      if (!tableNames.count(tableName)) {
        ADD_FAILURE() << code << ".json lacks table " << tableName;
        // Without the table each of its keys would be reported as well, so one message stands for
        // them all.
        continue;
      }
      auto expectedTexts = TextsOf(en, tableName);
      auto actualTexts = TextsOf(locale, tableName);
      for (const auto& [key, texts] : expectedTexts) {
        auto translated = actualTexts.find(key);
        if (translated == actualTexts.end()) {
          ADD_FAILURE() << code << ".json lacks " << tableName << "/" << key;
          // There is no translation whose values could be compared.
          continue;
        }
        std::set<std::string> expected = namesOf(texts);
        std::set<std::string> actual = namesOf(translated->second);
        // The sets are compared as a whole: a value left out of the translation and one it adds
        // both fail, while their order in the sentence is free.
        EXPECT_EQ(actual, expected) << code << ".json " << tableName << "/" << key << " shows " << Join(actual)
                                    << ", en.json shows " << Join(expected);
      }
      // The way back: a key that the default language lacks is an error too, often a misspelt or
      // leftover one.
      for (const auto& [key, texts] : actualTexts) {
        EXPECT_TRUE(expectedTexts.count(key)) << code << ".json has " << tableName << "/" << key << ", en.json has not";
      }
    }
    // The same way back for whole tables, which the loop over the default language's tables cannot
    // see.
    for (const std::string& tableName : tableNames) {
      EXPECT_TRUE(TableNames(en).count(tableName)) << code << ".json has table " << tableName << ", en.json has not";
    }
  }
}

}  // namespace
}  // namespace bq
