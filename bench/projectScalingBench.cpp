// How the project manager's Edit and store grow with a project's images, in the real
// application: a project of 10, 100 and 1,000 images (hard links of one small JPEG file, so
// that every image is its own path), stored once with the editor's settings, then opened
// with Edit, stored and closed again. Printed per image; a cost that grows in proportion to
// the images keeps the time per image within 2x from the smallest project to the largest.
//
// And how the start grows with the projects file: files of 100, 1,000 and 3,000 projects,
// each a copy of one project the editor stored (its settings and two images of its own, with
// their thumbnails and metadata files), read at a start as the program's own start reads
// them; then one project opened with Edit, stored, and the files written. Printed per project.
//
// Each size runs in a child of its own with a fresh HOME. The machine may be shared: the
// sizes are taken in turns, `runs` rounds, and the spread is printed with the load average.
#include <FL/Fl.H>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "base/parallel.h"
#include "bench/benchApplication.h"
#include "bench/benchMachine.h"
#include "plot/plotting.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "projects/OrxImageRegistry.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "projects/cacheFiles.h"
#include "projects/imageMetadata.h"
#include "toolkit/Dialogs.h"
#include "toolkit/JobQueue.h"
#include "tests/childOutput.h"
#include "toolkit/backgroundTask.h"

// Last: it brings the X headers, whose macros clash with the names above.
#include <FL/x.H>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const int sizes[] = {10, 100, 1000};
const int projectCounts[] = {100, 1000, 3000};

double seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

OrxProjectManager& manager() { return *application->windows->projectManager; }

// One size, in this process: the application under a fresh HOME, a project of `count` images
// made and stored, then Edit, store and Close timed. Prints "edit <s> store <s> close <s>".
void measureSize(int count, const std::string& folder) {
  const std::string home = folder + "/home-" + std::to_string(count);
  fs::remove_all(home);
  std::vector<std::string> paths;
  const std::string images = folder + "/images-" + std::to_string(count);
  fs::create_directories(images);
  for (int k = 0; k < count; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.jpg", k);
    paths.push_back(images + name);
    if (!fs::exists(paths.back())) fs::create_hard_link(folder + "/frame.jpg", paths.back());
  }
  Fl::lock();
  orxbench::startApplication(home);
  orxbench::waitForSpareExiftool();
  manager().loadImagesFiles();
  manager().loadProjectsFiles();
  manager().projectsBrowser->tab().registerImages(paths);
  OrxProject* row = manager().createProjectFromImages(paths);
  orxbench::waitForIdle();
  // The first Edit stores what the editor made of the images, layers and all.
  manager().editProject(row);
  orxbench::waitForIdle();
  if (int(application->images.size()) != count)
    throw std::runtime_error("Edit opened " + std::to_string(application->images.size()) +
                             " of " + std::to_string(count) + " images");
  manager().activeProject().storeOpen(manager().projectsBrowser->tab());
  manager().activeProject().setModified(false);
  application->closeActiveProject();
  orxbench::waitForIdle();

  const double edit = seconds([&] {
    manager().editProject(row);
    orxbench::waitForIdle();
  });
  const double store = seconds([&] {
    manager().activeProject().storeOpen(manager().projectsBrowser->tab());
    orxbench::waitForIdle();
  });
  const double close = seconds([&] {
    manager().activeProject().setModified(false);
    application->closeActiveProject();
    orxbench::waitForIdle();
  });
  std::printf("edit %.6f store %.6f close %.6f\n", edit, store, close);
  std::fflush(stdout);
  application->hideAllWindows();
  delete application;
  orx::shutdownPlotting();
  orx::setDialogs(nullptr);
}

// The images of project `k` of the projects files, made once for all sizes.
std::vector<std::string> projectImagePaths(const std::string& folder, int k) {
  std::vector<std::string> paths;
  for (const char* side : {"a", "b"}) {
    char name[48];
    std::snprintf(name, sizeof name, "/project-%05d-%s.jpg", k, side);
    paths.push_back(folder + "/project-images" + name);
  }
  return paths;
}

orx::json::Object readTable(const std::string& path) {
  std::string text, error;
  if (orx::readRegularFile(path, std::size_t(1) << 30, text, error) != orx::FileRefusal::none)
    throw std::runtime_error(error);
  orx::json::Value root;
  if (!orx::json::read(text, root) || root.type() != orx::json::Type::Object)
    throw std::runtime_error(path + " is no table");
  return root.getObj();
}

// In this process: a project of two images made, opened with Edit (its thumbnails made),
// stored and written; the Projects folder is then copied to folder/seed.
void makeSeed(const std::string& folder) {
  Fl::lock();
  orxbench::startApplication(folder + "/home-seed");
  manager().loadImagesFiles();
  manager().loadProjectsFiles();
  const std::vector<std::string> paths = projectImagePaths(folder, 0);
  fs::create_directories(folder + "/project-images");
  for (const std::string& path : paths)
    if (!fs::exists(path)) fs::create_hard_link(folder + "/frame.jpg", path);
  manager().projectsBrowser->tab().registerImages(paths);
  OrxProject* row = manager().createProjectFromImages(paths);
  orxbench::waitForIdle();
  manager().editProject(row);
  orxbench::waitForIdle();
  manager().activeProject().storeOpen(manager().projectsBrowser->tab());
  manager().activeProject().setModified(false);
  application->closeActiveProject();
  orxbench::waitForIdle();
  orx::ProjectTab& tab = manager().projectsBrowser->tab();
  // The thumbnails come from a background job, once the project names its parameter set;
  // the main loop's worker runs it.
  orx::jobQueue.leaveWhenEmpty(false);
  std::thread worker([] {
    orx::allowNestedTeams();
    orx::jobQueue.runWorker();
  });
  manager().images().queueImageJobs(*manager().projectsBrowser, paths);
  bool made = false;
  for (const auto until = Clock::now() + std::chrono::minutes(2); !made && Clock::now() < until;) {
    Fl::wait(0.01);
    made = true;
    for (const std::string& path : paths)
      made &= !orx::findMember(tab.findImageRecord(path)->value.getObj(), "thumbnail").getStr().empty();
  }
  orx::jobQueue.leaveWhenEmpty(true);
  worker.join();
  if (!made) throw std::runtime_error("the seed's thumbnails were not made");
  if (!manager().saveAll()) throw std::runtime_error("the seed was not written");
  fs::copy(tab.directory(), folder + "/seed", fs::copy_options::recursive);
  application->hideAllWindows();
  delete application;
  orx::shutdownPlotting();
  orx::setDialogs(nullptr);
}

// One projects file of `count` copies of the seed's project, each with two images of its own
// whose cache files are links of the seed's, written into the fresh HOME's Projects folder.
void writeProjectsFiles(int count, const std::string& folder, const std::string& home) {
  fs::remove_all(home);
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  for (const char* v : {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(v);
  const std::string target = orx::defaultProjectsDirectory();
  const std::string seed = folder + "/seed";
  const orx::json::Object projects = readTable(seed + "/.orxprojects");
  const orx::json::Object images = readTable(seed + "/.orximages");
  if (projects.size() != 2 || images.size() != 3)
    throw std::runtime_error("the seed holds no project of two images");
  const orx::json::Pair& project = projects[1];
  std::vector<const orx::json::Object*> seedRecords;
  for (const orx::json::Value& path : orx::findMember(project.value.getObj(), "Images").getArray())
    for (const orx::json::Pair& record : images)
      if (record.name == path.getStr()) seedRecords.push_back(&record.value.getObj());
  if (seedRecords.size() != 2) throw std::runtime_error("the seed's images have no records");

  orx::json::Object projectsFile{projects[0]}, imagesFile{images[0]};
  fs::create_directories(folder + "/project-images");
  for (int k = 0; k < count; ++k) {
    const std::vector<std::string> paths = projectImagePaths(folder, k);
    orx::json::Array list;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (!fs::exists(paths[i])) fs::create_hard_link(folder + "/frame.jpg", paths[i]);
      const std::string thumbnail = orx::cacheFileName(paths[i], ".thumbnail");
      const std::string metadata = orx::metadataFileName(paths[i]);
      fs::create_hard_link(seed + "/" + orx::findMember(*seedRecords[i], "thumbnail").getStr(),
                           target + "/" + thumbnail);
      fs::create_hard_link(seed + "/" + orx::findMember(*seedRecords[i], "metadata").getStr(),
                           target + "/" + metadata);
      imagesFile.push_back({paths[i], orx::json::Object{{"count", 1},
                                                        {"prepared", ""},
                                                        {"thumbnail", thumbnail},
                                                        {"metadata", metadata}}});
      list.push_back(paths[i]);
    }
    orx::json::Object copy = project.value.getObj();
    for (orx::json::Pair& member : copy)
      if (member.name == "Images") member.value = list;
    char name[32];
    std::snprintf(name, sizeof name, "Project %05d", k);
    projectsFile.push_back({name, std::move(copy)});
  }
  std::ofstream(target + "/.orxprojects") << orx::json::writeFormatted(projectsFile);
  std::ofstream(target + "/.orximages") << orx::json::writeFormatted(imagesFile);
}

// One projects file, in this process: the start as the program's own (images files, their
// folders checked, projects files, the missing cache files queued), one project in the middle
// opened with Edit, stored, and the files written. Prints "start <s> open <s> store <s>
// write <s> bytes <n>".
void measureProjects(int count, const std::string& folder) {
  const std::string home = folder + "/home-projects-" + std::to_string(count);
  writeProjectsFiles(count, folder, home);
  Fl::lock();
  const double start = seconds([&] {
    orxbench::startApplication(home);
    manager().loadImagesFiles();
    manager().validateImagePaths();
    manager().loadProjectsFiles();
    for (OrxProjectBrowser* tab : {manager().projectsBrowser, manager().templatesBrowser})
      manager().images().queueMissingImageFiles(*tab);
    orxbench::waitForIdle();
  });
  orxbench::waitForSpareExiftool();
  char name[32];
  std::snprintf(name, sizeof name, "Project %05d", count / 2);
  OrxProject* row = nullptr;
  for (OrxProject* r : manager().projectsBrowser->rows())
    if (r->name() == name) row = r;
  if (!row || manager().projectsBrowser->rows().size() != std::size_t(count))
    throw std::runtime_error("the start made no row of " + std::string(name));
  const double open = seconds([&] {
    manager().editProject(row);
    orxbench::waitForIdle();
  });
  if (application->images.size() != 2)
    throw std::runtime_error("Edit opened " + std::to_string(application->images.size()) +
                             " of 2 images");
  const double store = seconds([&] {
    manager().activeProject().storeOpen(manager().projectsBrowser->tab());
    orxbench::waitForIdle();
  });
  const double write = seconds([&] {
    if (!manager().saveAll()) throw std::runtime_error("the files were not written");
  });
  std::printf("start %.6f open %.6f store %.6f write %.6f bytes %lld\n", start, open, store,
              write,
              static_cast<long long>(
                  fs::file_size(manager().projectsBrowser->tab().projectsFilePath())));
  std::fflush(stdout);
  manager().activeProject().setModified(false);
  application->closeActiveProject();
  orxbench::waitForIdle();
  application->hideAllWindows();
  delete application;
  orx::shutdownPlotting();
  orx::setDialogs(nullptr);
}

}  // namespace

namespace {

// Median, best and worst of the rounds.
struct Rounds {
  std::vector<double> values;
  double median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  double best() const { return *std::min_element(values.begin(), values.end()); }
  double worst() const { return *std::max_element(values.begin(), values.end()); }
};

void makeFrame(const std::string& folder) {
  const std::string source = std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev0.jpg";
  if (orxtest::runChild({"convert", source, "-resize", "160x120!", "-quality", "90",
                         folder + "/frame.jpg"}).status != 0)
    throw std::runtime_error("cannot scale the frame (ImageMagick's convert)");
}

void measure(const std::string& folder, int runs) {
  makeFrame(folder);
  std::printf("Edit, store and Close of a project of N images (hard links of one 160 x 120 "
              "JPEG), in the real application; %d rounds, sizes in turns; OMP_WAIT_POLICY %s\n",
              runs, getenv("OMP_WAIT_POLICY") ? getenv("OMP_WAIT_POLICY") : "unset");
  const std::string startLoad = orxbench::loadAverage();
  const std::size_t count = std::size(sizes);
  std::vector<Rounds> edit(count), store(count), close(count);
  for (int run = 0; run < runs; ++run)
    for (std::size_t k = 0; k < count; ++k) {
      const std::string text = orxbench::outputOf(
          {"projectScalingBench", "--size", std::to_string(sizes[k]), folder});
      double e = -1, s = -1, c = -1;
      if (std::sscanf(text.c_str(), "edit %lf store %lf close %lf", &e, &s, &c) != 3)
        throw std::runtime_error("no figures for " + std::to_string(sizes[k]) + " images");
      edit[k].values.push_back(e / sizes[k]);
      store[k].values.push_back(s / sizes[k]);
      close[k].values.push_back(c / sizes[k]);
    }
  std::printf("load average %s at the start, %s at the end; ms per image, median (best..worst):\n",
              startLoad.c_str(), orxbench::loadAverage().c_str());
  for (std::size_t k = 0; k < count; ++k)
    std::printf("  %5d images: Edit %.3f (%.3f..%.3f), store %.3f (%.3f..%.3f), Close %.3f "
                "(%.3f..%.3f)\n",
                sizes[k], 1e3 * edit[k].median(), 1e3 * edit[k].best(), 1e3 * edit[k].worst(),
                1e3 * store[k].median(), 1e3 * store[k].best(), 1e3 * store[k].worst(),
                1e3 * close[k].median(), 1e3 * close[k].best(), 1e3 * close[k].worst());
  const std::size_t last = count - 1;
  std::printf("  largest against smallest, per image (target 2): Edit %.2f, store %.2f, Close "
              "%.2f\n",
              edit[last].median() / edit[0].median(), store[last].median() / store[0].median(),
              close[last].median() / close[0].median());
}

void measureProjectsFiles(const std::string& folder, int runs) {
  orxbench::outputOf({"projectScalingBench", "--seed", folder});
  std::printf("\nStart with a projects file of N projects (copies of one stored project of two "
              "images), Edit of one, store and write, in the real application; %d rounds, "
              "sizes in turns\n",
              runs);
  const std::string startLoad = orxbench::loadAverage();
  const std::size_t count = std::size(projectCounts);
  std::vector<Rounds> start(count), open(count), store(count), write(count), whole(count);
  std::vector<long long> bytes(count);
  for (int run = 0; run < runs; ++run)
    for (std::size_t k = 0; k < count; ++k) {
      const int n = projectCounts[k];
      const std::string text =
          orxbench::outputOf({"projectScalingBench", "--projects", std::to_string(n), folder});
      double a = -1, o = -1, s = -1, w = -1;
      if (std::sscanf(text.c_str(), "start %lf open %lf store %lf write %lf bytes %lld", &a, &o,
                      &s, &w, &bytes[k]) != 5)
        throw std::runtime_error("no figures for " + std::to_string(n) + " projects");
      start[k].values.push_back(a / n);
      open[k].values.push_back(o / n);
      store[k].values.push_back(s / n);
      write[k].values.push_back(w / n);
      whole[k].values.push_back((a + o + s + w) / n);
    }
  std::printf("load average %s at the start, %s at the end; ms per project, median "
              "(best..worst):\n",
              startLoad.c_str(), orxbench::loadAverage().c_str());
  for (std::size_t k = 0; k < count; ++k)
    std::printf("  %5d projects (%.1f MB): start %.3f (%.3f..%.3f), Edit %.3f, store %.3f, "
                "write %.3f; all %.3f, in all %.2f s\n",
                projectCounts[k], double(bytes[k]) / 1e6, 1e3 * start[k].median(),
                1e3 * start[k].best(), 1e3 * start[k].worst(), 1e3 * open[k].median(),
                1e3 * store[k].median(), 1e3 * write[k].median(), 1e3 * whole[k].median(),
                whole[k].median() * projectCounts[k]);
  const std::size_t last = count - 1;
  std::printf("  largest against smallest, per project (target 2): start %.2f, Edit %.2f, "
              "store %.2f, write %.2f, all %.2f; %d projects in all %.2f s (target 10)\n",
              start[last].median() / start[0].median(), open[last].median() / open[0].median(),
              store[last].median() / store[0].median(), write[last].median() / write[0].median(),
              whole[last].median() / whole[0].median(), projectCounts[last],
              whole[last].median() * projectCounts[last]);
}

}  // namespace

int main(int argc, char** argv) {
  orx::startWithPassiveWait(argv);
  if (argc == 4 && std::string(argv[1]) == "--size") {
    try {
      measureSize(std::atoi(argv[2]), argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--seed") {
    try {
      makeSeed(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--projects") {
    try {
      measureProjects(std::atoi(argv[2]), argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  // "images" or "projects" measures one kind alone.
  const std::string only = argc > 2 ? argv[2] : "";
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string folder = (fs::temp_directory_path() / "orx-project-scaling-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    if (only != "projects") measure(folder, runs);
    else makeFrame(folder);
    if (only != "images") measureProjectsFiles(folder, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  fs::remove_all(folder);
  return status;
}
