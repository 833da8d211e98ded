// Name and title that every plot object carries: the name tells objects apart, the title
// is what a painter shows.
#pragma once
#include <string>
#include <utility>

class TNamed {
public:
  TNamed(std::string name, std::string title) : name(std::move(name)), title(std::move(title)) {}

  const char* GetName() const { return name.c_str(); }
  void SetName(const std::string& n) { name = n; }
  const char* GetTitle() const { return title.c_str(); }
  void SetTitle(const std::string& t) { title = t; }

private:
  std::string name;
  std::string title;
};
