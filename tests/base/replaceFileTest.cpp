// Replacing a file through a renamed copy, and keeping files aside under free names.
#include "base/replaceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/replaceFileTestXXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::size_t entries() const {
    return std::size_t(std::distance(std::filesystem::directory_iterator(dir),
                                     std::filesystem::directory_iterator()));
  }
  std::string dir;
};

TEST_F(ReplaceFile, NewContentKeepsTheModeAndLeavesNoTemporary) {
  write(file("f"), "old");
  chmod(file("f").c_str(), 0604);
  std::string error;
  ASSERT_TRUE(orx::replaceFile(file("f"), "new", error)) << error;
  EXPECT_EQ(read(file("f")), "new");
  struct stat info;
  stat(file("f").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFile, AFolderThatCannotTakeTheNewFileKeepsTheOld) {
  std::string error;
  EXPECT_FALSE(orx::replaceFile(dir + "/missing/f", "x", error));
  EXPECT_NE(error.find(dir + "/missing/f"), std::string::npos);
}

TEST_F(ReplaceFile, FilesAreSetAsideUnderFreeNames) {
  write(file("a"), "one");
  write(file("a.damaged"), "taken");
  std::string error;
  EXPECT_EQ(orx::moveAside(file("a"), file("a.damaged"), error), file("a.damaged-2"));
  EXPECT_FALSE(std::filesystem::exists(file("a")));
  EXPECT_EQ(read(file("a.damaged-2")), "one");
  EXPECT_EQ(read(file("a.damaged")), "taken");
  EXPECT_EQ(orx::copyAside(file("a.damaged"), file("a.damaged"), error), file("a.damaged-3"));
  EXPECT_EQ(read(file("a.damaged-3")), "taken");
  EXPECT_EQ(orx::freeFileName(file("a.damaged")), file("a.damaged-4"));
  EXPECT_EQ(orx::moveAside(file("none"), file("x"), error), "");
  EXPECT_FALSE(error.empty());
}

}  // namespace
