// The project manager's tables and files: reading and writing the images and projects
// files, the images registry, and what happens to files that cannot be used or written.
#include "projects/OrxProjectManager.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "base/md5.h"
#include "projects/OrxProjectBrowser.h"
#include "tests/projects/projectsFixture.h"

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;
using orx::json::Value;

namespace {

const std::string photo = "bracketed-night-aeb-tiny/DSC08201.JPG";

// The result of read is not checked; the tests use this only on text they wrote to be parsed.
Value parse(const std::string& text) {
  Value v;
  orx::json::read(text, v);
  return v;
}

// The image record as the tests expect it: the use count, then the prepared, thumbnail and
// metadata names, each empty unless given.
Object record(int count, const std::string& prepared = "", const std::string& thumbnail = "",
              const std::string& metadata = "") {
  return Object{{"count", count}, {"prepared", prepared}, {"thumbnail", thumbnail},
                {"metadata", metadata}};
}

// Member names in table order, duplicates kept, so the tests can check both order and repeated
// version pairs.
std::vector<std::string> names(const Object& table) {
  std::vector<std::string> result;
  for (const auto& pair : table) result.push_back(pair.name);
  return result;
}

// Sorted names of every entry, dot files included, so a test can check that no temporary or
// set-aside file is left.
std::vector<std::string> folderListing(const std::string& folder) {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    result.push_back(entry.path().filename().string());
  std::sort(result.begin(), result.end());
  return result;
}

// file() gives a path in the manager's projects folder.
class ProjectFiles : public ProjectManagerTest {
 protected:
  std::string file(const char* name) { return projects.file(name); }
};

TEST_F(ProjectFiles, ImagesFileVersionsAndLeadingVersionPairs) {
  // The cases trace the reader: a missing or empty file gives 0 and no entries. Version 3 gives 2
  // and both entries. A string version gives 0 and no version gives 1 with nothing read. Version
  // pairs at the head are dropped, while one after an entry stays as an ordinary entry.
  const struct {
    const char* label;
    const char* text;  // the file; null: no file
    int result;
    std::vector<std::string> table;
  } cases[] = {
      {"missing", nullptr, 0, {}},
      {"empty", "", 0, {}},
      {"version 3", R"({"Kelvanta Project Images File": 3, "/a.jpg": {"count": 1}, "/b.jpg": {"count": 2}})",
       2, {"/a.jpg", "/b.jpg"}},
      {"two leading pairs go, a later one stays",
       R"({"Kelvanta Project Images File": 4, "Kelvanta Project Images File": 4, "/a.jpg": {},
           "Kelvanta Project Images File": 4})",
       0, {"/a.jpg", "Kelvanta Project Images File"}},
      {"a string version", R"({"Kelvanta Project Images File": "4", "/a.jpg": {}})", 0, {"/a.jpg"}},
      {"no version", R"({"/a.jpg": {"count": 1}})", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case removes the file and clears the table first, so nothing carries over from the case
    // before.
    std::filesystem::remove(file(".orximages"));
    if (c.text) writeText(file(".orximages"), c.text);
    tab().imagesTable.clear();
    manager.showTab(0);
    EXPECT_EQ(manager.readImagesFile(projects.folder()), c.result);
    EXPECT_EQ(names(tab().imagesTable), c.table);
  }
}

TEST_F(ProjectFiles, WritingPutsOneVersionPairFirstAndKeepsTheMode) {
  writeText(file(".orximages"), R"({"Kelvanta Project Images File": 4})");
  chmod(file(".orximages").c_str(), 0640);
  manager.showTab(0);
  manager.readImagesFile(projects.folder());
  // Written in the order b then a, to show the writer keeps the table's order and does not sort.
  tab().imagesTable = Object{{"/b.jpg", record(2)}, {"/a.jpg", record(1)}};
  manager.writeImagesFile(projects.folder(), tab());
  const Value written = parse(readBytes(file(".orximages")));
  EXPECT_EQ(names(written.getObj()),
            (std::vector<std::string>{"Kelvanta Project Images File", "/b.jpg", "/a.jpg"}));
  EXPECT_EQ(written.getObj()[0].value, Value(4));
  struct stat info;
  ASSERT_EQ(stat(file(".orximages").c_str(), &info), 0);
  // A file mode of 0640 set before the write survives it, and the folder listing shows that no
  // temporary is left.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(folderListing(projects.folder()), std::vector<std::string>{".orximages"});
}

TEST_F(ProjectFiles, DamagedOrVersionlessFilesAreSetAsideAndSurviveTheWrite) {
  const struct {
    const char* label;
    const char* text;
  } cases[] = {
      {"truncated", "{\"Kelvanta Projects File\": 4, \"Scene\": {\"Images\": [\"/a"},
      {"version-less", "{\"Scene\": {\"Images\": []}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    // Each case uses its own folder, because the set-aside names depend on which files already
    // exist there.
    manager.setDirectories(folder.folder(), templates.folder());
    writeText(folder.file(".orxprojects"), c.text);
    // With .damaged already taken, the damaged file has to go aside as .damaged-2, and the earlier
    // file stays untouched.
    writeText(folder.file(".orxprojects.damaged"), "an earlier one");
    // Cleared per case, so the count of one belongs to this case.
    dialogs.alerts.clear();
    manager.loadImagesFiles();
    manager.loadProjectsFiles();
    EXPECT_TRUE(tab().projectsTable.empty());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_NE(dialogs.alerts[0].find(folder.file(".orxprojects") + "\""), std::string::npos);
    EXPECT_NE(dialogs.alerts[0].find(folder.file(".orxprojects.damaged-2")), std::string::npos);
    manager.saveAll();
    EXPECT_EQ(readBytes(folder.file(".orxprojects.damaged-2")), c.text);
    EXPECT_EQ(readBytes(folder.file(".orxprojects.damaged")), "an earlier one");
    // The new file holds only the version pair, because the set-aside projects were never loaded.
    EXPECT_EQ(names(parse(readBytes(folder.file(".orxprojects"))).getObj()),
              std::vector<std::string>{"Kelvanta Projects File"});
  }
}

TEST_F(ProjectFiles, AnotherVersionIsCopiedAsideBeforeItsFirstOverwrite) {
  const std::string old = R"({"Kelvanta Projects File": 3, "Scene": {"Images": []}})";
  writeText(file(".orxprojects"), old);
  manager.loadImagesFiles();
  manager.loadProjectsFiles();
  EXPECT_EQ(names(tab().projectsTable), std::vector<std::string>{"Scene"});
  // Saved twice: only the first overwrite copies the version 3 file aside to .v3, so no .v3-2
  // appears.
  manager.saveAll();
  manager.saveAll();
  EXPECT_EQ(readBytes(file(".orxprojects.v3")), old);
  EXPECT_FALSE(std::filesystem::exists(file(".orxprojects.v3-2")));
  EXPECT_EQ(parse(readBytes(file(".orxprojects"))).getObj()[0].value, Value(4));
}

// A folder in the file's place cannot be read: the tab starts empty, the folder is told of
// and left alone, and the other files are written as usual.
TEST_F(ProjectFiles, AFileThatCannotBeReadIsNotWritten) {
  std::filesystem::create_directory(file(".orxprojects"));
  writeText(file(".orxprojects") + "/inside", "kept");
  manager.loadImagesFiles();
  manager.loadProjectsFiles();
  manager.saveAll();
  EXPECT_TRUE(std::filesystem::is_directory(file(".orxprojects")));
  EXPECT_EQ(readBytes(file(".orxprojects") + "/inside"), "kept");
  // The images file is still written when the projects file cannot be read.
  EXPECT_TRUE(std::filesystem::is_regular_file(file(".orximages")));
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_NE(dialogs.alerts[0].find("\"" + file(".orxprojects") + "\""), std::string::npos);
}

// A child whose file-size limit lies below the new file's size: the write fails, the old
// file stays byte for byte, no temporary is left and the user is told.
TEST_F(ProjectFiles, AFailedWriteLeavesTheOldFile) {
  const std::string old = R"({"Kelvanta Projects File": 4, "Scene": {}})";
  writeText(file(".orxprojects"), old);
  manager.loadImagesFiles();
  manager.loadProjectsFiles();
  // Two hundred projects make the file larger than the child's 1000-byte limit.
  for (int i = 0; i < 200; ++i)
    tab().projectsTable.push_back({"Project " + std::to_string(i), Object{{"Images", Array{}}}});
  // The write runs in a child, so the file-size limit applies only there. SIGXFSZ is ignored so
  // that going over the limit makes the write fail instead of ending the process. The child's
  // alert check comes back through its exit status, and _exit leaves the child without running
  // exit handlers.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    manager.writeProjectsFile(projects.folder(), ".orxprojects", tab());
    _exit(dialogs.alerts.size() == 1 &&
                  dialogs.alerts[0].find("Can't write to \"" + file(".orxprojects")) == 0
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child saw no alert";
  EXPECT_EQ(readBytes(file(".orxprojects")), old);
  // Only the old file is left in the folder: no temporary and no images file.
  EXPECT_EQ(folderListing(projects.folder()), (std::vector<std::string>{".orxprojects"}));
}

TEST_F(ProjectFiles, RegisteringMovesTheRecordLastAndCountsEachUse) {
  tab().imagesTable = Object{{"/a.jpg", record(1, "", "T", "M")}, {"/b.jpg", record(3)}};
  // Registering /a.jpg twice moves its record to the end and raises its count from 1 to 3. The
  // thumbnail and metadata names stay as they were.
  manager.registerImages(tab(), {"/a.jpg", "/a.jpg"});
  EXPECT_EQ(names(tab().imagesTable), (std::vector<std::string>{"/b.jpg", "/a.jpg"}));
  EXPECT_EQ(tab().imagesTable[1].value, Value(record(3, "", "T", "M")));
}

TEST_F(ProjectFiles, ANewImageGetsItsMetadataFileAndARecordOfOne) {
  const std::string path = testData(photo);
  manager.registerImages(tab(), {path});
  // The metadata name is the MD5 hex of the path with ".metadata" appended, and the file is made
  // in the projects folder.
  const std::string metadata = orx::md5Hex(path + ".metadata");
  ASSERT_EQ(names(tab().imagesTable), std::vector<std::string>{path});
  EXPECT_EQ(tab().imagesTable[0].value, Value(record(1, "", "", metadata)));
  EXPECT_TRUE(std::filesystem::is_regular_file(projects.file(metadata)));
}

TEST_F(ProjectFiles, ReleasingDeletesTheCacheFilesWithTheLastUse) {
  // Cache names are the MD5 hex of the path with the suffix appended, as the manager names them.
  const std::string p = orx::md5Hex("/a.jpg.prepared"), t = orx::md5Hex("/a.jpg.thumbnail"),
                    m = orx::md5Hex("/a.jpg.metadata");
  for (const std::string& name : {p, t, m}) writeText(projects.file(name), "x");
  tab().imagesTable = Object{{"/a.jpg", record(2, p, t, m)}, {"/b.jpg", record(0)}};
  // /a.jpg goes from 2 to 1 and its record is found last, while its three files stay. The unknown
  // path changes nothing.
  manager.releaseImages(tab(), {"/a.jpg", "/unknown.jpg"});
  EXPECT_EQ(tab().imagesTable.back().value, Value(record(1, p, t, m)));
  EXPECT_EQ(folderListing(projects.folder()).size(), 3u);
  manager.releaseImages(tab(), {"/a.jpg", "/b.jpg"});  // a count of 0 is a last use too
  EXPECT_TRUE(tab().imagesTable.empty());
  EXPECT_TRUE(folderListing(projects.folder()).empty());
}

// Release removes only files whose names have the cache form and lie in the projects folder. A
// projects file name, a relative path going up, an absolute path and a symlink named like a cache
// file all survive; the symlink itself is kept too.
TEST_F(ProjectFiles, ReleasingDeletesNothingOutsideValidCacheNames) {
  ScratchFolder outside;
  writeText(outside.file("canary"), "alive");
  writeText(file(".orxprojects"), "keep");
  writeText(file("canary"), "alive");
  const std::string link = orx::md5Hex("link");
  std::filesystem::create_symlink(outside.file("canary"), projects.file(link));
  tab().imagesTable = Object{{"/a.jpg", record(1, ".orxprojects", "../canary", outside.file("canary"))},
                             {"/b.jpg", record(1, link, "", "")}};
  manager.releaseImages(tab(), {"/a.jpg", "/b.jpg"});
  EXPECT_EQ(readBytes(file(".orxprojects")), "keep");
  EXPECT_EQ(readBytes(file("canary")), "alive");
  EXPECT_EQ(readBytes(outside.file("canary")), "alive");
  EXPECT_TRUE(std::filesystem::is_symlink(projects.file(link)));
}

TEST_F(ProjectFiles, ProjectsFileRowsValuesAndLookups) {
  // The repeated version pair is dropped. A fractional CreationDate is cut to a whole number, an
  // integer ModificationDate becomes a real, and a Collapsed of 1 becomes true.
  writeText(file(".orxprojects"), R"({"Kelvanta Projects File": 4, "Kelvanta Projects File": 4,
      "Scene": {"CreationDate": 1300000000.7, "ModificationDate": 1300000100, "Collapsed": 1,
                "PrepareInclude": true, "RenderInclude": false, "Images": ["/p/a.jpg"]},
      "Bare": {}})");
  manager.loadImagesFiles();
  EXPECT_EQ(manager.loadProjectsFiles(), 0);
  ASSERT_EQ(names(tab().projectsTable), (std::vector<std::string>{"Scene", "Bare"}));
  const Object& scene = manager.findProject(tab(), "Scene")->value.getObj();
  EXPECT_EQ(orx::findMember(scene, "CreationDate"), Value(1300000000.0));
  EXPECT_EQ(orx::findMember(scene, "ModificationDate"), Value(1300000100.0));
  EXPECT_EQ(orx::findMember(scene, "Collapsed"), Value(true));
  // The missing keys are added: the row's state and the time of loading.
  const Object& bare = manager.findProject(tab(), "Bare")->value.getObj();
  EXPECT_EQ(orx::findMember(bare, "Collapsed"), Value(false));
  EXPECT_GT(orx::findMember(bare, "CreationDate").getReal(), 1.6e9);
  EXPECT_TRUE(manager.projectImages(tab(), "Bare").empty());
  // A name not in the table gives end().
  EXPECT_EQ(manager.findProject(tab(), "None"), tab().projectsTable.end());
  manager.showTab(0);
  EXPECT_EQ(manager.makeUniqueName("Other"), "Other");
  tab().projectsTable.push_back({"Scene_1", Object()});
  // With Scene and Scene_1 both taken, the next free name is Scene_2; a free name comes back
  // unchanged.
  EXPECT_EQ(manager.makeUniqueName("Scene"), "Scene_2");
}

TEST_F(ProjectFiles, CopyingSettingsKeepsTheTargetsRowValuesAndImages) {
  const Object source = parse(R"({"Collapsed": true, "CreationDate": 1.0, "ModificationDate": 2.0,
      "PrepareInclude": true, "RenderInclude": true, "ParameterSet": "Generic TIFF",
      "Images": ["/s.jpg"], "Active": "ORXCompressor", "WhiteBalance": {"RedBalance": 0.5}})").getObj();
  Object target = parse(R"({"Collapsed": false, "CreationDate": 100.9, "ModificationDate": 200.0,
      "PrepareInclude": false, "RenderInclude": false, "ParameterSet": "Generic JPEG",
      "Images": ["/t.jpg"], "Active": "ORXAligner"})").getObj();
  // The target keeps its row members and its Images and takes the settings from the source:
  // ParameterSet, Active and WhiteBalance. Its CreationDate of 100.9 comes back as 100.0.
  OrxProjectManager::copyProjectSettings(source, target);
  EXPECT_EQ(Value(target), parse(R"({"Collapsed": false, "CreationDate": 100.0,
      "ModificationDate": 200.0, "PrepareInclude": false, "RenderInclude": false,
      "ParameterSet": "Generic TIFF", "Images": ["/t.jpg"], "Active": "ORXCompressor",
      "WhiteBalance": {"RedBalance": 0.5}})"));
}

}  // namespace
