// Rewriting the images tables and the projects' image lists after image folders moved.
#include "projects/OrxProjectManager.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/md5.h"
#include "projects/OrxDirectorySplitter.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/pathRecovery.h"
#include "tests/projects/projectsFixture.h"

using namespace orxtest;
using orx::json::Object;
using orx::json::Value;

namespace {

Value parse(const std::string& text) {
  Value v;
  orx::json::read(text, v);
  return v;
}

std::string md5(const std::string& text) { return orx::md5Hex(text); }

using PathRecovery = ProjectManagerTest;

TEST_F(PathRecovery, MissingFoldersAreCollectedOncePerFolder) {
  ScratchFolder present;
  tab().imagesTable = Object{{"/gone/x/a.jpg", Object()},
                             {present.file("b.jpg"), Object()},
                             {"/gone/x/c.jpg", Object()},
                             {"/gone/y/a.jpg", Object()}};
  PathCorrections corrections;
  orx::collectMissingDirectories(tab(), corrections);
  ASSERT_EQ(corrections.size(), 2u);
  const PathCorrection& x = corrections.at("/gone/x/");
  EXPECT_EQ(x.images, (std::map<std::string, bool>{{"a.jpg", false}, {"c.jpg", false}}));
  EXPECT_TRUE(corrections.at("/gone/y/").replacement.empty());
}

// A prefilled correction rewrites the table: the moved record names its cache files after its
// new path (a name whose file is gone is dropped, so the file is made again), a record that
// meets an existing one merges into it, and every cache name becomes a valid bare name. The
// old names stay, as the stored tables name them, until the corrected ones are stored.
TEST_F(PathRecovery, CorrectionsRewriteTheTablesAndTheirCacheFiles) {
  const std::string oldA = "/old/a.jpg", newA = "/new/a.jpg", oldB = "/old/b.jpg",
                    newB = "/new/b.jpg";
  writeText(projects.file(md5(oldA + ".metadata")), "a");
  writeText(projects.file(md5(oldB + ".thumbnail")), "b's old thumbnail");
  writeText(projects.file(md5(newB + ".thumbnail")), "b's thumbnail");
  writeText(projects.file(md5(oldB + ".metadata")), "b's old metadata");
  tab().imagesTable = parse(R"({
      "/old/a.jpg": {"count": 2, "prepared": "", "thumbnail": "/elsewhere/)" + md5("x") + R"(",
                     "metadata": ")" + md5(oldA + ".metadata") + R"(", "extra": 1},
      "/new/b.jpg": {"count": 1, "prepared": "", "thumbnail": ")" + md5(newB + ".thumbnail") + R"(",
                     "metadata": ""},
      "/old/b.jpg": {"count": 3, "prepared": "../canary", "thumbnail": ")" + md5(oldB + ".thumbnail") + R"(",
                     "metadata": ")" + md5(oldB + ".metadata") + R"("},
      "/kept/c.jpg": {"count": 1, "prepared": ".orxprojects", "thumbnail": "", "metadata": ""}})")
                          .getObj();
  PathCorrections corrections;
  corrections["/old/"].replacement = "/new/";
  corrections["/kept/"];  // missing, no replacement
  const std::vector<std::string> superseded = orx::applyPathCorrections(tab(), corrections);

  EXPECT_EQ(Value(tab().imagesTable), parse(R"({
      "/new/a.jpg": {"count": 2, "prepared": "", "thumbnail": "",
                     "metadata": ")" + md5(newA + ".metadata") + R"("},
      "/new/b.jpg": {"count": 4, "prepared": "", "thumbnail": ")" + md5(newB + ".thumbnail") + R"(",
                     "metadata": ")" + md5(newB + ".metadata") + R"("},
      "/kept/c.jpg": {"count": 1, "prepared": "", "thumbnail": "", "metadata": ""}})"));
  EXPECT_EQ(readBytes(projects.file(md5(newA + ".metadata"))), "a");
  EXPECT_EQ(readBytes(projects.file(md5(newB + ".thumbnail"))), "b's thumbnail");
  EXPECT_EQ(readBytes(projects.file(md5(newB + ".metadata"))), "b's old metadata");
  EXPECT_EQ(superseded, (std::vector<std::string>{md5(oldA + ".metadata"), md5(oldB + ".thumbnail"),
                                                   md5(oldB + ".metadata")}));
  for (const std::string& name : superseded)
    EXPECT_TRUE(std::filesystem::exists(projects.file(name))) << name;
  // A repair killed after its links is made again without harm.
  tab().imagesTable = parse(R"({"/old/a.jpg": {"count": 1, "prepared": "", "thumbnail": "",
      "metadata": ")" + md5(oldA + ".metadata") + R"("}})").getObj();
  EXPECT_EQ(orx::applyPathCorrections(tab(), corrections),
            std::vector<std::string>{md5(oldA + ".metadata")});
  EXPECT_EQ(orx::findMember(orx::findMember(tab().imagesTable, newA).getObj(), "metadata"),
            Value(md5(newA + ".metadata")));
}

TEST_F(PathRecovery, ProjectsTakeTheCorrectionsAndAnUnreplacedFolderMarksTheProject) {
  writeText(projects.file(".orxprojects"), R"({"Kelvanta Projects File": 4,
      "Scene": {"Images": ["/gone/a.jpg", "/old/b.jpg", "/old/c.jpg"]},
      "Fine": {"Images": ["/old/d.jpg"]}})");
  manager.pathCorrections()["/gone/"];
  manager.pathCorrections()["/old/"].replacement = "/new/";
  manager.loadProjectsFiles();
  EXPECT_EQ(Value(tab().projectImages("Scene")),
            parse(R"(["/gone/a.jpg", "/new/b.jpg", "/new/c.jpg"])"));
  EXPECT_EQ(Value(tab().projectImages("Fine")), parse(R"(["/new/d.jpg"])"));
  EXPECT_EQ(tab().incompleteProjects, std::set<std::string>{"Scene"});
  // Stored at once, not at the next change of a table.
  EXPECT_NE(readBytes(projects.file(".orxprojects")).find("/new/d.jpg"), std::string::npos);
}

// The record a repair killed at the next start finds: each cache link it planned, with
// whether it was marked stored.
std::string repairRecord(const std::string& projectsFolder, const std::string& templatesFolder,
                         const std::vector<std::pair<std::string, std::string>>& links,
                         bool stored) {
  std::string list;
  for (const auto& [from, to] : links)
    list += std::string(list.empty() ? "" : ",") + "[\"" + from + "\", \"" + to + "\"]";
  return std::string(R"({"Kelvanta Folder Repair": 1, "stored": )") + (stored ? "true" : "false") +
         R"(, "corrections": {"/old/": "/new/"}, "tabs": [{"folder": ")" + projectsFolder +
         R"(", "links": [)" + list + R"(]}, {"folder": ")" + templatesFolder +
         R"(", "links": []}]})";
}

// Killed before its tables were stored, a repair is undone: a new name goes only while it
// is still the old file's link and no table names it. Nothing is corrected, so the user is
// asked again.
TEST_F(PathRecovery, ARepairKilledBeforeItsTablesWereStoredIsUndone) {
  const struct {
    const char* what;
    bool linked;  // the new name is a link of the old file, else a file of its own
    bool named;   // a record names the new name
    bool removed;
  } cases[] = {
      {"the repair's link", true, false, true},
      {"a file of its own", false, false, false},
      {"a link a record names", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string oldName = md5("/old/a.jpg.metadata"), newName = md5("/new/a.jpg.metadata");
    std::filesystem::remove(projects.file(newName));
    writeText(projects.file(oldName), "a");
    if (c.linked) std::filesystem::create_hard_link(projects.file(oldName), projects.file(newName));
    else writeText(projects.file(newName), "another");
    tab().imagesTable = parse(R"({"/old/a.jpg": {"count": 1, "prepared": "", "thumbnail": "",
        "metadata": ")" + oldName + R"("}})").getObj();
    if (c.named)
      tab().imagesTable.push_back({"/elsewhere/b.jpg", parse(R"({"count": 1, "prepared": ")" +
                                                          newName + R"(", "metadata": ""})")});
    const Value table(tab().imagesTable);
    writeText(projects.file(".orxrepair"),
              repairRecord(projects.folder(), templates.folder(), {{oldName, newName}}, false));
    PathCorrections corrections;
    EXPECT_FALSE(manager.store().resumeRepair(corrections));
    EXPECT_TRUE(corrections.empty());
    EXPECT_EQ(std::filesystem::exists(projects.file(newName)), !c.removed);
    EXPECT_EQ(readBytes(projects.file(oldName)), "a");
    EXPECT_EQ(Value(tab().imagesTable), table);
    EXPECT_FALSE(std::filesystem::exists(projects.file(".orxrepair")));
  }
}

// Killed once its tables were being stored, a repair is taken up again from its record: the
// tables take its corrections, and once they are stored the old names and the record go. A
// file of that name that is no record of ours is left alone.
TEST_F(PathRecovery, ARepairKilledWhileStoringIsEndedAndAForeignRecordIsLeftAlone) {
  const std::string oldName = md5("/old/a.jpg.metadata"), newName = md5("/new/a.jpg.metadata");
  writeText(projects.file(oldName), "a");
  manager.loadImagesFiles();  // none yet: both are written when stored
  tab().imagesTable = parse(R"({"/old/a.jpg": {"count": 1, "prepared": "", "thumbnail": "",
      "metadata": ")" + oldName + R"("}})").getObj();
  writeText(projects.file(".orxrepair"), "{\"a file of the user's\": 1}");
  PathCorrections corrections;
  EXPECT_FALSE(manager.store().resumeRepair(corrections));
  EXPECT_EQ(readBytes(projects.file(".orxrepair")), "{\"a file of the user's\": 1}");

  writeText(projects.file(".orxrepair"),
            repairRecord(projects.folder(), templates.folder(), {{oldName, newName}}, true));
  ASSERT_TRUE(manager.store().resumeRepair(corrections));
  EXPECT_EQ(corrections.at("/old/").replacement, "/new/");
  EXPECT_EQ(Value(tab().imagesTable), parse(R"({"/new/a.jpg": {"count": 1, "prepared": "",
      "thumbnail": "", "metadata": ")" + newName + R"("}})"));
  manager.store().finishRepair();
  EXPECT_NE(readBytes(projects.file(".orximages")).find(newName), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(projects.file(oldName)));
  EXPECT_EQ(readBytes(projects.file(newName)), "a");
  EXPECT_FALSE(std::filesystem::exists(projects.file(".orxrepair")));
}

TEST(DirectorySplitter, LevelsAndTheOldPrefixOfALevel) {
  const struct {
    const char* path;
    std::vector<std::string> levels;
    int clicked;
    const char* prefix;
  } cases[] = {
      {"/data/Photos/2010/", {"data", "Photos", "2010"}, 1, "/data/Photos/"},
      {"/data/Photos/2010/", {"data", "Photos", "2010"}, 2, "/data/Photos/2010/"},
      {"/a/x/a/", {"a", "x", "a"}, 1, "/a/x/"},
      {"//server/share/dir/", {"", "server", "share", "dir"}, 0, "//"},
      {"C:/Photos/2010/", {"C:", "Photos", "2010"}, 0, "C:/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OrxDirectorySplitter::levels(c.path), c.levels);
    EXPECT_EQ(OrxDirectorySplitter::levelPrefix(c.path, c.clicked), c.prefix);
  }
}

}  // namespace
