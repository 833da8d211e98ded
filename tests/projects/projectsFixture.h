// Shared material of the project manager's tests: scratch folders, the shared photographs
// and a counter of exiftool runs.
#pragma once
#include <string>

namespace orxtest {

// A file of the shared test material, e.g. testData("raw/IMG_5952.CR2").
std::string testData(const std::string& relative);
void writeText(const std::string& path, const std::string& text);

// A new empty folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
  const std::string& folder() const { return path; }

 private:
  std::string path;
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

#include "toolkit/Dialogs.h"

namespace orxtest {

// Keeps every alert text; questions answer 0.
class RecordedDialogs : public orx::Dialogs {
 public:
  RecordedDialogs() { orx::setDialogs(this); }
  ~RecordedDialogs() override { orx::setDialogs(nullptr); }
  void alert(const std::string& text) override { alerts.push_back(text); }
  int choice(const std::string&, const char*, const char*, const char*) override { return 0; }
  bool input(const std::string&, std::string&) override { return false; }
  std::vector<std::string> alerts;
};

}  // namespace orxtest
