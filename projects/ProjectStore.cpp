#include "projects/ProjectStore.h"

#include "base/paths.h"

namespace orx {

ProjectStore::ProjectStore()
    : projects_(".orxprojects", defaultProjectsDirectory),
      templates_(".orxtemplates", defaultTemplatesDirectory) {}

void ProjectStore::setDirectories(const std::string& projects, const std::string& templates) {
  projects_.setDirectory(projects);
  templates_.setDirectory(templates);
}

std::vector<std::string> ProjectStore::readImagesFiles() {
  std::vector<std::string> notices;
  for (ProjectTab* tab : {&projects_, &templates_}) {
    const TableFileRead read = tab->readImagesFile();
    if (!read.notice.empty()) notices.push_back(read.notice);
  }
  return notices;
}

void ProjectStore::saveAll() {
  std::string failures;
  const auto attempt = [&](ProjectTab& tab, void (ProjectTab::*write)()) {
    try {
      (tab.*write)();
    } catch (const ProjectFileError& e) {
      failures += (failures.empty() ? "" : "\n") + std::string(e.what());
    }
  };
  for (ProjectTab* tab : {&projects_, &templates_}) attempt(*tab, &ProjectTab::writeProjectsFile);
  for (ProjectTab* tab : {&projects_, &templates_}) attempt(*tab, &ProjectTab::writeImagesFile);
  if (!failures.empty()) throw ProjectFileError(failures);
}

void ProjectStore::clear() {
  projects_.clear();
  templates_.clear();
}

}  // namespace orx
