// A tab's tables and files without a display: reading and writing the images and projects
// files, their versions, files that cannot be used or written, the images registry's counts
// and the lookups.
#include "projects/ProjectTab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "base/md5.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "projects/ProjectStore.h"
#include "tests/projects/projectsFixture.h"

using namespace orxtest;
using orx::json::Array;
using orx::json::Object;
using orx::json::Value;

namespace {

const std::string photo = "bracketed-night-aeb-tiny/DSC08201.JPG";

Value parse(const std::string& text) {
  Value v;
  orx::json::read(text, v);
  return v;
}

Object record(int count, const std::string& prepared = "", const std::string& thumbnail = "",
              const std::string& metadata = "") {
  return Object{{"count", count}, {"prepared", prepared}, {"thumbnail", thumbnail},
                {"metadata", metadata}};
}

std::vector<std::string> names(const Object& table) {
  std::vector<std::string> result;
  for (const auto& pair : table) result.push_back(pair.name);
  return result;
}

std::vector<std::string> folderListing(const std::string& folder) {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    result.push_back(entry.path().filename().string());
  std::sort(result.begin(), result.end());
  return result;
}

class ProjectTabFiles : public ::testing::Test {
 protected:
  void SetUp() override { tab.setDirectory(folder.folder()); }
  std::string file(const char* name) { return folder.file(name); }

  ScratchFolder folder;
  orx::ProjectTab tab{".orxprojects", orx::defaultProjectsDirectory};
};

TEST_F(ProjectTabFiles, ImagesFileVersionsAndLeadingVersionPairs) {
  const struct {
    const char* label;
    const char* text;  // the file; null: no file
    int foreignVersion;
    bool notice;
    std::vector<std::string> table;
  } cases[] = {
      {"missing", nullptr, 0, false, {}},
      {"empty", "", 0, false, {}},
      {"version 3", R"({"Kelvanta Project Images File": 3, "/a.jpg": {"count": 1}, "/b.jpg": {"count": 2}})",
       3, false, {"/a.jpg", "/b.jpg"}},
      {"two leading pairs go, a later one is left out and told",
       R"({"Kelvanta Project Images File": 4, "Kelvanta Project Images File": 4, "/a.jpg": {},
           "Kelvanta Project Images File": 4})",
       0, true, {"/a.jpg"}},
      // Only a small whole number is a version: anything else is a format this program
      // does not know, read but kept aside before the first write.
      {"a string version", R"({"Kelvanta Project Images File": "4", "/a.jpg": {}})",
       orx::TableFileRead::unknownVersion, false, {"/a.jpg"}},
      {"a real version", R"({"Kelvanta Project Images File": 4.0, "/a.jpg": {}})",
       orx::TableFileRead::unknownVersion, false, {"/a.jpg"}},
      {"a version beyond int", R"({"Kelvanta Project Images File": 2147483648, "/a.jpg": {}})",
       orx::TableFileRead::unknownVersion, false, {"/a.jpg"}},
      {"version 0", R"({"Kelvanta Project Images File": 0, "/a.jpg": {}})",
       orx::TableFileRead::unknownVersion, false, {"/a.jpg"}},
      {"no version", R"({"/a.jpg": {"count": 1}})", 0, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(file(".orximages"));
    if (c.text) writeText(file(".orximages"), c.text);
    tab.imagesTable.clear();
    const orx::TableFileRead read = tab.readImagesFile();
    EXPECT_EQ(read.foreignVersion, c.foreignVersion);
    EXPECT_EQ(!read.notice.empty(), c.notice) << read.notice;
    EXPECT_EQ(names(tab.imagesTable), c.table);
  }
}

// The projects table, empty as the missing file it was read from, is not written.
TEST_F(ProjectTabFiles, WritingPutsOneVersionPairFirstAndKeepsTheMode) {
  writeText(file(".orximages"), R"({"Kelvanta Project Images File": 4})");
  chmod(file(".orximages").c_str(), 0640);
  tab.readImagesFile();
  tab.readProjectsFile({});
  tab.imagesTable = Object{{"/b.jpg", record(2)}, {"/a.jpg", record(1)}};
  tab.writeFiles();
  const Value written = parse(readBytes(file(".orximages")));
  EXPECT_EQ(names(written.getObj()),
            (std::vector<std::string>{"Kelvanta Project Images File", "/b.jpg", "/a.jpg"}));
  EXPECT_EQ(written.getObj()[0].value, Value(4));
  struct stat info;
  ASSERT_EQ(stat(file(".orximages").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(folderListing(folder.folder()), (std::vector<std::string>{".orximages"}));
}

// The tables come back as they were written: members, their order and their values.
TEST_F(ProjectTabFiles, TablesRoundTripThroughTheirFiles) {
  const std::string thumbnail = orx::md5Hex("/p/b.jpg.thumbnail");
  writeText(file(thumbnail.c_str()), "x");
  const Object projects = parse(R"({"Scene": {"Collapsed": true, "CreationDate": 1300000000.0,
      "ModificationDate": 1300000100.0, "PrepareInclude": false, "RenderInclude": true,
      "ParameterSet": "Generic JPEG", "Images": ["/p/b.jpg", "/p/a.jpg"],
      "ORXExposer": {"Active": "Average", "Average": {"Layers": [{"Visibility": 1}]}}},
      "Another": {"Collapsed": false, "CreationDate": 1.0, "ModificationDate": 2.0,
      "PrepareInclude": true, "RenderInclude": false, "Images": []}})").getObj();
  const Object images = Object{
      {"/p/b.jpg", record(1, "", thumbnail, orx::md5Hex("/p/b.jpg.metadata"))},
      {"/p/a.jpg", record(1)}};
  tab.readImagesFile();
  tab.readProjectsFile({});
  tab.projectsTable = projects;
  tab.imagesTable = images;
  tab.writeFiles();
  tab.clear();
  EXPECT_TRUE(tab.readImagesFile().notice.empty());
  EXPECT_TRUE(tab.readProjectsFile({}).notice.empty());
  EXPECT_EQ(Value(tab.projectsTable), Value(projects));
  EXPECT_EQ(Value(tab.imagesTable), Value(images));
}

// Earlier versions wrote the bytes of a file name that is no UTF-8 (a Latin-1 photograph's)
// raw into both files. Such files are read whole, not set aside, and the next write keeps
// every name byte for byte in text that is UTF-8.
TEST_F(ProjectTabFiles, FilesWithRawBytesOfEarlierVersionsAreReadWholeAndWrittenAsText) {
  const std::string first = "/p/f\xeate/f\xe9te_1.jpg", second = "/p/f\xeate/f\xe9te_2.jpg";
  const std::string project = "F\xeate";  // a name an earlier version took from a paste
  writeText(file(".orxprojects"),
            "{\"Kelvanta Projects File\": 4, \"" + project +
                "\": {\"Collapsed\": false, \"CreationDate\": 1.0, \"ModificationDate\": 2.0, "
                "\"PrepareInclude\": true, \"RenderInclude\": true, \"ParameterSet\": \"Generic "
                "JPEG\", \"Images\": [\"" + first + "\", \"" + second + "\"]}}");
  const std::string metadata = orx::md5Hex(first + ".metadata");
  writeText(file(metadata.c_str()), "x");
  writeText(file(".orximages"), "{\"Kelvanta Project Images File\": 4, \"" + first +
                                    "\": {\"count\": 1, \"prepared\": \"\", \"thumbnail\": \"\", "
                                    "\"metadata\": \"" + metadata + "\"}, \"" + second +
                                    "\": {\"count\": 1, \"prepared\": \"\", \"thumbnail\": \"\", "
                                    "\"metadata\": \"\"}}");
  const auto readWhole = [&] {
    EXPECT_EQ(tab.readImagesFile().notice, "");
    EXPECT_EQ(tab.readProjectsFile({}).notice, "");
    EXPECT_EQ(names(tab.projectsTable), std::vector<std::string>{project});
    EXPECT_EQ(Value(tab.projectImages(project)), Value(Array{first, second}));
    EXPECT_EQ(names(tab.imagesTable), (std::vector<std::string>{first, second}));
    EXPECT_EQ(orx::findMember(tab.findImageRecord(first)->value.getObj(), "metadata").getStr(),
              metadata);
  };
  readWhole();
  tab.writeFiles();
  EXPECT_EQ(folderListing(folder.folder()),
            (std::vector<std::string>{".orximages", ".orxprojects", metadata}));
  for (const char* name : {".orxprojects", ".orximages"}) {
    const std::string text = readBytes(file(name));
    EXPECT_TRUE(orx::isUtf8(text)) << text;
    EXPECT_NE(text.find("f\\udceate/f\\udce9te_1.jpg"), std::string::npos) << text;
  }
  tab.clear();
  readWhole();
}

TEST_F(ProjectTabFiles, DamagedOrVersionlessFilesAreSetAsideAndSurviveTheWrite) {
  const struct {
    const char* label;
    const char* text;
  } cases[] = {
      {"truncated", "{\"Kelvanta Projects File\": 4, \"Scene\": {\"Images\": [\"/a"},
      {"version-less", "{\"Scene\": {\"Images\": []}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder other;
    tab.setDirectory(other.folder());
    tab.clear();
    writeText(other.file(".orxprojects"), c.text);
    writeText(other.file(".orxprojects.damaged"), "an earlier one");
    tab.readImagesFile();
    const orx::TableFileRead read = tab.readProjectsFile({});
    EXPECT_TRUE(tab.projectsTable.empty());
    EXPECT_NE(read.notice.find(other.file(".orxprojects") + "\""), std::string::npos) << read.notice;
    EXPECT_NE(read.notice.find(other.file(".orxprojects.damaged-2")), std::string::npos);
    tab.projectsTable = parse(R"({"Later": {"Images": []}})").getObj();
    tab.writeFiles();
    EXPECT_EQ(readBytes(other.file(".orxprojects.damaged-2")), c.text);
    EXPECT_EQ(readBytes(other.file(".orxprojects.damaged")), "an earlier one");
    EXPECT_EQ(names(parse(readBytes(other.file(".orxprojects"))).getObj()),
              (std::vector<std::string>{"Kelvanta Projects File", "Later"}));
  }
}

// A file that reads but holds entries of the wrong kind: each is named in the notice and
// left out, the rest is taken, and the file is copied aside byte for byte (under a free
// name) before the first write, which stores only what was taken. A sound file gives
// neither notice nor copy.
TEST_F(ProjectTabFiles, EntriesOfTheWrongKindAreToldLeftOutAndTheFileCopiedAside) {
  const std::string record = R"({"count": 1, "prepared": "", "thumbnail": "", "metadata": ""})";
  const struct {
    const char* label;
    const char* file;  // ".orxprojects" or ".orximages"
    std::string text;
    const char* told;  // empty: a sound file
    std::vector<std::string> taken;
    const char* member;    // of the first entry taken
    const char* value;     // its value; "null" when it was left out
  } cases[] = {
      {"images that are no list", ".orxprojects",
       R"({"Kelvanta Projects File": 4, "Scene": {"Images": "not a list"}})",
       "the images of \"Scene\" are not a list", {"Scene"}, "Images", "[]"},
      {"a project that is a number", ".orxprojects",
       R"({"Kelvanta Projects File": 4, "Broken": 42, "Kept": {"Images": ["/p/a.jpg"]}})",
       "\"Broken\" is not a project", {"Kept"}, "Images", R"(["/p/a.jpg"])"},
      {"the version after a project", ".orxprojects",
       R"({"a---c": {"Images": ["/p/a.jpg"]}, "Kelvanta Projects File": 4})",
       "the version stands after other entries", {"a---c"}, "Images", R"(["/p/a.jpg"])"},
      {"images that are no paths", ".orxprojects",
       R"({"Kelvanta Projects File": 4, "Scene": {"Images": ["/p/a.jpg", 5, null, ["/p/b.jpg"]]}})",
       "3 images of \"Scene\" are not paths", {"Scene"}, "Images", R"(["/p/a.jpg"])"},
      {"a switch, a date and a set of other types", ".orxprojects",
       R"({"Kelvanta Projects File": 4, "Scene": {"Collapsed": "yes", "CreationDate": "2020",
           "ParameterSet": 3, "Images": []}})",
       "\"CreationDate\" of \"Scene\" is not a date", {"Scene"}, "ParameterSet", "null"},
      {"a record that is a text", ".orximages",
       R"({"Kelvanta Project Images File": 4, "/p/a.jpg": "oops", "/p/b.jpg": )" + record + "}",
       "the record of \"/p/a.jpg\" is not an image record", {"/p/b.jpg"}, "count", "1"},
      {"a count and a cache name of other types", ".orximages",
       R"({"Kelvanta Project Images File": 4, "/p/a.jpg": {"count": "2", "prepared": "",
           "thumbnail": 7, "metadata": ""}})",
       "\"thumbnail\" of \"/p/a.jpg\" is not a file name", {"/p/a.jpg"}, "thumbnail", "null"},
      {"the images file's version after a record", ".orximages",
       R"({"/p/b.jpg": )" + record + R"(, "Kelvanta Project Images File": 4})",
       "the version stands after other entries", {"/p/b.jpg"}, "count", "1"},
      {"sound", ".orxprojects",
       R"({"Kelvanta Projects File": 4, "Scene": {"Collapsed": 1, "CreationDate": 1300000000,
           "ModificationDate": 1.5, "PrepareInclude": false, "ParameterSet": "Generic JPEG",
           "Images": ["/p/a.jpg"], "ORXExposer": {"Active": "Average"}}})",
       "", {"Scene"}, "ParameterSet", "\"Generic JPEG\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder other;
    tab.setDirectory(other.folder());
    tab.clear();
    const std::string path = other.file(c.file);
    writeText(path, c.text);
    writeText(path + ".damaged", "an earlier one");
    const bool projects = std::string(c.file) == ".orxprojects";
    const orx::TableFileRead read = projects ? tab.readProjectsFile({}) : tab.readImagesFile();
    const Object& table = projects ? tab.projectsTable : tab.imagesTable;
    EXPECT_EQ(names(table), c.taken);
    if (!table.empty()) {
      EXPECT_EQ(orx::findMember(table[0].value.getObj(), c.member), parse(c.value));
    }
    if (!*c.told) {
      EXPECT_TRUE(read.notice.empty()) << read.notice;
      EXPECT_EQ(folderListing(other.folder()),
                (std::vector<std::string>{c.file, std::string(c.file) + ".damaged"}));
      continue;
    }
    EXPECT_EQ(read.notice.find("\"" + path + "\""), 0u) << read.notice;
    EXPECT_NE(read.notice.find(c.told), std::string::npos) << read.notice;
    EXPECT_NE(read.notice.find(path + ".damaged-2"), std::string::npos) << read.notice;
    EXPECT_EQ(readBytes(path + ".damaged-2"), c.text);
    tab.writeFiles();
    EXPECT_EQ(readBytes(path + ".damaged-2"), c.text);
    EXPECT_EQ(readBytes(path + ".damaged"), "an earlier one");
    // What was stored reads back without a word.
    tab.clear();
    EXPECT_TRUE((projects ? tab.readProjectsFile({}) : tab.readImagesFile()).notice.empty());
  }
}

// A file whose copy cannot be made (its size is beyond the file-size limit) is not
// written during the run: its entries are not lost by a write that leaves some out.
TEST_F(ProjectTabFiles, AFileOfTheWrongKindThatCannotBeCopiedIsNotWritten) {
  std::string text = R"({"Kelvanta Projects File": 4, "Broken": 42)";
  for (int i = 0; i < 100; ++i) text += ", \"Scene " + std::to_string(i) + "\": {\"Images\": []}";
  text += "}";
  writeText(file(".orxprojects"), text);
  EXPECT_TRUE(trueUnderFileSizeLimit(1000, [&] {
    const orx::TableFileRead read = tab.readProjectsFile({});
    tab.projectsTable.clear();
    tab.writeFiles();
    return read.notice.find("could not be copied aside") != std::string::npos;
  }));
  EXPECT_EQ(readBytes(file(".orxprojects")), text);
  EXPECT_EQ(folderListing(folder.folder()), std::vector<std::string>{".orxprojects"});
}

TEST_F(ProjectTabFiles, AnotherVersionIsCopiedAsideBeforeItsFirstOverwrite) {
  const struct {
    const char* version;
    const char* aside;
  } cases[] = {
      {"3", ".orxprojects.v3"},
      {"\"4\"", ".orxprojects.unknown-version"},
      {"4.0", ".orxprojects.unknown-version"},
      {"[]", ".orxprojects.unknown-version"},
      {"2147483648", ".orxprojects.unknown-version"},
      {"-4", ".orxprojects.unknown-version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ScratchFolder other;
    tab.setDirectory(other.folder());
    const std::string old =
        std::string(R"({"Kelvanta Projects File": )") + c.version + R"(, "Scene": {"Images": []}})";
    writeText(other.file(".orxprojects"), old);
    EXPECT_NE(tab.readProjectsFile({}).foreignVersion, 0);
    EXPECT_EQ(names(tab.projectsTable), std::vector<std::string>{"Scene"});
    tab.writeFiles();
    tab.writeFiles();
    EXPECT_EQ(readBytes(other.file(c.aside)), old);
    EXPECT_EQ(folderListing(other.folder()),
              (std::vector<std::string>{".orxprojects", c.aside}));
    EXPECT_EQ(parse(readBytes(other.file(".orxprojects"))).getObj()[0].value, Value(4));
  }
}

// A folder, a named pipe (which would keep a plain reader waiting) or a file larger than
// any tab's tables in the file's place is not read: the tab starts empty, the thing is told
// of and left alone, and the other files are written as usual.
TEST_F(ProjectTabFiles, AFileThatCannotBeReadIsNotWritten) {
  const std::string path = file(".orxprojects");
  const std::uintmax_t oversized = (std::uintmax_t(256) << 20) + 1;
  struct Case {
    const char* name;
    std::function<void()> make;
    std::function<bool()> untouched;
  };
  const Case cases[] = {
      {"folder",
       [&] {
         std::filesystem::create_directory(path);
         writeText(path + "/inside", "kept");
       },
       [&] { return readBytes(path + "/inside") == "kept"; }},
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       [&] { return std::filesystem::is_fifo(path); }},
      {"larger than the cap",
       [&] {
         writeText(path, "");
         std::filesystem::resize_file(path, oversized);
       },
       [&] { return std::filesystem::file_size(path) == oversized; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path);
    std::filesystem::remove(file(".orximages"));
    c.make();
    orx::ProjectStore store;
    ScratchFolder templates;
    store.setDirectories(folder.folder(), templates.folder());
    EXPECT_TRUE(store.readImagesFiles().empty());
    const orx::TableFileRead read = store.projects().readProjectsFile({});
    EXPECT_NE(read.notice.find("\"" + path + "\""), std::string::npos) << read.notice;
    EXPECT_TRUE(store.projects().projectsTable.empty());
    EXPECT_TRUE(store.templates().readProjectsFile({}).notice.empty());
    store.projects().imagesTable = Object{{"/a.jpg", record(1)}};
    store.saveAll();
    EXPECT_TRUE(c.untouched());
    EXPECT_EQ(names(parse(readBytes(file(".orximages"))).getObj()),
              (std::vector<std::string>{"Kelvanta Project Images File", "/a.jpg"}));
  }
  std::filesystem::remove_all(path);
}

// A child whose file-size limit lies below the new file's size: the write fails, the old
// file stays byte for byte, no temporary is left and the failure names the file and the
// real cause, not a guessed missing permission.
TEST_F(ProjectTabFiles, AFailedWriteLeavesTheOldFile) {
  const std::string old = R"({"Kelvanta Projects File": 4, "Scene": {}})";
  writeText(file(".orxprojects"), old);
  tab.readProjectsFile({});
  for (int i = 0; i < 200; ++i)
    tab.projectsTable.push_back({"Project " + std::to_string(i), Object{{"Images", Array{}}}});
  const bool failed = trueUnderFileSizeLimit(1000, [&] {
    try {
      tab.writeFiles();
    } catch (const orx::ProjectFileError& e) {
      const std::string message = e.what();
      return message == "Can't write to \"" + file(".orxprojects") +
                            "\": the file would be larger than this system allows.";
    }
    return false;
  });
  EXPECT_TRUE(failed) << "the write did not fail with the file's name and its cause";
  EXPECT_EQ(readBytes(file(".orxprojects")), old);
  EXPECT_EQ(folderListing(folder.folder()), (std::vector<std::string>{".orxprojects"}));
}

TEST_F(ProjectTabFiles, RegisteringMovesTheRecordLastAndCountsEachUse) {
  tab.imagesTable = Object{{"/a.jpg", record(1, "", "T", "M")}, {"/b.jpg", record(3)}};
  tab.registerImages({"/a.jpg", "/a.jpg"});
  EXPECT_EQ(names(tab.imagesTable), (std::vector<std::string>{"/b.jpg", "/a.jpg"}));
  EXPECT_EQ(tab.imagesTable[1].value, Value(record(3, "", "T", "M")));
}

TEST_F(ProjectTabFiles, ANewImageGetsItsMetadataFileAndARecordOfOne) {
  const std::string path = testData(photo);
  tab.registerImages({path});
  const std::string metadata = orx::md5Hex(path + ".metadata");
  ASSERT_EQ(names(tab.imagesTable), std::vector<std::string>{path});
  EXPECT_EQ(tab.imagesTable[0].value, Value(record(1, "", "", metadata)));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.file(metadata)));
}

// The cache files go with the last use, once the tables are stored without the record: a
// kill before that leaves stored records naming files that are all there. The projects
// give the uses, whatever the record counted. Tables as empty as the missing files they
// were read from name nothing and are not written.
TEST_F(ProjectTabFiles, ReleasingDeletesTheCacheFilesWithTheLastUseOnceStored) {
  const std::string p = orx::md5Hex("/a.jpg.prepared"), t = orx::md5Hex("/a.jpg.thumbnail"),
                    m = orx::md5Hex("/a.jpg.metadata");
  for (const std::string& name : {p, t, m}) writeText(folder.file(name), "x");
  tab.readImagesFile();
  tab.readProjectsFile({});
  tab.projectsTable = parse(R"({"Scene": {"Images": ["/a.jpg"]}})").getObj();
  tab.imagesTable = Object{{"/a.jpg", record(3, p, t, m)}, {"/b.jpg", record(1)}};
  tab.releaseImages({"/a.jpg", "/unknown.jpg"});
  EXPECT_EQ(tab.imagesTable.back().value, Value(record(1, p, t, m)));
  tab.projectsTable.clear();
  tab.releaseImages({"/a.jpg", "/b.jpg"});
  EXPECT_TRUE(tab.imagesTable.empty());
  EXPECT_EQ(folderListing(folder.folder()).size(), 3u);
  tab.writeFiles();
  EXPECT_EQ(folderListing(folder.folder()), std::vector<std::string>());
}

TEST_F(ProjectTabFiles, ReleasingDeletesNothingOutsideValidCacheNames) {
  ScratchFolder outside;
  writeText(outside.file("canary"), "alive");
  writeText(file(".orxtemplates"), "keep");
  writeText(file("canary"), "alive");
  const std::string link = orx::md5Hex("link");
  std::filesystem::create_symlink(outside.file("canary"), folder.file(link));
  tab.readImagesFile();
  tab.readProjectsFile({});
  tab.imagesTable = Object{{"/a.jpg", record(1, ".orxtemplates", "../canary", outside.file("canary"))},
                           {"/b.jpg", record(1, link, "", "")}};
  tab.releaseImages({"/a.jpg", "/b.jpg"});
  tab.writeFiles();
  EXPECT_EQ(readBytes(file(".orxtemplates")), "keep");
  EXPECT_EQ(readBytes(file("canary")), "alive");
  EXPECT_EQ(readBytes(outside.file("canary")), "alive");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file(link)));
}

// A count that says the last use went while a project still lists the image (tables that a
// kill or a failed write left apart) keeps the record and its files.
TEST_F(ProjectTabFiles, ARecordThatAProjectStillNamesIsKept) {
  const std::string t = orx::md5Hex("/a.jpg.thumbnail");
  writeText(folder.file(t), "x");
  tab.readImagesFile();
  tab.readProjectsFile({});
  tab.projectsTable = parse(R"({"Scene": {"Images": ["/a.jpg", "/a.jpg"]}})").getObj();
  tab.imagesTable = Object{{"/a.jpg", record(1, "", t, "")}};
  tab.releaseImages({"/a.jpg"});
  EXPECT_EQ(Value(tab.imagesTable), Value(Object{{"/a.jpg", record(2, "", t, "")}}));
  tab.writeFiles();
  EXPECT_EQ(readBytes(folder.file(t)), "x");
}

// An image taken out of its project and listed by it again before the tables are stored (as
// Save active did with the images its open lost) is stored with a record, which names the
// image's own cache files that are there; they stay.
TEST_F(ProjectTabFiles, AStoreKeepsARecordOfEveryImageAProjectLists) {
  const std::string t = orx::md5Hex("/a.jpg.thumbnail"), m = orx::md5Hex("/a.jpg.metadata");
  for (const std::string& name : {t, m}) writeText(folder.file(name), "x");
  tab.readImagesFile();
  tab.readProjectsFile({});
  tab.projectsTable = parse(R"({"Scene": {"Images": []}})").getObj();
  tab.imagesTable = Object{{"/a.jpg", record(1, "", t, m)}};
  tab.releaseImages({"/a.jpg"});
  ASSERT_TRUE(tab.imagesTable.empty());
  tab.projectImages("Scene").push_back("/a.jpg");
  tab.writeFiles();
  const Object kept{{"/a.jpg", record(1, "", t, m)}};
  EXPECT_EQ(Value(tab.imagesTable), Value(kept));
  Object stored = parse(readBytes(file(".orximages"))).getObj();
  stored.erase(stored.begin());  // the version pair
  EXPECT_EQ(Value(stored), Value(kept));
  for (const std::string& name : {t, m}) EXPECT_EQ(readBytes(folder.file(name)), "x") << name;
}

// The stored counts are only kept for a reader: a read of the projects takes them from the
// projects' lists, makes a record for an image they name without one and drops a record no
// project names, whose cache files go once the tables are stored. A projects file that was
// not taken whole (damaged, or with entries left out) may name it, so the record stays then.
TEST_F(ProjectTabFiles, CountsAreTakenFromTheProjects) {
  const std::string t = orx::md5Hex("/gone.jpg.thumbnail");
  const std::string images = R"({"Kelvanta Project Images File": 4,
      "/a.jpg": {"count": 1, "prepared": "", "thumbnail": "", "metadata": ""},
      "/gone.jpg": {"count": 3, "prepared": "", "thumbnail": ")" + t + R"(", "metadata": ""}})";
  const std::string projects = R"({"Kelvanta Projects File": 4, "Scene": {"Images": ["/a.jpg"]},
      "Copy": {"Images": ["/a.jpg", "/new.jpg"]})";
  const struct {
    const char* label;
    std::string projects;
    Object table;
  } cases[] = {
      {"read whole", projects + "}", Object{{"/a.jpg", record(2)}, {"/new.jpg", record(1)}}},
      {"damaged", projects, Object{{"/a.jpg", record(0)}, {"/gone.jpg", record(0, "", t, "")}}},
      {"an entry left out", projects + R"(, "Bad": 1})",
       Object{{"/a.jpg", record(2)}, {"/gone.jpg", record(0, "", t, "")}, {"/new.jpg", record(1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder other;
    tab.setDirectory(other.folder());
    tab.clear();
    writeText(other.file(t), "x");
    writeText(other.file(".orximages"), images);
    writeText(other.file(".orxprojects"), c.projects);
    ASSERT_TRUE(tab.readImagesFile().notice.empty());
    tab.readProjectsFile({});
    EXPECT_EQ(Value(tab.imagesTable), Value(c.table));
    EXPECT_TRUE(std::filesystem::exists(other.file(t)));
    tab.writeFiles();
    EXPECT_EQ(std::filesystem::exists(other.file(t)),
              !orx::findMember(c.table, "/gone.jpg").isNull());
  }
}

// A record that names its own cache files is read as it stands and asks for no write; a
// later record of a path already recorded (a merged file) joins the first, which keeps its
// place and names, takes the names it lacks and counts both records' uses, so that no two
// records name one file.
TEST_F(ProjectTabFiles, EachPathHasOneRecordNamingItsOwnCacheFiles) {
  const auto own = [](const char* path, const char* suffix) {
    return orx::md5Hex(std::string(path) + suffix);
  };
  const std::string aPrepared = own("/a.jpg", ".prepared"),
                    aThumbnail = own("/a.jpg", ".thumbnail"),
                    aMetadata = own("/a.jpg", ".metadata"), bMetadata = own("/b.jpg", ".metadata");
  const auto recordText = [](const std::string& path, int count, const std::string& prepared,
                             const std::string& thumbnail, const std::string& metadata) {
    return "\"" + path + "\": " +
           orx::json::writeFormatted(Value(record(count, prepared, thumbnail, metadata)));
  };
  const struct {
    const char* label;
    std::string records;
    Object table;
    bool disagree;
  } cases[] = {
      {"own names", recordText("/a.jpg", 1, aPrepared, aThumbnail, aMetadata),
       Object{{"/a.jpg", record(1, aPrepared, aThumbnail, aMetadata)}}, false},
      {"a later record of a path",
       recordText("/a.jpg", 1, "", aThumbnail, aMetadata) + ", " +
           recordText("/b.jpg", 1, "", "", bMetadata) + ", " +
           recordText("/a.jpg", 2, aPrepared, "", aMetadata),
       Object{{"/a.jpg", record(3, aPrepared, aThumbnail, aMetadata)},
              {"/b.jpg", record(1, "", "", bMetadata)}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder other;
    tab.setDirectory(other.folder());
    tab.clear();
    for (const std::string& name : {aPrepared, aThumbnail, aMetadata, bMetadata})
      writeText(other.file(name), "x");
    writeText(other.file(".orximages"),
              "{\"Kelvanta Project Images File\": 4, " + c.records + "}");
    ASSERT_TRUE(tab.readImagesFile().notice.empty());
    EXPECT_EQ(Value(tab.imagesTable), Value(c.table));
    EXPECT_EQ(tab.storedRecordsDisagree(), c.disagree);
  }
}

// The cache-named files that no record names (left by a kill between a batch's move of
// metadata files and the tables' write) go once both files were read whole; never a named
// or released record's file (the stored tables may name it until they are written again),
// a link, a folder or another name, and nothing while a file was not taken whole.
TEST_F(ProjectTabFiles, OnlyCacheFilesNoRecordNamesAreRemovedAfterAWholeRead) {
  const std::string named = orx::md5Hex("/a.jpg.thumbnail");
  const std::string released = orx::md5Hex("/gone.jpg.thumbnail");
  const std::string unnamed = orx::md5Hex("/x.jpg.metadata");
  const std::string link = orx::md5Hex("link"), subfolder = orx::md5Hex("folder");
  std::string lower = orx::md5Hex("lower");
  for (char& c : lower) c = char(std::tolower(c));
  const std::string images = R"({"Kelvanta Project Images File": 4,
      "/a.jpg": {"count": 1, "prepared": "", "thumbnail": ")" + named + R"(", "metadata": ""},
      "/gone.jpg": {"count": 1, "prepared": "", "thumbnail": ")" + released + R"(", "metadata": ""})";
  const std::string projects = R"({"Kelvanta Projects File": 4, "Scene": {"Images": ["/a.jpg"]})";
  const struct {
    const char* label;
    std::string images, projects;
    bool removed;
  } cases[] = {
      {"read whole", images + "}", projects + "}", true},
      {"images file damaged", images, projects + "}", false},
      {"a project left out", images + "}", projects + R"(, "Bad": 1})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder tabFolder, outside;
    tab.setDirectory(tabFolder.folder());
    tab.clear();
    writeText(outside.file("canary"), "alive");
    for (const std::string& name : {named, released, unnamed, lower, std::string("notes")})
      writeText(tabFolder.file(name), "x");
    std::filesystem::create_symlink(outside.file("canary"), tabFolder.file(link));
    std::filesystem::create_directory(tabFolder.file(subfolder));
    writeText(tabFolder.file(".orximages"), c.images);
    writeText(tabFolder.file(".orxprojects"), c.projects);
    tab.readImagesFile();
    tab.readProjectsFile({});
    tab.removeUnnamedCacheFiles();
    std::set<std::string> expected = {named, released, lower, "notes", link, subfolder};
    if (!c.removed) expected.insert(unnamed);
    // The tables' own files (a damaged one set aside) are not the question here.
    std::set<std::string> listed;
    for (const std::string& name : folderListing(tabFolder.folder()))
      if (name[0] != '.') listed.insert(name);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(readBytes(outside.file("canary")), "alive");
  }
}

TEST_F(ProjectTabFiles, ProjectsFileRowsValuesAndLookups) {
  writeText(file(".orxprojects"), R"({"Kelvanta Projects File": 4, "Kelvanta Projects File": 4,
      "Scene": {"CreationDate": 1300000000.7, "ModificationDate": 1300000100, "Collapsed": 1,
                "PrepareInclude": true, "RenderInclude": false, "Images": ["/p/a.jpg"]},
      "Bare": {}})");
  const orx::TableFileRead read = tab.readProjectsFile({});
  EXPECT_EQ(read.foreignVersion, 0);
  EXPECT_TRUE(read.notice.empty());
  ASSERT_EQ(names(tab.projectsTable), (std::vector<std::string>{"Scene", "Bare"}));
  const Object& scene = tab.findProject("Scene")->value.getObj();
  EXPECT_EQ(orx::findMember(scene, "CreationDate"), Value(1300000000.0));
  EXPECT_EQ(orx::findMember(scene, "ModificationDate"), Value(1300000100.0));
  EXPECT_EQ(orx::findMember(scene, "Collapsed"), Value(true));
  // The missing keys are added: the row's state and the time of loading.
  const Object& bare = tab.findProject("Bare")->value.getObj();
  EXPECT_EQ(orx::findMember(bare, "Collapsed"), Value(false));
  EXPECT_GT(orx::findMember(bare, "CreationDate").getReal(), 1.6e9);
  EXPECT_TRUE(tab.projectImages("Bare").empty());
  EXPECT_EQ(tab.findProject("None"), tab.projectsTable.end());
  EXPECT_EQ(tab.uniqueName("Other"), "Other");
  tab.projectsTable.push_back({"Scene_1", Object()});
  EXPECT_EQ(tab.uniqueName("Scene"), "Scene_2");
}

// A file of projects of one name (hand-edited or merged): each later one gets a free name and
// keeps its own images, so that its row and its operations reach its own record.
TEST_F(ProjectTabFiles, AProjectNamedAsAnEarlierOneGetsAFreeName) {
  writeText(file(".orxprojects"), R"({"Kelvanta Projects File": 4,
      "Scene": {"Images": ["/p/a.jpg"]}, "Scene_1": {"Images": ["/p/b.jpg"]},
      "Scene": {"Images": ["/p/c.jpg"]}})");
  const orx::TableFileRead read = tab.readProjectsFile({});
  EXPECT_EQ(names(tab.projectsTable), (std::vector<std::string>{"Scene", "Scene_1", "Scene_2"}));
  EXPECT_EQ(read.renamed,
            (std::vector<std::pair<std::string, std::string>>{{"Scene", "Scene_2"}}));
  EXPECT_EQ(Value(tab.projectImages("Scene")), parse(R"(["/p/a.jpg"])"));
  EXPECT_EQ(Value(tab.projectImages("Scene_2")), parse(R"(["/p/c.jpg"])"));
}

// Images in a missing folder take the folder's replacement, and so does every layer that
// names one, so that each layer still finds its image; without a replacement their project
// is incomplete and its layers keep their paths.
TEST_F(ProjectTabFiles, ProjectImagesTakeTheFoldersCorrections) {
  const std::string layers = R"("ORXExposer": {"Active": "Average",
      "Average": {"Layers": [{"Visibility": 0, "Path": "/old/a.jpg"}, {"Path": "/kept/b.jpg"}]},
      "Separation": {"Layers": [{"Path": "/gone/c.jpg"}, {"Path": "/old/sub/d.jpg"}]}})";
  writeText(file(".orxprojects"), R"({"Kelvanta Projects File": 4,
      "Moved": {"Images": ["/old/a.jpg", "/kept/b.jpg"], )" + layers + R"(},
      "Lost": {"Images": ["/gone/c.jpg"], )" + layers + "}}");
  PathCorrections corrections;
  corrections["/old/"].replacement = "/new/";
  corrections["/gone/"].images["c.jpg"] = false;
  tab.readProjectsFile(corrections);
  EXPECT_EQ(Value(tab.projectImages("Moved")), parse(R"(["/new/a.jpg", "/kept/b.jpg"])"));
  EXPECT_EQ(Value(tab.projectImages("Lost")), parse(R"(["/gone/c.jpg"])"));
  EXPECT_EQ(tab.incompleteProjects, std::set<std::string>{"Lost"});
  const Value corrected = parse(R"({"Active": "Average",
      "Average": {"Layers": [{"Visibility": 0, "Path": "/new/a.jpg"}, {"Path": "/kept/b.jpg"}]},
      "Separation": {"Layers": [{"Path": "/gone/c.jpg"}, {"Path": "/old/sub/d.jpg"}]}})");
  for (const char* project : {"Moved", "Lost"})
    EXPECT_EQ(orx::findMember(tab.findProject(project)->value.getObj(), "ORXExposer"), corrected)
        << project;
}

TEST(ProjectTab, UniqueNamesCountUpFromOne) {
  orx::ProjectTab tab{".orxprojects", orx::defaultProjectsDirectory};
  EXPECT_EQ(tab.uniqueName("Scene"), "Scene");
  tab.projectsTable.push_back({"Scene", Object{}});
  EXPECT_EQ(tab.uniqueName("Scene"), "Scene_1");
  tab.projectsTable.push_back({"Scene_1", Object{}});
  EXPECT_EQ(tab.uniqueName("Scene"), "Scene_2");
}

TEST(ProjectSettings, CopyingKeepsTheTargetsRowValuesAndImages) {
  const Object source = parse(R"({"Collapsed": true, "CreationDate": 1.0, "ModificationDate": 2.0,
      "PrepareInclude": true, "RenderInclude": true, "ParameterSet": "Generic TIFF",
      "Images": ["/s.jpg"], "Active": "ORXCompressor", "WhiteBalance": {"RedBalance": 0.5}})").getObj();
  Object target = parse(R"({"Collapsed": false, "CreationDate": 100.9, "ModificationDate": 200.0,
      "PrepareInclude": false, "RenderInclude": false, "ParameterSet": "Generic JPEG",
      "Images": ["/t.jpg"], "Active": "ORXAligner"})").getObj();
  orx::copyProjectSettings(source, target);
  EXPECT_EQ(Value(target), parse(R"({"Collapsed": false, "CreationDate": 100.0,
      "ModificationDate": 200.0, "PrepareInclude": false, "RenderInclude": false,
      "ParameterSet": "Generic TIFF", "Images": ["/t.jpg"], "Active": "ORXCompressor",
      "WhiteBalance": {"RedBalance": 0.5}})"));
}

}  // namespace
