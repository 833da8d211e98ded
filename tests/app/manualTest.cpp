// Opening the manual: the addresses of its pages, the frameset page and its hand-over to
// the browser, and the installed manual itself.
#include "app/manual.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/i18n.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "tests/app/ParameterFixture.h"
#include "tests/app/ShellFixture.h"
#include "tests/app/programLabels.h"
#include "tests/childOutput.h"
#include "tests/image/imageTestFixture.h"
#include "tests/scopedGlobals.h"
#include "toolkit/Dialogs.h"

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


// The pages of one language's manual as the build installs them.
std::string installedManual(const char* language) {
  return std::string(ORX_MANUAL_DIR) + "/" + language + "/manual/kelvanta_2.7";
}

// Every page of a manual folder by file name.
std::map<std::string, std::string> pagesOf(const std::string& folder) {
  std::map<std::string, std::string> pages;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".htm") pages[entry.path().filename()] = readFile(entry.path());
  return pages;
}

// The values of `attribute` in `page`, in order.
std::vector<std::string> attributeValues(const std::string& page, const std::string& attribute) {
  std::vector<std::string> values;
  const std::regex pattern("\\b" + attribute + "\\s*=\\s*\"([^\"]*)\"");
  for (std::sregex_iterator m(page.begin(), page.end(), pattern), end; m != end; ++m)
    values.push_back((*m)[1]);
  return values;
}

std::set<std::string> anchorsOf(const std::string& page) {
  const std::vector<std::string> ids = attributeValues(page, "id");
  return {ids.begin(), ids.end()};
}

std::set<std::string> picturesOf(const std::string& page) {
  std::set<std::string> pictures;
  const std::regex image("<img\\b[^>]*\\bsrc\\s*=\\s*\"([^\"]*)\"");
  for (std::sregex_iterator m(page.begin(), page.end(), image), end; m != end; ++m)
    pictures.insert((*m)[1]);
  return pictures;
}

// The links of a page's <a> elements: each address with the frame it opens in ("" for the
// frame that shows the page).
std::vector<std::pair<std::string, std::string>> anchorLinksOf(const std::string& page) {
  std::vector<std::pair<std::string, std::string>> links;
  const std::regex element("<a\\b[^>]*>");
  for (std::sregex_iterator m(page.begin(), page.end(), element), end; m != end; ++m) {
    const std::vector<std::string> address = attributeValues(m->str(), "href"),
                                   frame = attributeValues(m->str(), "target");
    if (!address.empty()) links.emplace_back(address[0], frame.empty() ? "" : frame[0]);
  }
  return links;
}

// The ids of a page's section headings (below the chapter's title).
std::vector<std::string> sectionsOf(const std::string& page) {
  std::vector<std::string> ids;
  const std::regex heading("<h[2-6]\\b[^>]*\\bid\\s*=\\s*\"([^\"]*)\"");
  for (std::sregex_iterator m(page.begin(), page.end(), heading), end; m != end; ++m)
    ids.push_back((*m)[1]);
  return ids;
}

// What makes a page of the content frame leave the navigation at the left behind: a link
// that shows another chapter in the content frame alone, or a chapter's frameset inside it.
std::vector<std::string> frameFaults(const std::string& name, const std::string& page) {
  std::vector<std::string> faults;
  for (const auto& [address, frame] : anchorLinksOf(page)) {
    const std::string file = address.substr(0, address.find('#'));
    if (file.rfind("right_tutorial_", 0) == 0 && file != name)
      faults.push_back(name + " -> " + address + ": opens in the content frame only");
    else if (file.rfind("tutorial_", 0) == 0 && frame != "_top")
      faults.push_back(name + " -> " + address + ": opens a frameset inside the frame");
  }
  return faults;
}

// The sections of each chapter with a navigation page that the navigation does not list.
std::vector<std::string> unlistedSections(const std::map<std::string, std::string>& pages) {
  std::vector<std::string> faults;
  for (const auto& [name, page] : pages) {
    if (name.rfind("right_tutorial_", 0) != 0) continue;
    const std::string navigation = "left" + name.substr(std::string("right").size());
    if (!pages.count(navigation)) continue;
    const std::vector<std::string> listed = attributeValues(pages.at(navigation), "href");
    for (const std::string& id : sectionsOf(page))
      if (std::find(listed.begin(), listed.end(), name + "#" + id) == listed.end())
        faults.push_back(navigation + ": lacks " + name + "#" + id);
  }
  return faults;
}

// The chapters the program opens: Help › Manual, Getting Started and Overview, and the
// repair of moved image folders.
const char* const programChapters[] = {"index", "ii", "iii", "iv"};

// What the faults of a manual folder are, one line each: a chapter the program opens that
// is missing, a link or picture that leads nowhere, a page no link leads to from the
// chapters the program opens, a link of a content page that leaves the navigation behind,
// a section missing from its chapter's navigation.
std::vector<std::string> linkFaults(const std::string& folder) {
  std::vector<std::string> faults;
  const std::map<std::string, std::string> pages = pagesOf(folder);
  for (const char* chapter : programChapters)
    for (const char* side : {"left", "right"}) {
      const std::string name = std::string(side) + "_tutorial_" + chapter + ".htm";
      if (!pages.count(name)) faults.push_back(name + ": missing");
    }
  // The "?" button of the repair of moved image folders opens this place.
  if (pages.count("right_tutorial_iv.htm") &&
      !anchorsOf(pages.at("right_tutorial_iv.htm")).count("image_path_correction"))
    faults.push_back("right_tutorial_iv.htm: no anchor image_path_correction");
  std::map<std::string, std::set<std::string>> leadsTo;
  for (const auto& [name, page] : pages) {
    std::vector<std::string> targets = attributeValues(page, "href");
    const std::vector<std::string> sources = attributeValues(page, "src");
    targets.insert(targets.end(), sources.begin(), sources.end());
    for (const std::string& target : targets) {
      if (std::regex_search(target, std::regex("^[a-z]+:"))) continue;  // another site, mail
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
      const std::string reached = file.empty() ? name : file;
      const fs::path path = (fs::path(folder) / reached).lexically_normal();
      const std::string where = name + " -> " + target;
      if (path.string().rfind(fs::path(folder).lexically_normal().string(), 0) != 0) {
        faults.push_back(where + ": outside the manual");
      } else if (!fs::is_regular_file(path)) {
        faults.push_back(where + ": no such file");
      } else if (pages.count(reached)) {
        leadsTo[name].insert(reached);
        if (!anchor.empty() && !anchorsOf(pages.at(reached)).count(anchor))
          faults.push_back(where + ": no such anchor");
      }
    }
    if (name.rfind("right_tutorial_", 0) == 0) {
      const std::vector<std::string> frames = frameFaults(name, page);
      faults.insert(faults.end(), frames.begin(), frames.end());
    }
  }
  const std::vector<std::string> unlisted = unlistedSections(pages);
  faults.insert(faults.end(), unlisted.begin(), unlisted.end());
  // The contents, and the chapters the Help menu and the "?" button open, come as both
  // frames of one page.
  std::set<std::string> reached;
  std::vector<std::string> next;
  for (const char* chapter : programChapters)
    for (const char* side : {"left", "right"})
      next.push_back(std::string(side) + "_tutorial_" + chapter + ".htm");
  while (!next.empty()) {
    const std::string name = next.back();
    next.pop_back();
    if (!pages.count(name) || !reached.insert(name).second) continue;
    next.insert(next.end(), leadsTo[name].begin(), leadsTo[name].end());
  }
  for (const auto& [name, page] : pages)
    if (!reached.count(name)) faults.push_back(name + ": no page leads to it");
  return faults;
}

// What a second language's manual lacks or adds against a first: pages, anchors, pictures.
std::vector<std::string> structureDifferences(const std::string& first, const std::string& second) {
  std::vector<std::string> differences;
  const std::map<std::string, std::string> a = pagesOf(first), b = pagesOf(second);
  const auto compare = [&](const std::string& what, const std::set<std::string>& x,
                           const std::set<std::string>& y) {
    for (const std::string& item : x)
      if (!y.count(item)) differences.push_back(what + " lacks " + item);
    for (const std::string& item : y)
      if (!x.count(item)) differences.push_back(what + " adds " + item);
  };
  std::set<std::string> names, otherNames;
  for (const auto& page : a) names.insert(page.first);
  for (const auto& page : b) otherNames.insert(page.first);
  compare("the folder", names, otherNames);
  for (const auto& [name, page] : a) {
    if (!b.count(name)) continue;
    compare(name, anchorsOf(page), anchorsOf(b.at(name)));
    compare(name, picturesOf(page), picturesOf(b.at(name)));
  }
  return differences;
}

// A small manual whose every kind of fault shows once: a page no link leads to, a link to a
// missing page, to a missing anchor and to a missing picture, a missing chapter, the anchor
// of the repair missing, a link to another chapter's section in the content frame alone, a
// chapter's frameset opened inside the content frame and a section its chapter's
// navigation does not list. A section listed under another and a link through the
// section's own frameset are no faults.
std::string faultyManual(const std::string& folder) {
  makeDirectories(folder + "/media");
  writeFile(folder + "/media/style.css", "");
  const std::string head =
      "<html><head><link rel=\"stylesheet\" href=\"media/style.css\"></head><body>";
  writeFile(folder + "/left_tutorial_index.htm",
            head + "<a href=\"right_tutorial_ii.htm\">ii</a>"
                   "<a href=\"right_tutorial_iv.htm\">iv</a>");
  writeFile(folder + "/right_tutorial_index.htm", head + "<h1 id=\"top\">Contents</h1>");
  writeFile(folder + "/left_tutorial_ii.htm",
            head + "<a href=\"right_tutorial_index.htm#nowhere\">x</a>"
                   "<a href=\"right_tutorial_v.htm\">x</a>"
                   "<a href=\"right_tutorial_ii.htm#listed\" target=\"Content\">x</a>");
  writeFile(folder + "/right_tutorial_ii.htm",
            head + "<h3 id=\"listed\">x</h3>"
                   "<a href=\"left_tutorial_ii.htm\">x</a><a href=\"#top\">x</a>"
                   "<img src=\"images/missing.png\"><a href=\"https://kelvanta.org/\">x</a>"
                   "<a href=\"right_tutorial_iv.htm#repair\">x</a>"
                   "<a href=\"tutorial_iv.htm\">x</a>"
                   "<a href=\"tutorial_iv_repair.htm\" target=\"_top\">x</a>");
  const std::string frames = "<html><frameset><frame src=\"left_tutorial_iv.htm\">";
  writeFile(folder + "/tutorial_iv.htm", frames + "<frame src=\"right_tutorial_iv.htm\">");
  writeFile(folder + "/tutorial_iv_repair.htm",
            frames + "<frame src=\"right_tutorial_iv.htm#repair\">");
  writeFile(folder + "/left_tutorial_iv.htm", head);
  writeFile(folder + "/right_tutorial_iv.htm",
            head + "<h2 class=\"x\" id=\"repair\">x</h2><a href=\"left_tutorial_iv.htm\">x</a>");
  writeFile(folder + "/right_tutorial_iii.htm", head);
  writeFile(folder + "/right_tutorial_x.htm", head);
  return folder;
}

TEST(InstalledManual, ChaptersTheProgramOpensAndEveryLinkAndPictureResolve) {
  ScratchFolder scratch;
  const struct {
    const char* label;
    std::string folder;
    std::vector<std::string> faults;
  } cases[] = {
      {"English", installedManual("eng"), {}},
      {"German", installedManual("deu"), {}},
      {"Italian", installedManual("ita"), {}},
      {"a manual with faults", faultyManual(scratch.file("faulty")),
       {"left_tutorial_iii.htm: missing",
        "right_tutorial_iv.htm: no anchor image_path_correction",
        "left_tutorial_ii.htm -> right_tutorial_v.htm: no such file",
        "left_tutorial_ii.htm -> right_tutorial_index.htm#nowhere: no such anchor",
        "right_tutorial_ii.htm -> #top: no such anchor",
        "right_tutorial_ii.htm -> images/missing.png: no such file",
        "right_tutorial_x.htm: no page leads to it",
        "right_tutorial_ii.htm -> right_tutorial_iv.htm#repair: opens in the content frame only",
        "right_tutorial_ii.htm -> tutorial_iv.htm: opens a frameset inside the frame",
        "left_tutorial_iv.htm: lacks right_tutorial_iv.htm#repair"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> faults = linkFaults(c.folder), expected = c.faults;
    std::sort(faults.begin(), faults.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(faults, expected) << c.label;
  }
}

TEST(InstalledManual, EveryLanguageHasTheSamePagesAnchorsAndPictures) {
  ScratchFolder scratch;
  const std::string head = "<html><body>";
  makeDirectories(scratch.file("a"));
  makeDirectories(scratch.file("b"));
  writeFile(scratch.file("a/right_tutorial_ii.htm"),
            head + "<h2 id=\"merge\">x</h2><img src=\"images/editor.png\">");
  writeFile(scratch.file("a/right_tutorial_iii.htm"), head);
  writeFile(scratch.file("b/right_tutorial_ii.htm"),
            head + "<h2 id=\"fusion\">x</h2><img src=\"images/save.png\">");
  writeFile(scratch.file("b/right_tutorial_v.htm"), head);
  const struct {
    const char* label;
    std::string first, second;
    std::vector<std::string> differences;
  } cases[] = {
      {"German against English", installedManual("eng"), installedManual("deu"), {}},
      {"Italian against English", installedManual("eng"), installedManual("ita"), {}},
      {"two folders apart",
       scratch.file("a"),
       scratch.file("b"),
       {"the folder lacks right_tutorial_iii.htm", "the folder adds right_tutorial_v.htm",
        "right_tutorial_ii.htm lacks merge", "right_tutorial_ii.htm adds fusion",
        "right_tutorial_ii.htm lacks images/editor.png",
        "right_tutorial_ii.htm adds images/save.png"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> differences = structureDifferences(c.first, c.second),
                             expected = c.differences;
    std::sort(differences.begin(), differences.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(differences, expected) << c.label;
  }
}

// The text of a page's element as a browser shows it: tags inside left out, character
// references read, blanks and line breaks one blank.
std::string elementText(const std::string& html) {
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
  const std::map<std::string, std::string> named = {
      {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}, {"amp", "&"}};
  std::string read;
  const std::regex reference("&(#x[0-9a-fA-F]{1,6}|#[0-9]{1,7}|[a-z]+);");
  std::sregex_iterator m(text.begin(), text.end(), reference), end;
  std::size_t done = 0;
  for (; m != end; ++m) {
    read += text.substr(done, std::size_t(m->position()) - done);
    done = std::size_t(m->position() + m->length());
    const std::string name = (*m)[1];
    if (name[0] != '#') {
      read += named.count(name) ? named.at(name) : m->str();
      continue;
    }
    const unsigned long code = name[1] == 'x' ? std::stoul(name.substr(2), nullptr, 16)
                                              : std::stoul(name.substr(1));
    if (code > 0x10FFFF) read += m->str();  // no character: the browser shows it as written
    else orx::appendUtf8(read, std::uint32_t(code));
  }
  read += text.substr(done);
  read = std::regex_replace(read, std::regex("\\s+"), " ");
  const std::size_t first = read.find_first_not_of(' '), last = read.find_last_not_of(' ');
  return first == std::string::npos ? "" : read.substr(first, last - first + 1);
}

// The page and text of every <kbd> of a manual folder that the program does not show: a
// text with " › " must be a path of its menus, any other one of its labels.
std::vector<std::string> unknownControls(const std::string& folder, const ProgramLabels& program) {
  std::vector<std::string> unknown;
  const std::regex control("<kbd\\b[^>]*>([\\s\\S]*?)</kbd>");
  for (const auto& [name, page] : pagesOf(folder))
    for (std::sregex_iterator m(page.begin(), page.end(), control), end; m != end; ++m) {
      const std::string text = elementText((*m)[1]);
      const bool path = text.find(" \u203a ") != std::string::npos;
      if (!(path ? program.menuPaths : program.labels).count(text))
        unknown.push_back(name + ": " + text);
    }
  return unknown;
}

// The program's labels, gathered by this test run again in a process of its own for each
// language.
class ManualControls : public LanguageProcess {
 protected:
  ManualControls() : LanguageProcess("ORX_MANUAL_LABELS_FILE") {}
  // The labels in `language` ("en", "de", "it"), gathered once per run of the test.
  const ProgramLabels& labelsIn(const std::string& language) {
    if (!gathered.count(language)) gathered[language] = ProgramLabels::fromText(runIn(language));
    return gathered[language];
  }
  // In the run started by labelsIn: the program's labels written to `file`.
  void gatherInto(const std::string& file) {
    const std::vector<std::string> images = startInLanguage();
    writeFile(file, gatherProgramLabels(images, home).text());
  }

  std::map<std::string, ProgramLabels> gathered;
};

// Every control a page names in <kbd> is one the program shows in the page's language; a
// small page that names controls the program lacks shows that each is caught.
TEST_F(ManualControls, AreLabelsTheProgramShowsInThePagesLanguage) {
  if (const char* file = resultFile()) {
    gatherInto(file);
    return;
  }
  ScratchFolder scratch;
  makeDirectories(scratch.file("made-up"));
  writeFile(scratch.file("made-up/right_tutorial_ii.htm"),
            "<p><kbd>Images › Open...</kbd>, <kbd>Open...</kbd>, <kbd>Ctrl+O</kbd>, "
            "<kbd>Images\n&#8250; Orientation › Flip Horizontal</kbd>, "
            "<kbd>Save &amp; Close</kbd>,"
            "<kbd>Images › Preferences...</kbd>, <kbd>Kelvanta › Open...</kbd>, "
            "<kbd>Bilder › Öffnen...</kbd>, <kbd>Frobnicate</kbd>, <kbd>Ctrl+Alt+O</kbd>, "
            "<kbd>Images ›</kbd>, <kbd>Images › <b>Open...</b></kbd></p>");
  const struct {
    const char* label;
    const char* language;
    std::string folder;
    std::vector<std::string> unknown;
  } cases[] = {
      {"English pages", "en", installedManual("eng"), {}},
      {"German pages", "de", installedManual("deu"), {}},
      {"Italian pages", "it", installedManual("ita"), {}},
      {"a page naming controls the program lacks", "en", scratch.file("made-up"),
       {"right_tutorial_ii.htm: Save & Close",
        "right_tutorial_ii.htm: Images › Preferences...",
        "right_tutorial_ii.htm: Kelvanta › Open...",
        "right_tutorial_ii.htm: Bilder › Öffnen...",
        "right_tutorial_ii.htm: Frobnicate",
        "right_tutorial_ii.htm: Ctrl+Alt+O",
        "right_tutorial_ii.htm: Images ›"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unknownControls(c.folder, labelsIn(c.language)), c.unknown) << c.label;
}

// The width and height a PNG file's header gives; none when it is no PNG file.
std::optional<std::pair<int, int>> pngSize(const std::string& path) {
  const std::string bytes = readFile(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  const auto number = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = value * 256 + static_cast<unsigned char>(bytes[i]);
    return value;
  };
  return std::make_pair(number(16), number(20));
}

// The script that makes the manual's pictures runs the program on a display of its own and
// leaves each picture cropped to its windows. The main window is 416 pixels wide and as high
// as the menu bar (20), its content and the progress bar (14): the project manager (585),
// or the toolbar (60) over the HDR creation (510) or the save panel (550). The Navigator
// (600 × 420) stands 8 pixels beside the editor.
TEST(ManualScreenshots, TheScriptMakesThePicturesOfTheProgramsWindows) {
  ScratchFolder scratch;
  ScopedEnvironment temporary("TMPDIR", scratch.folder().c_str());
  ScopedEnvironment program("ORXGUI", ORXGUI_PROGRAM);
  ScopedEnvironment material("ORX_TESTDATA_DIR", ORX_TESTDATA_DIR);
  const ChildRun run = runChild({std::string(ORX_SOURCE_DIR) + "/tools/manual-screenshots.sh",
                                 "eng", scratch.file("images")});
  ASSERT_EQ(run.status, 0) << run.output;
  const struct {
    const char* name;
    std::pair<int, int> size;
  } pictures[] = {
      {"editor.png", {416 + 8 + 600, 20 + 60 + 510 + 14}},
      {"save.png", {416, 20 + 60 + 550 + 14}},
      {"manager.png", {416, 20 + 585 + 14}},
  };
  for (const auto& picture : pictures) {
    const std::optional<std::pair<int, int>> size = pngSize(scratch.file("images/") + picture.name);
    ASSERT_TRUE(size) << picture.name << " is no PNG file";
    EXPECT_EQ(*size, picture.size) << picture.name;
  }
}

}  // namespace
