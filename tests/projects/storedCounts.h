// The use counts a tab's folder stores, beside the uses its stored projects file gives.
#pragma once
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/json.h"

namespace orxtest {

// What the stored files of a tab's folder disagree on, one line each: a record of
// ".orximages" whose "count" is not the number of times the projects file (`projectsFile`,
// ".orxprojects" or ".orxtemplates") lists its image, a record of an image no project
// lists, an image listed without a record. Empty when they agree; a file that is missing or
// no JSON object holds nothing.
inline std::string storedCountsDisagreement(const std::string& folder,
                                            const std::string& projectsFile) {
  const auto table = [&](const std::string& name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    orx::json::Value value;
    if (!orx::json::read(text.str(), value) || value.type() != orx::json::Type::Object)
      return orx::json::Object();
    return value.getObj();
  };
  std::map<std::string, int> uses;
  for (const orx::json::Pair& project : table(projectsFile))
    if (project.value.type() == orx::json::Type::Object)
      for (const orx::json::Value& image :
           orx::findMember(project.value.getObj(), "Images").getArray())
        ++uses[image.getStr()];
  std::string disagreement;
  std::set<std::string> recorded;
  for (const orx::json::Pair& record : table(".orximages")) {
    if (record.value.type() != orx::json::Type::Object || !recorded.insert(record.name).second)
      continue;
    const orx::json::Value& count = orx::findMember(record.value.getObj(), "count");
    const int listed = uses.count(record.name) ? uses.at(record.name) : 0;
    if (listed == 0)
      disagreement += record.name + ": a record no project lists\n";
    else if (count != orx::json::Value(listed))
      disagreement += record.name + ": count " + orx::json::write(count) + ", listed " +
                      std::to_string(listed) + " times\n";
  }
  for (const auto& [image, listed] : uses)
    if (!recorded.count(image)) disagreement += image + ": listed without a record\n";
  return disagreement;
}

}  // namespace orxtest
