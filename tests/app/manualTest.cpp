// Opening the manual: the addresses of its pages, the frameset page and its hand-over to
// the browser, and the installed manual itself.
#include "app/manual.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "base/i18n.h"
#include "base/paths.h"
#include "tests/app/ShellFixture.h"
#include "tests/scopedGlobals.h"

using namespace orx;
using namespace orxtest;
namespace fs = std::filesystem;

namespace {

const char* const germanPage =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
    "\"http://www.w3.org/TR/html4/frameset.dtd\">\n"
    "<html>\n"
    "<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
    "<title>Handbuch Kelvanta 2.7</title>\n"
    "<link rel=\"stylesheet\" type=\"text/css\" "
    "href=\"https://kelvanta.org/manual/deu/manual/kelvanta_2.7/media/kelvanta_mod.css\">\n"
    "<link rel=\"icon\" href=\"https://kelvanta.org/favicon.ico\">\n"
    "</head>\n"
    "<frameset cols=\"25%,*\">\n"
    "<frame src=\"https://kelvanta.org/manual/deu/manual/kelvanta_2.7/left_tutorial_ii.htm\" "
    "name=\"Navigation\" scrolling=\"yes\" marginwidth=\"20\" marginheight=\"20\">\n"
    "<frame src=\"https://kelvanta.org/manual/deu/manual/kelvanta_2.7/right_tutorial_ii.htm#\" "
    "name=\"Content\" marginwidth=\"20\" marginheight=\"20\">\n"
    "<noframes><body></body></noframes>\n"
    "</frameset>\n"
    "</html>\n";

TEST(Manual, GermanOnlinePageOfTheTutorial) {
  EXPECT_EQ(manualPage(manualBase(true, "", "deu"), "ii", "", "Handbuch Kelvanta 2.7"),
            germanPage);
}

TEST(Manual, OfflineAddressesArePercentEncodedFileUrls) {
  const std::string tmp = temporaryDirectory();
  const std::string tail = "/deu/manual/kelvanta_2.7/";
  const struct {
    const char* label;
    std::string folder;
    std::string base;
  } cases[] = {
      {"blank and umlaut", tmp + "/Hand Büch", "file://" + tmp + "/Hand%20B%C3%BCch" + tail},
      {"characters that end or break a link", tmp + "/a#b%c\"d",
       "file://" + tmp + "/a%23b%25c%22d" + tail},
      {"trailing slash", tmp + "/docs/", "file://" + tmp + "/docs" + tail},
      {"relative to the working folder", "docs", "file://" + absolutePath("docs") + tail},
      {"empty: the installed manual", "", "file://" + dataDirectory() + "/manual" + tail},
  };
  for (const auto& c : cases) EXPECT_EQ(manualBase(false, c.folder, "deu"), c.base) << c.label;
  EXPECT_NE(manualPage(manualBase(false, tmp + "/Hand Büch", "deu"), "ii", "", "t")
                .find("src=\"file://" + tmp +
                      "/Hand%20B%C3%BCch/deu/manual/kelvanta_2.7/left_tutorial_ii.htm\""),
            std::string::npos);
}

// The language follows the catalogue's "META_language"; anything else is English.
TEST(Manual, LanguageFollowsTheCatalogue) {
  ScopedLocale locale;
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  const std::string previous = textdomain(nullptr);
  bindtextdomain(textDomain, ORX_LOCALE_DIR);
  bind_textdomain_codeset(textDomain, "UTF-8");
  textdomain(textDomain);
  const struct {
    const char* language;
    const char* manual;
  } cases[] = {{"de", "deu"}, {"it", "ita"}, {"en", "eng"}, {"fr", "eng"}};
  for (const auto& c : cases) {
    ScopedEnvironment language("LANGUAGE", c.language);
    textdomain(textDomain);  // forgets the translations found for the previous language
    EXPECT_EQ(manualLanguage(), c.manual) << c.language;
  }
  textdomain(previous.c_str());
}

class ManualPage : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    fs::create_directories(preferencesDirectory());
    record = installStandInOpener(home);
  }
  bool opened() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(record);
  }
  std::string record;
};

TEST_F(ManualPage, IsWrittenWholeAndHandedToTheBrowser) {
  ScopedEnvironment path("PATH", (home + "/bin:/usr/bin:/bin").c_str());
  const std::string page = preferencesDirectory() + "/openManualURL.htm";
  writeFile(page, "an older, longer page that must not show through");
  std::string message;
  ASSERT_TRUE(showManualPage(germanPage, message)) << message;
  ASSERT_TRUE(opened());
  EXPECT_EQ(readFile(record), germanPage);
  EXPECT_EQ(readFile(page), germanPage);
  // Only the page itself is left in the preferences folder.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(preferencesDirectory()))
    names.insert(e.path().filename());
  EXPECT_EQ(names, std::set<std::string>{"openManualURL.htm"});
}

TEST_F(ManualPage, FailuresAreReportedAndNothingOpens) {
  const struct {
    const char* label;
    bool writable;
    std::string path;
    const char* start;
  } cases[] = {
      {"page cannot be written", false, home + "/bin:/usr/bin:/bin",
       "The manual cannot be shown: its page could not be written.\nCan't write to \""},
      {"no xdg-open", true, "/nonexistent",
       "The manual cannot be shown: the program that opens web pages did not start.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnvironment path("PATH", c.path.c_str());
    fs::remove_all(preferencesDirectory());
    // A file where the folder should be stops the write, also for a privileged user.
    if (c.writable) fs::create_directories(preferencesDirectory());
    else writeFile(preferencesDirectory(), "");
    std::string message;
    EXPECT_FALSE(showManualPage(germanPage, message));
    EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
    EXPECT_FALSE(fs::exists(record));
  }
}

// The program's labels in one language, '&' marks removed: the msgid texts of `catalogue`
// (the template) or its msgstr texts.
std::set<std::string> catalogueLabels(const std::string& catalogue, bool translated) {
  std::set<std::string> labels;
  std::ifstream in(catalogue);
  std::string line, key, text;
  auto finish = [&] {
    if (key == (translated ? "msgstr" : "msgid")) {
      std::string label;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') continue;
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        label += text[i];
      }
      labels.insert(label);
    }
    text.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("msgid \"", 0) == 0 || line.rfind("msgstr \"", 0) == 0) {
      finish();
      key = line.substr(0, line.find(' '));
      text = line.substr(key.size() + 2, line.size() - key.size() - 3);
    } else if (line.rfind("\"", 0) == 0) {
      text += line.substr(1, line.size() - 2);
    }
  }
  finish();
  return labels;
}

// Every page, frame, style sheet, image and anchor of the installed manual resolves, and
// every control named in <kbd> is a label of the program in the page's language.
TEST(InstalledManual, LinksResolveAndControlsAreLabelsOfTheProgram) {
  const struct {
    const char* folder;
    const char* catalogue;
  } languages[] = {{"eng", "po/orxgui.pot"}, {"deu", "po/de.po"}, {"ita", "po/it.po"}};
  const std::regex link("(?:href|src)=\"([^\"]*)\"");
  const std::regex control("<kbd>(.*?)</kbd>");
  for (const auto& language : languages) {
    SCOPED_TRACE(language.folder);
    const std::string base =
        std::string(ORX_MANUAL_DIR) + "/" + language.folder + "/manual/kelvanta_2.7/";
    const std::set<std::string> labels = catalogueLabels(
        std::string(ORX_SOURCE_DIR) + "/" + language.catalogue, language.folder != std::string("eng"));
    // The chapters the program opens, and the anchor it opens one of them at.
    for (const char* chapter : {"index", "ii", "iii", "iv"})
      for (const char* side : {"left", "right"})
        EXPECT_TRUE(fs::exists(base + side + "_tutorial_" + chapter + ".htm")) << chapter;
    EXPECT_NE(readFile(base + "right_tutorial_iv.htm").find("id=\"image_path_correction\""),
              std::string::npos);
    for (const auto& entry : fs::directory_iterator(base)) {
      if (entry.path().extension() != ".htm") continue;
      const std::string page = readFile(entry.path());
      const std::string name = entry.path().filename();
      for (std::sregex_iterator m(page.begin(), page.end(), link), end; m != end; ++m) {
        const std::string target = (*m)[1];
        if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) continue;
        const std::size_t hash = target.find('#');
        const std::string file = hash == std::string::npos ? target : target.substr(0, hash);
        const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
        const std::string path = base + (file.empty() ? name : file);
        ASSERT_TRUE(fs::exists(path)) << name << " -> " << target;
        if (!anchor.empty()) {
          EXPECT_NE(readFile(path).find("id=\"" + anchor + "\""), std::string::npos)
              << name << " -> " << target;
        }
      }
      for (std::sregex_iterator m(page.begin(), page.end(), control), end; m != end; ++m) {
        std::string path = (*m)[1];
        for (std::size_t start = 0, next; start <= path.size(); start = next + 5) {
          next = path.find(" \u203a ", start);  // " > " between a menu and its entry
          if (next == std::string::npos) next = path.size();
          const std::string label = path.substr(start, next - start);
          EXPECT_EQ(labels.count(label), 1u) << name << ": " << label;
        }
      }
    }
  }
}

}  // namespace
