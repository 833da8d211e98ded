// Shared material of the project manager's tests: a counter of exiftool runs and recorded
// alerts; scratch folders and the shared photographs come from the image tests' fixture.
#pragma once
#include <functional>
#include <string>

#include "tests/image/imageTestFixture.h"

namespace orxtest {

void writeText(const std::string& path, const std::string& text);

// Runs `check` in a child process whose file-size limit is `bytes` (SIGXFSZ ignored, so that
// a write past the limit fails instead of ending the child); true when `check` returned true.
bool trueUnderFileSizeLimit(long bytes, const std::function<bool()>& check);

// Files of this process may not grow past `bytes` while the object lives: a write past them
// fails with EFBIG (SIGXFSZ ignored meanwhile) instead of ending the process. For writes that
// run thread teams, which a forked child would wait on for ever. The old limit comes back.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool limited = false;

 private:
  long previous = -1;  // the soft limit before, -1 for none
  void (*handler)(int) = nullptr;
};

// Puts a wrapper named "exiftool" first on PATH that counts its runs and then runs the real
// program; the PATH is put back when the object goes.
class ExiftoolCounter {
 public:
  ~ExiftoolCounter();
  void install();
  int runs() const;

 private:
  ScratchFolder folder;
  std::string oldPath;
  bool installed = false;
};

}  // namespace orxtest

#include <vector>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "toolkit/Dialogs.h"

namespace orxtest {

// Keeps every alert text; questions answer 0.
class RecordedDialogs : public orx::Dialogs {
 public:
  RecordedDialogs() { orx::setDialogs(this); }
  ~RecordedDialogs() override { orx::setDialogs(nullptr); }
  void alert(const std::string& text) override { alerts.push_back(text); }
  orx::Answer choice(const std::string&, const std::vector<orx::Choice>&) override {
    return orx::Answer::cancel;
  }
  bool input(const std::string&, std::string&) override { return false; }
  std::vector<std::string> alerts;
};

// A project manager over two scratch tab folders, under a scratch HOME.
class ProjectManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Fl::lock(); }
  void SetUp() override {
    manager.end();  // as its window would: later tests' widgets must not join it
    setenv("HOME", home.folder().c_str(), 1);
    manager.setDirectories(projects.folder(), templates.folder());
  }
  // The projects tab's tables.
  orx::ProjectTab& tab() { return manager.store().projects(); }

  ScratchFolder home, projects, templates;
  RecordedDialogs dialogs;
  OrxProjectManager manager{0, 0, 400, 400};
};

}  // namespace orxtest
