// Shared material of the shell's tests: scripted message boxes, a temporary HOME and
// small file helpers.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Dialogs.h"

namespace orxtest {

// Answers every box from a script and keeps the texts. Each text is also written to
// stderr as one line (line feeds as " | "), so that a death test can match what the
// dying process showed.
class ScriptedDialogs : public orx::Dialogs {
 public:
  ScriptedDialogs() { orx::setDialogs(this); }
  ~ScriptedDialogs() override { orx::setDialogs(nullptr); }

  void alert(const std::string& text) override;
  int choice(const std::string& question, const char* button0, const char* button1,
             const char* button2) override;
  bool input(const std::string& label, std::string& text) override;

  std::deque<int> choiceAnswers;  // consumed front first; 0 when empty
  std::vector<std::string> texts;  // every alert text and question, in order
};

// A fresh HOME (and no XDG folders) for one test, removed afterwards.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string home;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
void setModificationTime(const std::string& path, long secondsSinceEpoch);
void makeDirectories(const std::string& path);

}  // namespace orxtest
