// Reading only regular files, whole files only up to a cap.
#include "base/regularFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(RegularFiles, PipesDevicesAndFoldersAreRefusedWithoutWaitingAndFilesUpToTheCap) {
  char pattern[] = "/tmp/regularFilesTestXXXXXX";
  const std::string dir = mkdtemp(pattern);
  std::ofstream(dir + "/ten") << "0123456789";
  std::ofstream(dir + "/empty");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
  // A link to /dev/zero is a device that never ends, so only its file type, not a read, can refuse
  // it in time.
  fs::create_symlink("/dev/zero", dir + "/zero");
  fs::create_symlink("ten", dir + "/link");
  // Ten bytes pass with a cap of 10 and are refused with a cap of 9, so the cap is the largest
  // size taken; "link" is followed to "ten".
  const struct {
    const char* name;
    std::size_t cap;
    orx::FileRefusal refusal;
    const char* bytes;   // when read
    const char* reason;  // in the message when refused
  } cases[] = {
      {"ten", 10, orx::FileRefusal::none, "0123456789", ""},
      {"link", 10, orx::FileRefusal::none, "0123456789", ""},
      {"empty", 0, orx::FileRefusal::none, "", ""},
      {"ten", 9, orx::FileRefusal::tooLarge, "", "larger than 9 bytes"},
      {"pipe", 10, orx::FileRefusal::notAFile, "", "named pipe"},
      {"zero", 10, orx::FileRefusal::notAFile, "", "device"},
      {".", 10, orx::FileRefusal::notAFile, "", "folder"},
      {"missing", 10, orx::FileRefusal::unreadable, "", "No such file"},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.name;
    std::string bytes, error;
    EXPECT_EQ(orx::readRegularFile(path, c.cap, bytes, error), c.refusal) << c.name;
    if (c.refusal == orx::FileRefusal::none) {
      EXPECT_EQ(bytes, c.bytes) << c.name;
    } else {
      // Every refusal message names the path in double quotes and carries the cause listed for its
      // case.
      EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    const int fd = orx::openRegularFile(path, error);
    // Opening refuses by file type alone: a file over the cap still opens, while a missing file, a
    // pipe, a device or a folder gives no descriptor.
    const bool opens = c.refusal == orx::FileRefusal::none || c.refusal == orx::FileRefusal::tooLarge;
    EXPECT_EQ(fd >= 0, opens) << c.name;
    if (fd >= 0) ::close(fd);
  }
  // Files of /proc tell no size; they are read to their end all the same.
  std::string bytes, error;
  ASSERT_EQ(orx::readRegularFile("/proc/self/stat", 4096, bytes, error), orx::FileRefusal::none);
  // A read that stopped at the reported size would leave this empty; the line starts with this
  // process's id and " (".
  EXPECT_EQ(bytes.find(std::to_string(getpid()) + " ("), 0u);
  fs::remove_all(dir);
}

}  // namespace
