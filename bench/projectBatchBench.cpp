// Render marked against what a user does by hand: four projects of 12-megapixel frames (the
// fairy and window brackets scaled up), each opened with Edit, saved with Save and closed with
// Close active, against one Render marked of the four, in the same run; then the first two,
// which share their images, alone. The hand road writes through the editor's Save job, Render
// marked from the stored projects without the editor's panels, and the written files must
// hold the same pixels. Printed as the ratio of Render marked to the hand road (target 1.0),
// at 1 thread and at all of them: the ratio of the best times, and the spread of the ratios
// run by run.
//
// The frames are made in a temporary folder at start-up, outside every timing. Each thread
// count runs in a child of its own, with a fresh HOME, pinned to as many processors. The
// machine may be shared: the roads are taken in turns, their order swapped every run, and the
// spread of the runs is printed with the load average.
#include <FL/Fl.H>
#include <stdlib.h>
#include <unistd.h>
#include <vigra/impex.hxx>
#include <vigra/stdimage.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ApplicationProjectEditor.h"
#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/savePanelUI.h"
#include "toolkit/Orx_Output.h"
#include "base/parallel.h"
#include "bench/benchApplication.h"
#include "bench/benchMachine.h"
#include "plot/plotting.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/projectNames.h"
#include "tests/childOutput.h"
#include "toolkit/backgroundTask.h"

// Last: it brings the X headers, whose macros clash with the names above.
#include <FL/x.H>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int frameWidth = 4000, frameHeight = 3000;  // 12 megapixels, both brackets are 4:3

// Four projects of three frames each; the first two share theirs.
const std::vector<std::vector<const char*>> projectFrames = {
    {"fairy_ev-1.jpg", "fairy_ev0.jpg", "fairy_ev+1.jpg"},
    {"fairy_ev-1.jpg", "fairy_ev0.jpg", "fairy_ev+1.jpg"},
    {"window_ev-4.jpg", "window_ev-2.jpg", "window_ev0.jpg"},
    {"window_ev0.jpg", "window_ev+2.jpg", "window_ev+4.jpg"}};

std::string sourceOf(const std::string& frame) {
  const std::string folder = frame.rfind("fairy", 0) == 0 ? "bracketed-fairy-phone"
                                                          : "bracketed-window-tripod";
  return std::string(ORX_TESTDATA_DIR) + "/" + folder + "/" + frame;
}

double seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Spread {
  double best = 1e30, worst = 0;
  void add(double t) {
    best = std::min(best, t);
    worst = std::max(worst, t);
  }
};

// The samples of a written picture, as floats; empty when it cannot be read.
std::vector<float> samples(const std::string& file) {
  try {
    vigra::ImageImportInfo info(file.c_str());
    vigra::FRGBImage image(info.width(), info.height());
    vigra::importImage(info, vigra::destImage(image));
    std::vector<float> values;
    values.reserve(std::size_t(info.width()) * info.height() * 3);
    for (auto p = image.begin(); p != image.end(); ++p)
      values.insert(values.end(), {(*p)[0], (*p)[1], (*p)[2]});
    return values;
  } catch (const std::exception&) {
    return {};
  }
}

class Bench {
 public:
  explicit Bench(const std::string& folder) : folder_(folder) {
    manager().loadImagesFiles();
    manager().validateImagePaths();
    manager().loadProjectsFiles();
    for (const auto& frames : projectFrames) {
      std::vector<std::string> paths;
      for (const char* frame : frames) paths.push_back(folder + "/" + frame);
      manager().projectsBrowser->tab().registerImages(paths);
      rows_.push_back(manager().createProjectFromImages(paths));
    }
    orxbench::waitForIdle();
  }
  OrxProjectManager& manager() { return *application->windows->projectManager; }

  // Edit, Save to `output(k)` and Close active of each row in `which`; the seconds of each.
  std::vector<double> byHand(const std::vector<int>& which) {
    std::vector<double> times;
    for (int k : which) {
      fs::remove(handOutput(k));
      times.push_back(seconds([&] {
        manager().editProject(rows_[std::size_t(k)]);
        orxbench::waitForIdle();
        application->windows->savePanel->saveImageAsOutput->value(handOutput(k).c_str());
        if (!application->saveRoad->startSaveImage())
          throw std::runtime_error("the save of " + handOutput(k) + " failed");
        orxbench::waitForIdle();
        manager().activeProject().setModified(false);
        application->closeActiveProject();
        orxbench::waitForIdle();
      }));
    }
    return times;
  }

  // Render marked with the rows in `which` marked; its seconds.
  double renderMarked(const std::vector<int>& which) {
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      const bool marked = std::find(which.begin(), which.end(), int(k)) != which.end();
      rows_[k]->setRenderInclude(marked);
      if (marked) fs::remove(renderOutput(int(k)));
    }
    const double took = seconds([&] {
      manager().renderMarked();
      orxbench::waitForIdle();
    });
    for (int k : which)
      if (rows_[std::size_t(k)]->renderInclude())
        throw std::runtime_error("Render marked left " + rows_[std::size_t(k)]->name() + " marked");
    return took;
  }

  // Whether each project's two files hold the same pixels.
  bool samePixels(int k) {
    const std::vector<float> a = samples(handOutput(k)), b = samples(renderOutput(k));
    return !a.empty() && a == b;
  }
  std::string describe(int k) {
    vigra::ImageImportInfo info(renderOutput(k).c_str());
    return rows_[std::size_t(k)]->name() + ": " + std::to_string(info.width()) + " x " +
           std::to_string(info.height()) + " " + info.getPixelType();
  }
  int projects() const { return int(rows_.size()); }

 private:
  std::string handOutput(int k) {
    return folder_ + "/hand-" + std::to_string(k) + application->projectEditor->outputExtension();
  }
  std::string renderOutput(int k) {
    return manager().currentBrowser().tab().directoryOrDefault() + "/" +
           orx::cleanProjectName(rows_[std::size_t(k)]->name()) +
           application->projectEditor->outputExtension();
  }

  std::string folder_;
  std::vector<OrxProject*> rows_;
};

double sum(const std::vector<double>& v, std::size_t from, std::size_t to) {
  double total = 0;
  for (std::size_t i = from; i < to && i < v.size(); ++i) total += v[i];
  return total;
}

// One thread count, in this process: the application under a fresh HOME, the roads in turns.
void measureConfiguration(int threads, int runs, const std::string& folder) {
  Fl::lock();
  orxbench::startApplication(folder + "/home-" + std::to_string(threads), threads);
  orxbench::waitForSpareExiftool();
  {
    Bench bench(folder);
    const std::vector<int> all = {0, 1, 2, 3}, pair = {0, 1};
    const std::string startLoad = orxbench::loadAverage();
    Spread handAll, renderAll, handPair, renderPair, ratioAll, ratioPair;
    for (int run = 0; run < runs; ++run) {
      std::vector<double> hand;
      double rendered = 0, renderedPair = 0;
      if (run % 2 == 0) {
        hand = bench.byHand(all);
        rendered = bench.renderMarked(all);
        renderedPair = bench.renderMarked(pair);
      } else {
        renderedPair = bench.renderMarked(pair);
        rendered = bench.renderMarked(all);
        hand = bench.byHand(all);
      }
      handAll.add(sum(hand, 0, 4));
      renderAll.add(rendered);
      handPair.add(sum(hand, 0, 2));
      renderPair.add(renderedPair);
      ratioAll.add(rendered / sum(hand, 0, 4));
      ratioPair.add(renderedPair / sum(hand, 0, 2));
      std::printf("  run %d: by hand %.2f s (", run + 1, sum(hand, 0, 4));
      for (std::size_t k = 0; k < hand.size(); ++k)
        std::printf("%s%.2f", k ? " + " : "", hand[k]);
      std::printf("), Render marked %.2f s, the pair %.2f s\n", rendered, renderedPair);
      std::fflush(stdout);
    }
    bool same = true;
    for (int k = 0; k < bench.projects(); ++k) same = bench.samePixels(k) && same;
    std::printf("%d thread%s (load average %s at the start, %s at the end):\n", threads,
                threads == 1 ? "" : "s", startLoad.c_str(), orxbench::loadAverage().c_str());
    std::printf("  four projects: by hand %.2f..%.2f s, Render marked %.2f..%.2f s; ratio of "
                "the best times %.3f (target 1.0), per run %.3f..%.3f\n",
                handAll.best, handAll.worst, renderAll.best, renderAll.worst,
                renderAll.best / handAll.best, ratioAll.best, ratioAll.worst);
    std::printf("  the sharing pair: by hand %.2f..%.2f s, Render marked %.2f..%.2f s; ratio of "
                "the best times %.3f (target 1.0), per run %.3f..%.3f\n",
                handPair.best, handPair.worst, renderPair.best, renderPair.worst,
                renderPair.best / handPair.best, ratioPair.best, ratioPair.worst);
    std::printf("  written: %s; same pixels on both roads: %s\n", bench.describe(0).c_str(),
                same ? "yes" : "NO");
    std::fflush(stdout);
    if (!same) throw std::runtime_error("the roads wrote different pixels");
  }
  application->hideAllWindows();
  delete application;
  orx::shutdownPlotting();
}

// The frames of every project, scaled to 12 megapixels with their Exif block kept.
void makeFrames(const std::string& folder) {
  std::vector<std::string> made;
  for (const auto& frames : projectFrames)
    for (const char* frame : frames) {
      if (std::find(made.begin(), made.end(), frame) != made.end()) continue;
      made.push_back(frame);
      const std::string size = std::to_string(frameWidth) + "x" + std::to_string(frameHeight) + "!";
      if (orxtest::runChild({"convert", sourceOf(frame), "-resize", size, "-quality", "92",
                             folder + "/" + frame}).status != 0)
        throw std::runtime_error(std::string("cannot scale ") + frame + " (ImageMagick's convert)");
    }
}

}  // namespace

int main(int argc, char** argv) {
  orx::startWithPassiveWait(argv);
  if (argc == 5 && std::string(argv[1]) == "--configuration") {
    try {
      measureConfiguration(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string folder = (fs::temp_directory_path() / "orx-project-batch-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    makeFrames(folder);
    std::printf("Render marked against Edit, Save, Close of each: 4 projects of 3 JPEG frames "
                "of %d x %d, the first two sharing theirs; %d runs, roads in turns; each "
                "thread count pinned to as many processors; OMP_WAIT_POLICY %s\n",
                frameWidth, frameHeight, runs,
                getenv("OMP_WAIT_POLICY") ? getenv("OMP_WAIT_POLICY") : "unset");
    const std::vector<int> cpus = orxbench::allowedProcessors();
    std::vector<int> counts = {1};
    if (cpus.size() > 1) counts.push_back(int(cpus.size()));
    for (int threads : counts) {
      std::fflush(stdout);
      orxbench::runPinned(cpus, threads, {"projectBatchBench", "--configuration",
                                          std::to_string(threads), std::to_string(runs), folder});
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  fs::remove_all(folder);
  return status;
}
