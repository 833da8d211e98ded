#include "image/model/OrxSharedImage.h"

#include "image/model/Image.h"
#include "image/model/ImageData.h"
#include "image/model/OrxException.h"
#include "tests/image/imageTestFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using orxtest::ScratchFolder;

// A handler that takes files whose first byte is 'i' and makes a 2 x 1 image of them; it
// records every call and the header it saw.
std::map<std::string, int> calls;
std::string lastHeader;
ImageData* fakeHandler(const char* fileName, const unsigned char* header, int length,
                       std::string&) {
  ++calls[fileName];
  lastHeader.assign(reinterpret_cast<const char*>(header), std::size_t(length));
  return header[0] == 'i' ? new ImageData(2, 1) : nullptr;
}
ImageData* tooBigHandler(const char*, const unsigned char* header, int, std::string& refusal) {
  if (header[0] == 'b') refusal = "Error: Image is too big to open.";
  return nullptr;
}

class SharedImages : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    OrxSharedImage::clearHandlers();
    OrxSharedImage::addHandler(tooBigHandler);
    OrxSharedImage::addHandler(fakeHandler);
    ASSERT_EQ(OrxSharedImage::registryCount(), 0);
  }
  void TearDown() override {
    OrxSharedImage::clearHandlers();
    EXPECT_EQ(OrxSharedImage::registryCount(), 0) << "a test left images open";
  }
  std::string image(const std::string& name, const std::string& content = "image") {
    const std::string file = scratch.file(name);
    orxtest::writeBytes(file, content);
    return file;
  }
  ScratchFolder scratch;
};

std::string openFailure(const std::string& fileName) {
  try {
    orx::Image image(fileName);
  } catch (const OrxException& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST_F(SharedImages, OpeningTwiceSharesOneEntryAndReadsOnce) {
  const std::string file = image("a.tif");
  {
    orx::Image first(file);
    orx::Image second(file);
    EXPECT_EQ(first.shared, second.shared);
    EXPECT_EQ(first.data, second.data);
    EXPECT_EQ(first.shared->refCount, 2);
    EXPECT_EQ(first.fileName(), file);
    EXPECT_EQ(first.shared->width, 2);
    EXPECT_EQ(first.shared->height, 1);
    EXPECT_EQ(calls[file], 1);
    EXPECT_EQ(OrxSharedImage::registryCount(), 1);
  }
  EXPECT_EQ(OrxSharedImage::find(file), nullptr);
  orx::Image again(file);
  EXPECT_EQ(calls[file], 2);
}

// The header is 64 bytes, zero past the end of a short file.
TEST_F(SharedImages, HandlersSeeTheFirst64BytesZeroFilled) {
  const std::string shortFile = image("short.png", "ishort");
  { orx::Image i(shortFile); }
  EXPECT_EQ(lastHeader, std::string("ishort") + std::string(58, '\0'));
  const std::string longFile = image("long.png", "i" + std::string(100, 'x'));
  { orx::Image i(longFile); }
  EXPECT_EQ(lastHeader, "i" + std::string(63, 'x'));
}

TEST_F(SharedImages, FailuresThrowTheHandlersReasonOrTheGeneralText) {
  EXPECT_EQ(openFailure(image("big.tif", "big")), "Error: Image is too big to open.");
  EXPECT_EQ(openFailure(image("other.tif", "nothing")), "Error opening image file.");
  EXPECT_EQ(openFailure(scratch.file("missing.tif")), "Error opening image file.");
  EXPECT_EQ(OrxSharedImage::registryCount(), 0);
  OrxSharedImage::clearHandlers();
  EXPECT_EQ(openFailure(image("c.tif")), "Error opening image file.");
}

// A named pipe would keep the open waiting and a device feed it for ever: neither reaches a
// handler, and the reason names the file.
TEST_F(SharedImages, PipesAndDevicesAreRefusedBeforeAnyHandler) {
  alarm(120);  // an open that hangs fails here rather than at the suite's limit
  const std::string pipe = scratch.file("pipe.tif"), zero = scratch.file("zero.tif");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  for (const auto& [file, kind] : {std::pair{pipe, "named pipe"}, std::pair{zero, "device"}}) {
    const std::string why = openFailure(file);
    EXPECT_NE(why.find("\"" + file + "\""), std::string::npos) << why;
    EXPECT_NE(why.find(kind), std::string::npos) << why;
    EXPECT_EQ(calls[file], 0);
  }
  alarm(0);
}

TEST_F(SharedImages, NamesDifferingInCaseAreTwoEntries) {
  orx::Image lower(image("x.jpg")), upper(image("X.jpg"));
  EXPECT_NE(lower.shared, upper.shared);
  EXPECT_EQ(OrxSharedImage::registryCount(), 2);
}

// Each blank image has a name of its own under which the registry finds it and which no
// other blank image shares.
TEST_F(SharedImages, BlankImagesAreRegisteredUnderNamesOfTheirOwn) {
  orx::Image blank;
  {
    orx::Image second;
    EXPECT_FALSE(blank.fileName().empty());
    EXPECT_NE(blank.fileName(), second.fileName());
    EXPECT_EQ(OrxSharedImage::find(second.fileName()), second.shared);
  }
  EXPECT_EQ(OrxSharedImage::find(blank.fileName()), blank.shared);
  ASSERT_EQ(blank.data->levels.size(), 1u);
  EXPECT_EQ(blank.data->levels[0].width(), 0);
  orx::Image copy(blank);
  EXPECT_EQ(blank.shared->refCount, 2);
  orx::Image& same = copy;
  copy = same;  // self-assignment through a second name
  EXPECT_EQ(blank.shared->refCount, 2);
  orx::Image other;
  copy = other;
  EXPECT_EQ(blank.shared->refCount, 1);
  EXPECT_EQ(other.shared->refCount, 2);
  EXPECT_EQ(copy.data, other.data);

  OrxSharedImage* sized = OrxSharedImage::create(5, 4);
  EXPECT_EQ(sized->width, 5);
  EXPECT_EQ(sized->data->baseWindow().width, 5);
  EXPECT_EQ(sized->ownsData, 1);
  sized->release();
}

// Entries well past the registry's first block stay findable while others come and go, and
// the registry holds no memory once the last one is released.
TEST_F(SharedImages, RegistryKeepsManyEntriesAndIsFreedWhenItEmpties) {
  std::vector<OrxSharedImage*> entries;
  for (int i = 0; i < 100; ++i) entries.push_back(OrxSharedImage::createEmpty());
  for (std::size_t i = 0; i < entries.size(); i += 2) entries[i]->release();  // every other one
  for (std::size_t i = 1; i < entries.size(); i += 2)
    EXPECT_EQ(OrxSharedImage::find(entries[i]->name), entries[i]) << i;
  EXPECT_EQ(OrxSharedImage::registryCount(), 50);
  for (std::size_t i = 1; i < entries.size(); i += 2) entries[i]->release();
  EXPECT_EQ(OrxSharedImage::registryCount(), 0);
  EXPECT_EQ(OrxSharedImage::registryCapacity(), 0);
  OrxSharedImage* one = OrxSharedImage::createEmpty();
  EXPECT_EQ(OrxSharedImage::find(one->name), one);
  one->release();
}

TEST_F(SharedImages, RenamedEntryIsFoundByItsNewNameOnly) {
  orx::Image a(image("a.exr")), c(image("c.exr"));
  const std::string newName = scratch.file("b-source.CR2");
  a.shared->rename(newName);
  EXPECT_EQ(OrxSharedImage::find(newName), a.shared);
  EXPECT_EQ(OrxSharedImage::find(scratch.file("a.exr")), nullptr);
  EXPECT_EQ(OrxSharedImage::find(scratch.file("c.exr")), c.shared);
  orx::Image reopened(newName);  // shared, not read from the (missing) file
  EXPECT_EQ(reopened.shared, a.shared);
}

TEST_F(SharedImages, HandlerListIgnoresNullAndRepeats) {
  OrxSharedImage::clearHandlers();
  EXPECT_EQ(OrxSharedImage::firstHandler(), nullptr);
  OrxSharedImage::addHandler(nullptr);
  OrxSharedImage::addHandler(fakeHandler);
  OrxSharedImage::addHandler(fakeHandler);
  OrxSharedImage::addHandler(tooBigHandler);
  EXPECT_EQ(OrxSharedImage::firstHandler(), fakeHandler);
  const std::string file = image("big.tif", "big");
  openFailure(file);
  EXPECT_EQ(calls[file], 1);  // fakeHandler asked once, then tooBigHandler
}


// A handler named by the caller reads the file alone and leaves the installed list as it
// was; an image already open is shared whatever handler is named.
TEST_F(SharedImages, ANamedHandlerReadsAloneAndLeavesTheInstalledOnes) {
  const std::string big = image("big.tif", "big"), plain = image("plain.tif");
  OrxSharedImage::clearHandlers();
  OrxSharedImage::addHandler(tooBigHandler);
  {
    orx::Image read(plain, fakeHandler);
    EXPECT_EQ(read.shared->width, 2);
    EXPECT_EQ(OrxSharedImage::firstHandler(), tooBigHandler);
    EXPECT_EQ(orx::Image(plain, tooBigHandler).shared, read.shared);
  }
  EXPECT_EQ(calls[plain], 1);
  try {
    orx::Image refused(big, fakeHandler);
    ADD_FAILURE() << "fakeHandler took " << big;
  } catch (const OrxException& e) {
    EXPECT_STREQ(e.what(), "Error opening image file.");  // tooBigHandler was not asked
  }
  EXPECT_EQ(OrxSharedImage::firstHandler(), tooBigHandler);
}
// Handles made, copied and released on several threads at once leave the counts right.
TEST_F(SharedImages, HandlesMayBeUsedOnSeveralThreadsAtOnce) {
  const std::string file = image("shared.jpg");
  orx::Image kept(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        orx::Image opened(file);
        orx::Image blank;
        orx::Image copy(opened);
        copy = blank;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(kept.shared->refCount, 1);
  EXPECT_EQ(OrxSharedImage::registryCount(), 1);
  EXPECT_EQ(calls[file], 1);
}
