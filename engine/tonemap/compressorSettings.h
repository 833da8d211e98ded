// What the gradient-domain Compressor reads besides its pyramids: the per-band tables of its
// panel and the pole values that 360-degree panoramas share between tiles. Filled by the panel
// (or a test), copied into the render snapshot, never read from a widget.
#pragma once
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace orx {

// Bands are pyramid levels, coarsest (index 0) first. Pole values are log2 luminance.

// The pole values of every band, per relaxation sweep: the common value of the top (zenith)
// and bottom (nadir) row of a 360-degree panorama. 0 marks a value not yet measured. The
// first tile that measures a (band, sweep) entry fixes it for the whole render; any thread
// may read and store, each kind of entry under its own lock.
class PoleTable {
 public:
  static constexpr int sweepsPerBand = 20;
  enum Pole { zenith, nadir };

  PoleTable() = default;
  // A copy of the entries as they are now (a save takes one as it starts).
  PoleTable(const PoleTable& other);
  PoleTable& operator=(const PoleTable& other) = delete;

  // `bands` records of unmeasured entries.
  void reset(int bands);
  int bands() const;
  // The entry of (band, sweep), 0 when unmeasured or outside the table.
  double value(Pole pole, unsigned band, unsigned sweep) const;
  // Stores `mean` unless the entry already holds a value or lies outside the table; returns
  // the entry as it then stands.
  double storeFirst(Pole pole, unsigned band, unsigned sweep, double mean);

 private:
  struct Band {
    std::array<double, sweepsPerBand> zenith{};
    std::array<double, sweepsPerBand> nadir{};
  };
  std::mutex& lockOf(Pole pole) const { return pole == zenith ? zenithLock : nadirLock; }
  double* entry(Pole pole, unsigned band, unsigned sweep);

  std::vector<Band> table;
  mutable std::mutex zenithLock, nadirLock;  // the table's size changes under both
};

// The panel's tables, one entry per band. A band without an entry takes gain 1, factor 0
// and 20 sweeps; a gain that is not finite is 1; sweep counts are clamped to 0 .. 20.
struct CompressorSettings {
  std::vector<double> gains;    // "global Contrast": every gradient of band k times gains[k]
  std::vector<double> factors;  // "local Contrast": a_k, how strongly large gradients shrink
  std::vector<int> sweeps;      // "Smoothing": relaxation sweeps of band k
  // Zenith and nadir values of the luminance pyramid (its top and bottom row means, per
  // level, coarsest first); a missing entry makes a level use its own row mean.
  std::vector<double> topRowMeans, bottomRowMeans;
  // Shared with the panel; null: every pole value is the solution's own row mean.
  std::shared_ptr<PoleTable> poles;
  // Whether sweeps measure missing pole values. Only the Navigator's tone-mapping render of a
  // panorama measures; saves and previews read what it stored.
  bool measurePoles = false;

  double gain(std::size_t band) const;
  double factor(std::size_t band) const;
  unsigned sweepCount(std::size_t band) const;
};

}  // namespace orx
