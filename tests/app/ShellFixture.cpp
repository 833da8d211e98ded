#include "ShellFixture.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orxtest {

namespace {

// One line per box, line feeds shown as " | ", so that death-test patterns stay simple.
void echo(const char* kind, std::string text) {
  for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i))
    text.replace(i, 1, " | ");
  std::fprintf(stderr, "%s: %s\n", kind, text.c_str());
}

}  // namespace

void ScriptedDialogs::alert(const std::string& text) {
  texts.push_back(text);
  echo("alert", text);
}

int ScriptedDialogs::choice(const std::string& question, const char*, const char*,
                            const char*) {
  texts.push_back(question);
  echo("choice", question);
  if (choiceAnswers.empty()) return 0;
  const int answer = choiceAnswers.front();
  choiceAnswers.pop_front();
  return answer;
}

bool ScriptedDialogs::input(const std::string& label, std::string&) {
  texts.push_back(label);
  return false;
}

void TempHome::SetUp() {
  char pattern[] = "/tmp/orxshellXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  home = pattern;
  setenv("HOME", home.c_str(), 1);
  for (const char* v : {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(v);
}

void TempHome::TearDown() {
  std::error_code error;
  std::filesystem::remove_all(home, error);
  EXPECT_FALSE(error) << error.message();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

void setModificationTime(const std::string& path, long secondsSinceEpoch) {
  struct timeval times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

void makeDirectories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  ASSERT_FALSE(error) << path << ": " << error.message();
}

}  // namespace orxtest
