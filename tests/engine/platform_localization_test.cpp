// Localization: named values, the fallback to the default language, missing entries, locale
// selection, asynchronous look-ups over frames and label bindings that follow the locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "TestWorld.h"
#include "engine/Log.h"
#include "engine/LogLines.h"
#include "engine/platform/Localization.h"
#include "engine/platform/LocalizedFormat.h"
#include "engine/platform/LocalizedString.h"

namespace bq {
namespace {

namespace fs = std::filesystem;
using test::RunFrames;

using test::LogLines;

// Builds a locale with the single table "UI" and a display name made from its code, so "de" is
// called "de-name". The table comes into being with its first entry: an empty map gives a locale
// with no "UI" table at all.
LocaleTable Table(const std::string& code, std::map<std::string, std::string> ui) {
  LocaleTable table;
  table.code = code;
  table.name = code + "-name";
  for (auto& [key, text] : ui) table.tables["UI"].emplace(key, text);
  return table;
}

// en has every entry; fr lacks ONLY_EN; de is the shortest.
std::vector<LocaleTable> Tables() {
  // The input order fr, en, de differs from the order AvailableLocales reports, which
  // SelectionByCode checks. BROKEN lacks its closing brace in both fr and en, so falling back to
  // English cannot rescue it. SCORE, like ONLY_EN, exists only in en.
  return {
      Table("fr", {{"YOU_WON", "Gagné !"},
                   {"WINNER", "{winningPlayer} gagne {player1Score}:{player2Score}"},
                   {"BROKEN", "{winningPlayer"},
                   {"NEEDS_VALUE", "À {currentPlayer}"}}),
      Table("en", {{"YOU_WON", "You won!"},
                   {"WINNER", "{winningPlayer} wins {player1Score}:{player2Score}"},
                   {"ONLY_EN", "Only in English"},
                   {"BROKEN", "{winningPlayer"},
                   {"NEEDS_VALUE", "To {currentPlayer}"},
                   {"SCORE", "Score {score:03} ({ratio:.1f})"}}),
      Table("de", {{"YOU_WON", "Gewonnen!"}}),
  };
}

// Starts in fr rather than in the default language, en, so a text taken from the fallback can be
// told from one in the selected locale.
class LocalizationTest : public ::testing::Test {
 protected:
  // Declared before the localization: members are built in this order and destroyed in reverse, so
  // the log is there for everything the localization does, its constructor included.
  LogLines log;
  Localization localization{Tables(), "fr"};
};

// The names come back in order of appearance with repeats kept, so the result is a list of uses
// and not a set.
TEST(LocalizedFormat, NamedValuesOfEntries) {
  struct Case {
    const char* entry;
    std::vector<std::string> names;
  };
  // Doubled braces are literal text and give no name. A field nested in a format spec counts too
  // and follows its outer field: "{ratio:.{digits}f}" gives "ratio", then "digits". Positional
  // fields are reported by what stands between the braces, "" for {} and "0" for {0}.
  const Case cases[] = {
      {"plain", {}},
      {"{winningPlayer} won", {"winningPlayer"}},
      {"{a} and {b} and {a}", {"a", "b", "a"}},
      {"{{not a field}} {real}", {"real"}},
      {"{score:03} {ratio:.{digits}f}", {"score", "ratio", "digits"}},
      {"{} {0}", {"", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Result<std::vector<std::string>> names = NamedValuesOf(c.entry);
    // Stops here on a failed parse, because the next line reads a value that only a successful
    // result has.
    ASSERT_TRUE(names) << names.ErrorMessage();
    EXPECT_EQ(names.Value(), c.names);
  }
  // In turn: a field never closed, a closing brace with no field, a nested field that closes while
  // its outer one stays open, and a brace inside a name.
  for (const char* bad : {"{open", "close}", "{a:{b}", "{a{b}}"}) {
    EXPECT_FALSE(NamedValuesOf(bad)) << bad;
  }
}

TEST_F(LocalizationTest, NamedValuesAreFilled) {
  EXPECT_EQ(localization.GetLocalizedString(
                "UI", "WINNER", {{"winningPlayer", std::string("Player 1")}, {"player1Score", 3}, {"player2Score", 2}}),
            "Player 1 gagne 3:2");
  ASSERT_TRUE(localization.SelectLocale("en"));
  // The format specs work as in fmt: 03 pads 7 to "007". 0.25 is exact in binary, so one decimal
  // is a true tie, which goes to the even digit and gives 0.2, not 0.3.
  EXPECT_EQ(localization.GetLocalizedString("UI", "SCORE", {{"score", 7}, {"ratio", 0.25f}}), "Score 007 (0.2)");
  EXPECT_TRUE(log.errors.empty());
}

// The fallback works entry by entry: a locale that lacks one text still supplies the others it
// has.
TEST_F(LocalizationTest, MissingEntryFallsBackToTheDefaultLanguage) {
  EXPECT_EQ(localization.GetLocalizedString("UI", "ONLY_EN"), "Only in English");
  ASSERT_TRUE(localization.SelectLocale("de"));
  EXPECT_EQ(localization.GetLocalizedString("UI", "YOU_WON"), "Gewonnen!");
  // de has no WINNER, so the English entry is filled with the same values. The locale selected
  // before, fr, plays no part, or the text would read "gagne".
  EXPECT_EQ(localization.GetLocalizedString(
                "UI", "WINNER", {{"winningPlayer", std::string("Computer")}, {"player1Score", 0}, {"player2Score", 1}}),
            "Computer wins 0:1");
  // Using the fallback is normal operation and logs no error.
  EXPECT_TRUE(log.errors.empty());
}

// A look-up always needs something to show, so a missing entry gives its key back, whether the key
// or the whole table is unknown. Each miss logs one error that names the missing part.
TEST_F(LocalizationTest, EntryMissingEverywhereGivesTheKeyAndAnError) {
  EXPECT_EQ(localization.GetLocalizedString("UI", "NO_SUCH_KEY"), "NO_SUCH_KEY");
  EXPECT_EQ(localization.GetLocalizedString("NoSuchTable", "YOU_WON"), "YOU_WON");
  ASSERT_EQ(log.errors.size(), 2u);
  EXPECT_NE(log.errors[0].find("NO_SUCH_KEY"), std::string::npos);
  EXPECT_NE(log.errors[1].find("NoSuchTable"), std::string::npos);
}

// Two different causes end the same way. BROKEN gets its value but cannot be parsed, while
// NEEDS_VALUE parses but gets no value. Both return the entry untouched, braces included, and log
// one error each.
TEST_F(LocalizationTest, EntryThatCannotBeFilledGivesTheRawEntryAndAnError) {
  EXPECT_EQ(localization.GetLocalizedString("UI", "BROKEN", {{"winningPlayer", std::string("x")}}), "{winningPlayer");
  EXPECT_EQ(localization.GetLocalizedString("UI", "NEEDS_VALUE"), "À {currentPlayer}");
  EXPECT_EQ(log.errors.size(), 2u);
}

TEST_F(LocalizationTest, SelectionByCode) {
  // English comes first here, although the tables were passed as fr, en, de.
  EXPECT_EQ(localization.AvailableLocales(), (std::vector<std::string>{"en", "de", "fr"}));
  EXPECT_EQ(localization.SelectedLocale(), "fr");
  EXPECT_EQ(localization.LocaleName("de"), "de-name");
  EXPECT_TRUE(localization.HasLocale("en"));
  EXPECT_FALSE(localization.HasLocale("es"));

  std::vector<std::string> changes;
  // Added after the constructor chose fr, so the list holds only changes made from here on.
  localization.AddLocaleChangedListener([&changes](const std::string& code) { changes.push_back(code); });
  EXPECT_TRUE(localization.SelectLocale("de"));
  EXPECT_TRUE(localization.SelectLocale("de"));  // no change, no notification
  EXPECT_EQ(localization.GetLocalizedString("UI", "YOU_WON"), "Gewonnen!");
  EXPECT_TRUE(log.errors.empty());

  // Codes must match exactly: "EN" is not "en". An empty code is refused here, while the
  // constructor takes it as a request for the system language. Each refusal logs an error, keeps
  // de selected and notifies nobody, so the list of changes still has its one entry.
  for (const char* unknown : {"es", "EN", "", "xx"}) {
    EXPECT_FALSE(localization.SelectLocale(unknown)) << unknown;
  }
  EXPECT_EQ(log.errors.size(), 4u);
  EXPECT_EQ(localization.SelectedLocale(), "de");
  EXPECT_EQ(changes, (std::vector<std::string>{"de"}));
}

// Listeners may change the listener list while it is being walked. A removal takes effect at once,
// even for a listener whose turn in the same notification has not come yet.
TEST_F(LocalizationTest, ListenerRemovedDuringANotificationIsNotCalled) {
  std::vector<std::string> calls;
  // The first listener captures this by reference and reads it only when notified. By then the
  // second registration has stored the real id.
  Localization::ListenerId second = 0;
  localization.AddLocaleChangedListener([&](const std::string&) {
    calls.push_back("first");
    localization.RemoveLocaleChangedListener(second);
  });
  second = localization.AddLocaleChangedListener([&](const std::string&) { calls.push_back("second"); });
  localization.SelectLocale("en");
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(LocalizationStart, SystemLanguage) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string code;
  };
  // LC_ALL and LC_MESSAGES each win over LANG, but an empty LC_ALL counts as unset, so LANG
  // "de_DE" still gives "de". The language is the part before the territory, encoding or modifier:
  // "fr_FR.UTF-8" gives "fr". C and POSIX name no language and give an empty code.
  const Case cases[] = {
      {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {{{"LANG", "de"}}, "de"},
      {{{"LANG", "it_IT@euro"}}, "it"},
      {{{"LANG", "C"}}, ""},
      {{{"LANG", "C.UTF-8"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{}, ""},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "es_ES.UTF-8"}}, "es"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "it_IT.UTF-8"}}, "it"},
      {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, "de"},
  };
  for (const Case& c : cases) {
    // Behaves like getenv: null for an unset variable, otherwise a pointer into the case's own
    // map, which stays alive during the call.
    auto lookup = [&c](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(Localization::SystemLanguage(lookup), c.code) << ::testing::PrintToString(c.environment);
  }
}

TEST(LocalizationStart, StartsInTheSystemLanguageWhenAvailableElseEnglish) {
  LogLines log;
  // Both variables take precedence over LANG, so a value inherited from the shell would hide the
  // ones set below.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "fr_CH.UTF-8", 1);
  // An empty code asks for the system language, and fr_CH is served by the plain fr table.
  EXPECT_EQ(Localization(Tables(), "").SelectedLocale(), "fr");
  setenv("LANG", "pt_BR.UTF-8", 1);
  // There is no pt table, so English is taken. An unknown explicit code ends there as well, while
  // an available one wins over the environment: de is chosen although LANG still says pt.
  EXPECT_EQ(Localization(Tables(), "").SelectedLocale(), "en");
  EXPECT_EQ(Localization(Tables(), "xx").SelectedLocale(), "en");
  EXPECT_EQ(Localization(Tables(), "de").SelectedLocale(), "de");
}

// ---- plural entries -------------------------------------------------------------------------

LocaleTable Parsed(const char* json) {
  Result<LocaleTable> table = LocaleTable::Parse(json);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in
  // functions returning void. A failed parse marks the test as failed and yields an empty table.
  EXPECT_TRUE(table) << table.ErrorMessage();
  return table ? std::move(table.Value()) : LocaleTable{};
}

// en and fr count seconds; it has only the "other" form; de has no such entry.
std::vector<LocaleTable> CountingTables() {
  // "count" names the value that chooses between the forms. PIECES exists only in en, and its
  // "one" form does not show the count at all.
  return {
      Parsed(R"({"locale": "en", "name": "English", "tables": {"UI": {
        "LEFT": {"count": "seconds", "one": "{seconds} second left", "other": "{seconds} seconds left"},
        "PIECES": {"count": "pieces", "one": "one piece in {bin}", "other": "{pieces} pieces in {bin}"}}}})"),
      Parsed(R"({"locale": "fr", "name": "Français", "tables": {"UI": {
        "LEFT": {"count": "seconds", "one": "encore {seconds} seconde", "other": "encore {seconds} secondes"}}}})"),
      Parsed(R"({"locale": "it", "name": "Italiano", "tables": {"UI": {
        "LEFT": {"count": "seconds", "other": "mancano {seconds} s"}}}})"),
      Parsed(R"({"locale": "de", "name": "Deutsch", "tables": {"UI": {}}})"),
  };
}

TEST(LocalizationPlural, FormFollowsTheCountAndTheLanguageOfTheEntry) {
  struct Case {
    const char* locale;
    LocalizedValue count;
    const char* text;
  };
  // English takes "one" for 1, 1.0 and -1, but "other" for 1.5 and 0. French takes "one" for 0, 1
  // and 1.5, and "other" from 2 on. The rule belongs to the language the text comes from: with de
  // selected, 0 gives the English "0 seconds left", not a singular.
  const Case cases[] = {
      {"en", 1, "1 second left"},         {"en", 0, "0 seconds left"},
      {"en", 2, "2 seconds left"},        {"en", -1, "-1 second left"},
      {"en", 1.5f, "1.5 seconds left"},   {"en", 1.0f, "1 second left"},
      {"fr", 0, "encore 0 seconde"},      {"fr", 1, "encore 1 seconde"},
      {"fr", 1.5f, "encore 1.5 seconde"}, {"fr", 2, "encore 2 secondes"},
      {"fr", 21, "encore 21 secondes"},   {"it", 1, "mancano 1 s"},    // no "one" form: the "other" one
      {"it", 5, "mancano 5 s"},           {"de", 1, "1 second left"},  // no entry: English's, by English rules
      {"de", 0, "0 seconds left"},
  };
  LogLines log;
  Localization localization(CountingTables(), "en");
  for (const Case& c : cases) {
    ASSERT_TRUE(localization.SelectLocale(c.locale));
    // The value is a variant, so each alternative is formatted through visit. The text serves only
    // the failure message.
    std::string count = std::visit([](const auto& v) { return fmt::format("{}", v); }, c.count);
    EXPECT_EQ(localization.GetLocalizedString("UI", "LEFT", {{"seconds", c.count}}), c.text)
        << c.locale << " with " << count;
  }
  // The count may differ from the other values the forms show.
  ASSERT_TRUE(localization.SelectLocale("en"));
  EXPECT_EQ(localization.GetLocalizedString("UI", "PIECES", {{"pieces", 1}, {"bin", std::string("the bin")}}),
            "one piece in the bin");
  EXPECT_EQ(localization.GetLocalizedString("UI", "PIECES", {{"pieces", 3}, {"bin", std::string("the bin")}}),
            "3 pieces in the bin");
  EXPECT_TRUE(log.errors.empty());
}

// The string "1" is not converted to a number. It cannot choose a form, so "other" is used, yet it
// is still filled in as text, hence "1 pieces".
TEST(LocalizationPlural, CountThatIsNotANumberTakesTheOtherFormWithAnError) {
  LogLines log;
  Localization localization(CountingTables(), "en");
  EXPECT_EQ(
      localization.GetLocalizedString("UI", "PIECES", {{"bin", std::string("the bin")}, {"pieces", std::string("1")}}),
      "1 pieces in the bin");
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find("{pieces}"), std::string::npos) << log.errors[0];
  // Without the count at all the form cannot be filled either: the raw form, two errors.
  EXPECT_EQ(localization.GetLocalizedString("UI", "LEFT"), "{seconds} seconds left");
  // One error from the look-up above plus two here: the count is missing when the form is chosen,
  // and missing again when that form is filled.
  EXPECT_EQ(log.errors.size(), 3u);
}

TEST(LocalizationPlural, MalformedPluralEntriesAreRefusedWithTheirKey) {
  struct Case {
    const char* entry;
    const char* reason;
  };
  // The reason is a fragment the error message must contain, mostly the offending member. "count"
  // must be a non-empty string, "other" is required, unknown members such as "single" are refused,
  // and an entry that is an array is refused as well.
  const Case cases[] = {
      {R"({"one": "a", "other": "b"})", "count"},
      {R"({"count": "", "other": "b"})", "count"},
      {R"({"count": 3, "other": "b"})", "count"},
      {R"({"count": "n", "one": "a"})", "other"},
      {R"({"count": "n", "single": "a", "other": "b"})", "single"},
      {R"({"count": "n", "one": 1, "other": "b"})", "one"},
      {R"([])", "neither"},
  };
  for (const Case& c : cases) {
    // The entry goes in as the value of BAD. The three closing braces end the UI table, the tables
    // object and the document.
    std::string json =
        std::string(R"({"locale": "en", "name": "English", "tables": {"UI": {"BAD": )") + c.entry + "}}}";
    Result<LocaleTable> table = LocaleTable::Parse(json);
    ASSERT_FALSE(table) << c.entry;
    // The message locates the entry as table/key, so a translator can find it in a large file.
    EXPECT_NE(table.ErrorMessage().find("UI/BAD"), std::string::npos) << table.ErrorMessage();
    EXPECT_NE(table.ErrorMessage().find(c.reason), std::string::npos) << table.ErrorMessage();
  }
}

// Gives each test a folder of its own, so locale files written by one test cannot be loaded by
// another.
class LocaleFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, which is why it gets the string's own writable
    // buffer and why the pattern is the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "bq-locales-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a Localization reads it.
  void Write(const std::string& code, const std::string& text) { std::ofstream(folder / (code + ".json")) << text; }

  LogLines log;
  fs::path folder;
};

TEST_F(LocaleFolderTest, LoadsGoodFilesAndReportsBadOnes) {
  Write("en", R"({"locale": "en", "name": "English", "tables": {"UI": {"HELLO": "Hello"}}})");
  Write("de", R"({"locale": "de", "name": "Deutsch", "tables": {"UI": {"HELLO": "Hallo"}}})");
  Write("es", R"({"locale": "es", "name": "Español", "tables": {"UI": {"HELLO": 5}}})");  // not a string
  Write("fr", R"({"locale": "it", "name": "Français", "tables": {}})");                   // wrong code
  // it.json is missing.
  Localization localization(folder, "de");
  // A bad file costs only its own locale. The fr file is refused rather than taken in as "it", the
  // code it holds.
  EXPECT_EQ(localization.AvailableLocales(), (std::vector<std::string>{"en", "de"}));
  EXPECT_EQ(localization.GetLocalizedString("UI", "HELLO"), "Hallo");
  EXPECT_EQ(localization.LocaleName("de"), "Deutsch");
  // One error for each file that could not be used, in the order es, fr, it. A missing file counts
  // as an error too.
  ASSERT_EQ(log.errors.size(), 3u);
  EXPECT_NE(log.errors[0].find("es"), std::string::npos);
  EXPECT_NE(log.errors[1].find("fr"), std::string::npos);
  EXPECT_NE(log.errors[2].find("it"), std::string::npos);
}

// ---- over frames --------------------------------------------------------------------------

class LocalizationWorldTest : public ::testing::Test {
 protected:
  // The world takes ownership of the system and the fixture keeps a reference to it. The world
  // must be declared first, because the reference is initialized from it.
  LocalizationWorldTest() : localization(world.AddSystem(std::make_unique<Localization>(Tables(), "fr"))) {}

  LogLines log;
  World world;
  Localization& localization;
};

// An asynchronous look-up is never finished when the call returns, even though the tables are
// already in memory. Callers can thus rely on their callback running later, in a frame.
TEST_F(LocalizationWorldTest, AsyncLookUpCompletesOnALaterFrame) {
  std::vector<std::string> texts;
  auto won = localization.GetLocalizedStringAsync("UI", "YOU_WON", {},
                                                  [&texts](const std::string& text) { texts.push_back(text); });
  auto winner = localization.GetLocalizedStringAsync(
      "UI", "WINNER", {{"winningPlayer", std::string("Player 2")}, {"player1Score", 1}, {"player2Score", 4}},
      [&texts](const std::string& text) { texts.push_back(text); });
  // Without a callback the operation is polled: IsDone turns true in the frame, and Text then
  // holds the result.
  auto polled = localization.GetLocalizedStringAsync("UI", "ONLY_EN");
  EXPECT_FALSE(won->IsDone());
  EXPECT_FALSE(polled->IsDone());
  EXPECT_TRUE(texts.empty());

  RunFrames(world, 1);
  EXPECT_TRUE(won->IsDone());
  EXPECT_EQ(won->Text(), "Gagné !");
  EXPECT_EQ(winner->Text(), "Player 2 gagne 1:4");
  EXPECT_TRUE(polled->IsDone());
  EXPECT_EQ(polled->Text(), "Only in English");
  // Callbacks run in the order of the requests. The polled look-up has none, so there are two
  // texts for three operations.
  EXPECT_EQ(texts, (std::vector<std::string>{"Gagné !", "Player 2 gagne 1:4"}));

  RunFrames(world, 3);
  EXPECT_EQ(texts.size(), 2u) << "each callback runs once";
}

TEST_F(LocalizationWorldTest, LookUpMadeInACallbackWaitsForTheNextFrame) {
  std::shared_ptr<const LocalizedStringOperation> second;
  // The returned operation is dropped, yet the look-up completes: the caller need not hold it for
  // the callback to run.
  localization.GetLocalizedStringAsync(
      "UI", "YOU_WON", {}, [&](const std::string&) { second = localization.GetLocalizedStringAsync("UI", "ONLY_EN"); });
  RunFrames(world, 1);
  ASSERT_TRUE(second);
  // Waiting for the next frame means a callback that always asks again cannot keep a single frame
  // busy forever.
  EXPECT_FALSE(second->IsDone());
  RunFrames(world, 1);
  EXPECT_TRUE(second->IsDone());
}

// Passing an owner ties the callback to that component's life, which matters when the callback
// captures something belonging to the owner. The operation itself still completes, so code polling
// it does not wait forever.
TEST_F(LocalizationWorldTest, AsyncLookUpSkipsTheCallbackOfADestroyedOwner) {
  struct Owner : ComponentOf<Owner> {};
  GameObject& object = world.CreateObject("owner");
  Owner& owner = object.AddComponent<Owner>();
  int calls = 0;
  auto operation = localization.GetLocalizedStringAsync(
      "UI", "YOU_WON", {}, [&calls](const std::string&) { ++calls; }, owner);
  // Destroyed after the request but before the frame that would have run the callback.
  world.Destroy(object);
  RunFrames(world, 2);
  EXPECT_TRUE(operation->IsDone());
  EXPECT_EQ(calls, 0);
}

// Stands for a text widget. The write count shows whether the callback ran even when the text
// stayed the same.
struct Label {
  std::string text;
  int writes = 0;
};

// Adds a binding that writes into the label. The label and the player string are captured by
// reference and pointer, so both must outlive the binding's last refresh.
LocalizedString& Bind(GameObject& object, Label& label, std::string key, std::string* currentPlayer = nullptr) {
  LocalizedString& binding = object.AddComponent<LocalizedString>();
  binding.table = "UI";
  binding.key = std::move(key);
  if (currentPlayer) {
    // A provider and not stored values: it reads the player string anew at each refresh, so a
    // later change shows up without binding again.
    binding.arguments = [currentPlayer] { return LocalizedArguments{{"currentPlayer", *currentPlayer}}; };
  }
  binding.onStringChanged = [&label](const std::string& text) {
    label.text = text;
    ++label.writes;
  };
  // The entry is set after AddComponent enabled the binding; refresh as a screen would.
  binding.RefreshString();
  return binding;
}

TEST_F(LocalizationWorldTest, BindingRefreshesWithTheProvidersValues) {
  std::string currentPlayer = "Player 2";
  Label label;
  LocalizedString& binding = Bind(world.CreateObject("tmpTapIfReady"), label, "NEEDS_VALUE", &currentPlayer);
  EXPECT_EQ(label.text, "À Player 2");
  currentPlayer = "Computer";
  EXPECT_EQ(label.text, "À Player 2") << "no refresh, no change";
  binding.RefreshString();
  EXPECT_EQ(label.text, "À Computer");
  EXPECT_EQ(binding.text(), "À Computer");
  EXPECT_TRUE(log.errors.empty());
}

// An active binding follows a locale change by itself. An inactive one misses it and catches up
// when its object is enabled.
TEST_F(LocalizationWorldTest, BindingsFollowTheSelectedLocale) {
  Label active, hidden;
  Bind(world.CreateObject("shown"), active, "YOU_WON");
  GameObject& hiddenObject = world.CreateObject("hidden");
  Bind(hiddenObject, hidden, "YOU_WON");
  hiddenObject.SetActive(false);
  // Taken after the binding is set up and its object deactivated, so only writes caused by the
  // locale change would raise it.
  int hiddenWrites = hidden.writes;

  localization.SelectLocale("de");
  EXPECT_EQ(active.text, "Gewonnen!");
  EXPECT_EQ(hidden.writes, hiddenWrites) << "an inactive binding does not listen";
  EXPECT_EQ(hidden.text, "Gagné !");

  hiddenObject.SetActive(true);
  EXPECT_EQ(hidden.text, "Gewonnen!") << "enabling refreshes";

  localization.SelectLocale("en");
  EXPECT_EQ(active.text, "You won!");
  EXPECT_EQ(hidden.text, "You won!");
}

TEST_F(LocalizationWorldTest, DestroyedBindingStopsListening) {
  Label label;
  GameObject& object = world.CreateObject("label");
  Bind(object, label, "YOU_WON");
  world.Destroy(object);
  // Lets a frame pass so that the destruction is carried through before the locale changes.
  RunFrames(world, 1);
  int writes = label.writes;
  localization.SelectLocale("en");  // would reach freed memory if the binding still listened
  EXPECT_EQ(label.writes, writes);
}

}  // namespace
}  // namespace bq
