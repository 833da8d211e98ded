// Parameter sets and their preference group, under a temporary HOME with preferences
// fixtures: the defaults of a new set, the first-run merge with the stock sets, adding
// and deleting, the TRC list, the colour-space keys and what a save leaves in the group.
#include <FL/Fl_Preferences.H>
#include "tests/scopedGlobals.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>


#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"
#include "image/params/OrxParameterSet.h"
#include "toolkit/OrxPreferences.h"
#include "app/OrxPreferencesWindow.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"
#include "tests/app/ParameterFixture.h"
#include "image/colour/iccProfiles.h"
#include "base/paths.h"
#include "app/preferenceValues.h"

// Last: fl_draw.H brings the X headers, whose macros clash with the names above.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

using namespace orxtest;

namespace {

const Keys rootKeys = {{"application_dir_", "x"}};

std::string label(const Orx_Choice* choice) {
  const Fl_Menu_Item* item = choice->mvalue();
  return item && item->label() ? item->label() : "";
}

int listIndex(const std::string& entry) {
  const auto& list = orx::iccProfiles();
  return int(std::find(list.begin(), list.end(), entry) - list.begin());
}

class ParameterSets : public ParameterApp {
 protected:
  // A user file of this version holding `sets`, the first of them selected unless
  // `parameter` says otherwise.
  void startWith(const std::vector<Keys>& sets, const Keys& parameter = {}) {
    writeFile(preferencesPath(), wholePreferencesText(rootKeys, parameter, sets));
    start();
  }
  std::string stored(int set, const char* key) {
    Fl_Preferences group(*app().preferences, "parameter");
    Fl_Preferences s(group, ("param_set_" + std::to_string(set)).c_str());
    return orx::getText(s, key, "<missing>");
  }
};

}  // namespace

TEST_F(ParameterSets, ANewSetHasTheDefaultsOfTheShippedLists) {
  start();
  std::unique_ptr<OrxParameterSet> set(app().parameters->newParameterSet());
  EXPECT_EQ(label(set->inputFormatChoice), "JPEG");
  EXPECT_EQ(label(set->inputColorSpaceChoice), "(i) sRGB G2.2");
  EXPECT_EQ(set->preserveEmbeddedProfileCheck->value(), 1);
  EXPECT_EQ(label(set->inputTrcChoice), "none");
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(set->minResponse[c]->value(), 0.01);
    EXPECT_EQ(set->maxResponse[c]->value(), 0.9);
  }
  EXPECT_EQ(label(set->outputFormatChoice), "TIFF 16");
  EXPECT_EQ(label(set->outputColorSpaceChoice), "(i) sRGB G2.2");
  EXPECT_EQ(set->preserveInputProfileCheck->value(), 1);
  EXPECT_EQ(label(set->outputTrcChoice), "none");
  EXPECT_EQ(set->outputDynamicRange->value(), 7);
  EXPECT_EQ(label(set->displayColorSpaceChoice), "(i) sRGB G2.2");
  EXPECT_EQ(set->displayDynamicRange->value(), 7);
  EXPECT_EQ(set->systemProfileCheck->value(), 1);
  EXPECT_FALSE(set->outputDynamicRange->visible());
  EXPECT_FALSE(set->displayDynamicRange->visible());
  EXPECT_FALSE(set->stock);
  // Shown fields stay empty until the set is shown.
  EXPECT_STREQ(set->inputFileTypeOutput->value(), "");
}

// A copy (as the user's sets are kept across "Defaults") carries every value of its set:
// each value below differs from a new set's.
TEST_F(ParameterSets, ACopyCarriesEveryValueOfItsSet) {
  start();
  std::unique_ptr<OrxParameterSet> source(app().parameters->newParameterSet());
  std::unique_ptr<OrxParameterSet> copy(app().parameters->newParameterSet());
  ParameterSetValues v;
  v.inputFormat = 2;  // "DCRAW"
  v.inputColourSpace = v.outputColourSpace = v.displayColourSpace = 1;
  v.inputTrc = v.outputTrc = 1;  // "(i) linear"
  v.outputFormat = 3;
  v.preserveEmbeddedProfile = v.preserveInputProfile = v.systemDisplayProfile = false;
  const double mins[] = {0.02, 0.03, 0.04}, maxes[] = {0.8, 0.7, 0.6};
  std::copy(mins, mins + 3, v.minResponse);
  std::copy(maxes, maxes + 3, v.maxResponse);
  v.outputDynamicRange = 8;
  v.displayDynamicRange = 6;
  v.stock = true;
  source->setValues(v);
  app().parameters->copyParameterSet(*source, *copy);

  const struct {
    const char* what;
    double got, expected;
  } cases[] = {
      {"input format", double(copy->inputFormatChoice->value()), 2},
      {"input colour space", double(copy->inputColorSpaceChoice->value()), 1},
      {"input TRC", double(copy->inputTrcChoice->value()), 1},
      {"output format", double(copy->outputFormatChoice->value()), 3},
      {"output colour space", double(copy->outputColorSpaceChoice->value()), 1},
      {"output TRC", double(copy->outputTrcChoice->value()), 1},
      {"display colour space", double(copy->displayColorSpaceChoice->value()), 1},
      {"preserve embedded", double(copy->preserveEmbeddedProfileCheck->value()), 0},
      {"preserve input", double(copy->preserveInputProfileCheck->value()), 0},
      {"system profile", double(copy->systemProfileCheck->value()), 0},
      {"min red", copy->minResponse[0]->value(), 0.02},
      {"min green", copy->minResponse[1]->value(), 0.03},
      {"min blue", copy->minResponse[2]->value(), 0.04},
      {"max red", copy->maxResponse[0]->value(), 0.8},
      {"max green", copy->maxResponse[1]->value(), 0.7},
      {"max blue", copy->maxResponse[2]->value(), 0.6},
      {"output range", copy->outputDynamicRange->value(), 8},
      {"display range", copy->displayDynamicRange->value(), 6},
      {"stock", double(copy->stock), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(label(copy->outputTrcChoice), "(i) linear");
}

TEST_F(ParameterSets, AFirstStartCopiesTheStockSetsAndShowsTheFirst) {
  start();
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Generic JPEG", "Generic TIFF", "Generic DCRAW",
                                                  "Generic RGBE", "Generic OpenEXR"}));
  EXPECT_EQ(app().parameters->currentParameterSet(), &set(0));
  EXPECT_TRUE(set(0).visible());
  EXPECT_FALSE(set(1).visible());
  EXPECT_STREQ(set(0).inputFileTypeOutput->value(), "Joint Photographics Expert Group");
  EXPECT_STREQ(set(0).channelTypeOutput->value(), "16 bits unsigned integer");
  EXPECT_TRUE(dialogs.texts.empty());
}

// Each format's file type and channel texts show whole in their fields, which the save
// panel borrows too.
TEST_F(ParameterSets, EachFormatsTextsShowWholeInTheirFields) {
  start(true);
  OrxParameterSet& s = set(0);
  const auto showsWhole = [](const Fl_Input_* field) {
    fl_font(field->textfont(), field->textsize());
    // The toolkit draws the text a few pixels in from the frame.
    return fl_width(field->value()) + Fl::box_dw(field->box()) + 3 <= field->w();
  };
  for (Orx_Choice* choice : {s.inputFormatChoice, s.outputFormatChoice})
    for (int i = 0; choice->menu()[i].text; ++i) {
      choice->value(i);
      choice->do_callback();
      for (const Fl_Input_* field :
           {s.inputFileTypeOutput, s.outputFileTypeOutput, s.channelTypeOutput})
        EXPECT_TRUE(showsWhole(field)) << field->value();
    }
}

// The user's older file holds a changed stock set and three sets of their own, one of
// them named like a stock set and two of one name.
TEST_F(ParameterSets, TheFirstRunOfAVersionKeepsEveryUserSetWhateverItsName) {
  const std::string older = preferencesPath("orxgui 2.6.0.prefs");
  writeFile(older, preferencesText(
                       rootKeys, {{"param_set_entries_", "5"}, {"param_set_last_value_", "1"}},
                       {{{"param_set_text_", "Generic JPEG"}, {"param_set_stock_", "1"},
                         {"param_input_min_green_", "0.2"}},
                        {{"param_set_text_", "Zeta"}, {"param_input_format_", "1"}},
                        {{"param_set_text_", "Generic mine"}, {"param_input_max_green_", "0.5"}},
                        {{"param_set_text_", "Zeta"}, {"param_input_format_", "3"}},
                        {{"param_set_text_", "Canon D60 studio"}}}));
  start();
  EXPECT_EQ(setNames(),
            (std::vector<std::string>{"Generic JPEG", "Generic TIFF", "Generic DCRAW",
                                      "Generic RGBE", "Generic OpenEXR", "Canon D60 studio",
                                      "Generic mine", "Zeta", "Zeta"}));
  EXPECT_EQ(set(0).minResponse[1]->value(), 0.01);  // the stock set is the shipped one again
  EXPECT_EQ(set(6).maxResponse[1]->value(), 0.5);
  EXPECT_EQ(label(set(7).inputFormatChoice), "TIFF");
  EXPECT_EQ(label(set(8).inputFormatChoice), "RGBE");
  EXPECT_FALSE(set(6).stock);
  // The merge was saved into the file of this version.
  OrxPreferences onDisk(orx::preferencesDirectory().c_str(), orx::preferencesVendor,
                        orx::preferencesApplication);
  onDisk.disable_write_back();
  Fl_Preferences group(onDisk, "parameter");
  int entries = 0;
  group.get("param_set_entries_", entries, 0);
  EXPECT_EQ(entries, 9);
}

// Files of older versions carry no stock mark: the five shipped names (one of them changed
// by the user) are the stock sets, and only "Studio" is the user's own.
std::vector<Keys> unmarkedSets() {
  std::vector<Keys> sets;
  for (const char* name :
       {"Generic JPEG", "Generic TIFF", "Generic DCRAW", "Generic RGBE", "Generic OpenEXR"})
    sets.push_back({{"param_set_text_", name}});
  sets[0].push_back({"param_input_min_green_", "0.2"});
  sets.push_back({{"param_set_text_", "Studio"}, {"param_input_format_", "1"}});
  return sets;
}

const std::vector<std::string> stockAndStudio = {"Generic JPEG",  "Generic TIFF",
                                                 "Generic DCRAW", "Generic RGBE",
                                                 "Generic OpenEXR", "Studio"};

TEST_F(ParameterSets, AnOlderFileWithoutStockMarksMigratesWithoutDuplicates) {
  writeFile(preferencesPath("orxgui 2.6.0.prefs"),
            preferencesText(rootKeys, {{"param_set_entries_", "6"}}, unmarkedSets()));
  start();
  EXPECT_EQ(setNames(), stockAndStudio);
  EXPECT_EQ(set(0).minResponse[1]->value(), 0.01);
  EXPECT_TRUE(set(0).stock);
  EXPECT_FALSE(set(5).stock);
  EXPECT_EQ(label(set(5).inputFormatChoice), "TIFF");
  EXPECT_EQ(stored(5, "param_set_stock_"), "0");
  Fl_Preferences group(*app().preferences, "parameter");
  int entries = 0;
  group.get("param_set_entries_", entries, 0);
  EXPECT_EQ(entries, 6);
}

TEST_F(ParameterSets, DefaultsAfterAFileWithoutStockMarksDuplicatesNothing) {
  writeFile(preferencesPath("orxgui 2.6.0.prefs"),
            preferencesText(rootKeys, {{"param_set_entries_", "6"}}, unmarkedSets()));
  start();
  app().parameters->restorePreferenceDefaults();
  EXPECT_EQ(setNames(), stockAndStudio);
  EXPECT_EQ(set(0).minResponse[1]->value(), 0.01);
}

// The stored count is damage-prone: the subgroups present are read whatever it says, so
// that the next save keeps them all, and a save removes every stale subgroup, however
// large the count was.
TEST_F(ParameterSets, TheSetCountIsBoundedByTheSubgroupsPresent) {
  const struct {
    const char* entries;
    int subgroups;
    std::vector<std::string> names;
  } cases[] = {{"2147483647", 2, {"a", "b"}},
               {"5", 2, {"a", "b"}},
               {"3", 0, {"default"}},
               {"-4", 2, {"a", "b"}},
               {"1", 2, {"a", "b"}}};
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    std::vector<Keys> sets = {{{"param_set_text_", "a"}}, {{"param_set_text_", "b"}}};
    sets.resize(std::size_t(c.subgroups));
    writeFile(home + "/fixture.prefs",
              preferencesText(rootKeys, {{"param_set_entries_", c.entries}}, sets));
    OrxPreferences fixture(home.c_str(), orx::preferencesVendor, "fixture");
    fixture.disable_write_back();
    app().parameters->loadParameterSets(fixture);
    EXPECT_EQ(setNames(), c.names);
  }
  Fl_Preferences group(*app().preferences, "parameter");
  group.set("param_set_entries_", 2147483647);
  Fl_Preferences(group, "param_set_7").set("param_set_text_", "stale");
  app().parameters->savePreferences();
  EXPECT_FALSE(group.groupExists("param_set_7"));
}

// Values read from the file are brought into the counters' range; a value that is not a
// number keeps a new set's value (-1 below), and a minimum response at or above its maximum
// gives the pair a new set's values back.
TEST_F(ParameterSets, StoredRangesAreReadIntoTheControlsRange) {
  const struct {
    const char *range, *minimum, *maximum;
    double display, minGreen, maxGreen;
  } cases[] = {
      {"nan", "nan", "nan", -1, -1, -1},
      {"inf", "-inf", "inf", -1, -1, -1},
      {"-8", "-0.5", "1.5", 1, 0, 1},
      {"0", "0.2", "0.1", 1, -1, -1},
      {"40", "0.3", "0.3", 16, -1, -1},
      {"6.5", "0.02", "0.6", 6.5, 0.02, 0.6},
  };
  start();
  const std::unique_ptr<OrxParameterSet> fresh(app().parameters->newParameterSet());
  const auto orNew = [](double expected, const Orx_Counter* counter) {
    return expected < 0 ? counter->value() : expected;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const std::vector<Keys> sets = {{{"param_set_text_", "one"},
                                     {"param_display_dynamic_range_", c.range},
                                     {"param_input_min_green_", c.minimum},
                                     {"param_input_max_green_", c.maximum}}};
    writeFile(home + "/fixture.prefs",
              preferencesText(rootKeys, {{"param_set_entries_", "1"}}, sets));
    OrxPreferences fixture(home.c_str(), orx::preferencesVendor, "fixture");
    fixture.disable_write_back();
    app().parameters->loadParameterSets(fixture);
    EXPECT_EQ(set(0).displayDynamicRange->value(), orNew(c.display, fresh->displayDynamicRange));
    EXPECT_EQ(set(0).minResponse[1]->value(), orNew(c.minGreen, fresh->minResponse[1]));
    EXPECT_EQ(set(0).maxResponse[1]->value(), orNew(c.maxGreen, fresh->maxResponse[1]));
  }
}

TEST_F(ParameterSets, AddingAppendsAndTheFirstSetCannotBeDeleted) {
  start();
  struct Answering : ScriptedDialogs {
    bool input(const std::string& label, std::string& text) override {
      texts.push_back(label);
      text = "Studio/flash & more";
      return true;
    }
  } answering;
  app().parameters->addParameterSet();
  ASSERT_EQ(setNames().size(), 6u);
  EXPECT_EQ(setNames().back(), "Studio/flash & more");  // one item, whatever it holds
  EXPECT_EQ(answering.texts, std::vector<std::string>{"Add Parameter Set"});
  EXPECT_EQ(app().parameters->currentParameterSet(), &set(5));
  EXPECT_TRUE(set(5).visible());

  select(0);
  app().parameters->deleteParameterSet();
  EXPECT_EQ(setNames().size(), 6u);
  EXPECT_EQ(app().parameters->currentParameterSet(), &set(0));

  select(2);
  app().parameters->deleteParameterSet();
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Generic JPEG", "Generic TIFF", "Generic RGBE",
                                                  "Generic OpenEXR", "Studio/flash & more"}));
  EXPECT_EQ(window().parameterSetChoice->value(), 1);
  EXPECT_TRUE(set(1).visible());
  EXPECT_EQ(window().parameterSetArea->children(), 5);
}

TEST_F(ParameterSets, TrcFilesAreListedInNumericOrder) {
  const std::string folder = home + "/curves";
  makeDirectories(folder + "/old.trc");  // a folder is no curve
  for (const char* name : {"a10.trc", "a2.trc", "b.TRC", "notes.txt", "a1.trc"})
    writeFile(folder + "/" + name, "");
  startWith({{{"param_set_text_", "one"}, {"param_input_trc_", "a10.trc"}}},
            {{"param_trc_directory_", folder}});
  const orx::MenuItemList& trc = window().trcItems;
  std::vector<std::string> labels;
  for (int i = 0; i < trc.size(); ++i) labels.push_back(trc.label(i));
  EXPECT_EQ(labels, (std::vector<std::string>{"none", "(i) linear", "a1.trc", "a2.trc",
                                              "a10.trc", "b.TRC"}));
  EXPECT_EQ(label(set(0).inputTrcChoice), "a10.trc");
  EXPECT_STREQ(window().trcDirectoryOutput->value(), folder.c_str());
}

TEST_F(ParameterSets, UnknownTrcAndColourSpaceFallBackWithAMessageEach) {
  startWith({{{"param_set_text_", "one"},
              {"param_input_trc_", "gone.trc"},
              {"param_display_color_space_", "/nowhere/screen.icc"},
              {"param_output_trc_", "(i) linear"}}});
  EXPECT_EQ(dialogs.texts,
            (std::vector<std::string>{
                "Can't find profile 'gone.trc'. Will use 'none' instead.\n",
                "Can't find profile '/nowhere/screen.icc'. Will use 'sRGB G2.2' instead.\n"}));
  EXPECT_EQ(label(set(0).inputTrcChoice), "none");
  EXPECT_EQ(label(set(0).outputTrcChoice), "(i) linear");
  EXPECT_EQ(label(set(0).displayColorSpaceChoice), "(i) sRGB G2.2");
}

// Both shared sRGB files are described "sRGB": stored by list entry, the second stays the
// second; a file of an older version holding only the description still reads.
TEST_F(ParameterSets, ColourSpacesAreStoredByListEntry) {
  const std::string second = freeProfile("sRGB.icc");
  startWith({{{"param_set_text_", "one"},
              {"param_input_color_space_", second},
              {"param_output_color_space_", "Compatible with Adobe RGB (1998)"}}});
  EXPECT_TRUE(dialogs.texts.empty());
  const int index = listIndex(second);
  ASSERT_LT(index, int(orx::iccProfiles().size()));
  EXPECT_EQ(set(0).inputColorSpaceChoice->value(), index);
  EXPECT_EQ(label(set(0).inputColorSpaceChoice), "sRGB (v2)");
  EXPECT_EQ(window().colourSpaceItems.find("sRGB"), listIndex(colordProfile("sRGB.icc")));
  EXPECT_EQ(set(0).outputColorSpaceChoice->value(),
            listIndex(colordProfile("AdobeRGB1998.icc")));  // the first of that description

  app().parameters->savePreferences();
  EXPECT_EQ(stored(0, "param_input_color_space_"), second);
  EXPECT_EQ(stored(0, "param_output_color_space_"), colordProfile("AdobeRGB1998.icc"));
  EXPECT_EQ(stored(0, "param_display_color_space_"), "(i) sRGB G2.2");
  app().parameters->loadParameterSets(*app().preferences);
  EXPECT_EQ(set(0).inputColorSpaceChoice->value(), index);
}

// The shared profiles hold two files described "sRGB" and two "Compatible with Adobe RGB
// (1998)", a v4 and a v2 each: every colour-space choice names each profile apart, the
// later file of a description with its version.
TEST_F(ParameterSets, TheColourSpaceChoicesTellProfilesOfOneDescriptionApart) {
  startWith({{{"param_set_text_", "one"}}});
  const std::vector<std::string> expected = {
      "(i) Wide Gamut RGB G1.0",
      "(i) sRGB G2.2",
      "Compatible with Adobe RGB (1998)",
      "sRGB",
      "Compatible with Adobe RGB (1998) (v2)",
      "sRGB (v2)"};
  for (const Orx_Choice* choice : {set(0).inputColorSpaceChoice, set(0).outputColorSpaceChoice,
                                   set(0).displayColorSpaceChoice}) {
    SCOPED_TRACE(choice->label() ? choice->label() : "");
    std::vector<std::string> shown;
    for (int i = 0; i < choice->size() - 1; ++i)  // size() counts the closing empty item
      shown.push_back(choice->text(i));
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(ParameterSets, SavingFiveSetsIntoAGroupOfEightLeavesFiveSubgroups) {
  std::vector<Keys> eight;
  for (int n = 0; n < 8; ++n) eight.push_back({{"param_set_text_", "set " + std::to_string(n)}});
  startWith(eight, {{"param_set_last_value_", "6"}});
  ASSERT_EQ(setNames().size(), 8u);
  for (int n = 0; n < 3; ++n) {
    select(int(setNames().size()) - 1);
    app().parameters->deleteParameterSet();
  }
  app().parameters->savePreferences();
  Fl_Preferences group(*app().preferences, "parameter");
  int entries = 0, last = 0;
  group.get("param_set_entries_", entries, 0);
  group.get("param_set_last_value_", last, 0);
  EXPECT_EQ(entries, 5);
  EXPECT_EQ(last, 4);
  for (int n = 0; n < 8; ++n)
    EXPECT_EQ(group.groupExists(("param_set_" + std::to_string(n)).c_str()) != 0, n < 5) << n;
  EXPECT_EQ(stored(4, "param_set_text_"), "set 4");
  EXPECT_EQ(stored(4, "param_input_min_green_"), "0.01");
  EXPECT_EQ(stored(4, "param_input_trc_"), "none");
  EXPECT_EQ(stored(4, "param_set_stock_"), "0");
}

// A selection that names no set is clamped into the list.
TEST_F(ParameterSets, TheStoredSelectionIsClampedIntoTheList) {
  const struct {
    const char* stored;
    int selected;
  } rows[] = {{"1", 1}, {"-1", 0}, {"99", 2}};
  start();
  for (const auto& row : rows) {
    writeFile(home + "/fixture.prefs",
              preferencesText(rootKeys,
                              {{"param_set_entries_", "3"}, {"param_set_last_value_", row.stored}},
                              {{{"param_set_text_", "a"}}, {{"param_set_text_", "b"}},
                               {{"param_set_text_", "c"}}}));
    OrxPreferences fixture(home.c_str(), orx::preferencesVendor, "fixture");
    fixture.disable_write_back();
    app().parameters->loadParameterSets(fixture);
    EXPECT_EQ(window().parameterSetChoice->value(), row.selected) << row.stored;
    EXPECT_EQ(app().parameters->currentParameterSet(), &set(row.selected)) << row.stored;
    EXPECT_TRUE(set(row.selected).visible()) << row.stored;
  }
}

TEST_F(ParameterSets, DefaultsResetsTheStockSetsAndKeepsTheUserSets) {
  startWith({{{"param_set_text_", "Generic JPEG"}, {"param_set_stock_", "1"},
              {"param_input_format_", "4"}},
             {{"param_set_text_", "mine"}, {"param_input_format_", "2"}}},
            {{"param_tiff_compression_lzw_", "1"}, {"param_tiff_compression_none_", "0"}});
  app().parameters->restorePreferenceDefaults();
  EXPECT_EQ(setNames(), (std::vector<std::string>{"Generic JPEG", "Generic TIFF", "Generic DCRAW",
                                                  "Generic RGBE", "Generic OpenEXR", "mine"}));
  EXPECT_EQ(label(set(0).inputFormatChoice), "JPEG");
  EXPECT_EQ(label(set(5).inputFormatChoice), "DCRAW");
  EXPECT_STREQ(window().trcDirectoryOutput->value(), orx::profilesDirectory().c_str());
  const CompressionButton& lzw = window().compressionButtons[7];
  ASSERT_STREQ(lzw.key, "param_tiff_compression_lzw_");
  EXPECT_EQ(lzw.button->value(), 0);  // the default, not the stored 1
}

// The process locale writes 0.01 as "0,01"; the group must not follow it.
TEST_F(ParameterSets, RealsKeepTheirDecimalPointUnderAGermanLocale) {
  startWith({{{"param_set_text_", "one"}, {"param_input_max_green_", "0.25"}}});
  const orxtest::ScopedLocale locale;                        // also when a check fails
  const orxtest::ScopedEnvironment locPath("LOCPATH", nullptr);
  if (!useGermanLocale(home)) GTEST_SKIP() << "localedef could not make de_DE.UTF-8";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%g", 0.01);
  app().parameters->loadParameterSets(*app().preferences);
  app().parameters->savePreferences();
  const double maxGreen = set(0).maxResponse[1]->value();
  useCLocale();
  EXPECT_STREQ(printed, "0,01");
  EXPECT_EQ(maxGreen, 0.25);
  EXPECT_EQ(stored(0, "param_input_min_green_"), "0.01");
  EXPECT_EQ(stored(0, "param_input_max_green_"), "0.25");
}
