// How the project manager's Edit and store grow with a project's images, in the real
// application: a project of 10, 100 and 1,000 images (hard links of one small JPEG file, so
// that every image is its own path), stored once with the editor's settings, then opened
// with Edit, stored and closed again. Printed per image; a cost that grows in proportion to
// the images keeps the time per image within 2x from the smallest project to the largest.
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
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "base/parallel.h"
#include "bench/benchApplication.h"
#include "bench/benchMachine.h"
#include "plot/plotting.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "toolkit/Dialogs.h"
#include "tests/childOutput.h"
#include "toolkit/backgroundTask.h"

// Last: it brings the X headers, whose macros clash with the names above.
#include <FL/x.H>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const int sizes[] = {10, 100, 1000};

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

void measure(const std::string& folder, int runs) {
  const std::string source = std::string(ORX_TESTDATA_DIR) + "/bracketed-fairy-phone/fairy_ev0.jpg";
  if (orxtest::runChild({"convert", source, "-resize", "160x120!", "-quality", "90",
                         folder + "/frame.jpg"}).status != 0)
    throw std::runtime_error("cannot scale the frame (ImageMagick's convert)");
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
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string folder = (fs::temp_directory_path() / "orx-project-scaling-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    measure(folder, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  fs::remove_all(folder);
  return status;
}
