#include "toolkit/OrxPreferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class PreferencesFile : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orxprefsXXXXXX";
    dir = mkdtemp(tmpl);
    file = dir + "/orxgui.prefs";
    std::ofstream out(file);
    out << "; FLTK preferences file format 1.0\n; vendor: orx\n; application: orxgui\n\n"
           "[.]\n\nlanguage:de\nwidth:640\n";
  }
  void TearDown() override {
    unlink(file.c_str());
    rmdir(dir.c_str());
  }
  std::string contents() const {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir, file;
};

}  // namespace

// The launcher's road: open, read, clear the flag; even a changed value is not written.
TEST_F(PreferencesFile, WithoutWriteBackTheFileStaysByteForByte) {
  const std::string before = contents();
  {
    OrxPreferences prefs(dir.c_str(), "orx", "orxgui");
    prefs.disable_write_back();
    char language[16];
    prefs.get("language", language, "en", sizeof language);
    EXPECT_STREQ(language, "de");
    prefs.set("width", 800);
  }
  EXPECT_EQ(contents(), before);
}

TEST_F(PreferencesFile, WithWriteBackAChangedValueIsWritten) {
  {
    OrxPreferences prefs(dir.c_str(), "orx", "orxgui");
    EXPECT_TRUE(prefs.write_back);
    prefs.set("width", 800);
  }
  OrxPreferences reread(dir.c_str(), "orx", "orxgui");
  int width = 0;
  reread.get("width", width, 0);
  EXPECT_EQ(width, 800);
}
