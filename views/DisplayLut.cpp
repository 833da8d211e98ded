#include "views/DisplayLut.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "base/displayLevels.h"
#include "base/parallel.h"

namespace {

// Centre of cell i, the underflow and overflow cells included: -16 EV for cell 0.
double cellExposure(int i) { return Orx_Histogram::evLower + (i - 0.5) / 128.0; }

std::shared_ptr<const Orx_Histogram> makeTable(double blackLevel, double whiteLevel) {
  auto table = std::make_shared<Orx_Histogram>(Orx_Histogram::evHistogram());
  double* cells = table->GetArray();
  const int count = table->GetNcells();
  const orx::DisplayLevels levels{blackLevel, whiteLevel};
  for (int i = 0; i < count; ++i) cells[i] = orx::displayLevel(std::exp2(cellExposure(i)), levels);
  return table;
}

// The tables in use by their levels; a table goes with its last lookup, and the names of
// tables gone are dropped whenever the map has doubled.
std::shared_ptr<const Orx_Histogram> sharedTable(double blackLevel, double whiteLevel) {
  if (std::isnan(blackLevel) || std::isnan(whiteLevel)) return makeTable(blackLevel, whiteLevel);
  static std::mutex lock;
  static std::map<std::pair<double, double>, std::weak_ptr<const Orx_Histogram>> tables;
  static std::size_t pruneAt = 64;
  const std::lock_guard<std::mutex> guard(lock);
  const std::pair<double, double> key{blackLevel, whiteLevel};
  if (std::shared_ptr<const Orx_Histogram> held = tables[key].lock()) return held;
  std::shared_ptr<const Orx_Histogram> made = makeTable(blackLevel, whiteLevel);
  tables[key] = made;
  if (tables.size() >= pruneAt) {
    for (auto t = tables.begin(); t != tables.end();)
      t = t->second.expired() ? tables.erase(t) : std::next(t);
    pruneAt = 2 * std::max<std::size_t>(tables.size(), 32);
  }
  return made;
}

}  // namespace

DisplayLut::DisplayLut() {
  // Every lookup starts at these levels, and most leave them at once: their table stays.
  static const std::shared_ptr<const Orx_Histogram> initial = sharedTable(blackLevel, whiteLevel);
  table.cells_ = initial;
}

void DisplayLut::rebuild() { table.cells_ = sharedTable(blackLevel, whiteLevel); }

void DisplayLut::toRgb8(const float rgb[3], unsigned char out[3]) const {
  const double* cells = table.GetArray();
  cmsUInt16Number levels[3];
  for (int c = 0; c < 3; ++c) levels[c] = cmsUInt16Number(cells[table.FindBin(rgb[c])]);
  if (transform) {
    cmsUInt16Number shown[3];
    cmsDoTransform(transform, levels, shown, 1);
    for (int c = 0; c < 3; ++c) out[c] = (unsigned char)(shown[c] >> 8);
  } else {
    for (int c = 0; c < 3; ++c) out[c] = (unsigned char)(levels[c] >> 8);
  }
}

void DisplayLut::setTransform(cmsHTRANSFORM t, bool monotone) {
  transform = t;
  monotoneTransform_ = monotone ? t : nullptr;
  settledTable_.reset();
  settledTransform_ = nullptr;
}

std::size_t DisplayLut::settledCount() const {
  if (settledTransform_ != transform || settledTable_ != table.cells_) return 0;
  return std::size_t(std::count_if(settled_.begin(), settled_.end(),
                                    [](std::uint16_t s) { return s != 0; }));
}

void DisplayLut::prepareRows(long pixels) {
  if (!transform || transform != monotoneTransform_) return;
  if (settledTransform_ == transform && settledTable_ == table.cells_) return;
  settledTable_.reset();
  settledTransform_ = nullptr;
  const double* cells = table.GetArray();
  const int count = table.GetNcells();
  std::vector<cmsUInt16Number> levels(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) levels[std::size_t(i)] = cmsUInt16Number(cells[i]);
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  const std::size_t distinct = levels.size();
  // Four transforms per level and channel: fewer pixels than that are cheaper as they are.
  if (pixels < long(2 * 12 * distinct)) return;
  const cmsUInt16Number low = levels.front(), high = levels.back();
  // Corner k of channel c: the other two channels at the lowest or highest level. The
  // level of channel c meets the corners of the other two, and those channels' outputs
  // of these pixels are not needed.
  std::vector<cmsUInt16Number> in(12 * 3 * distinct), shown(in.size());
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k)
      for (std::size_t i = 0; i < distinct; ++i) {
        cmsUInt16Number* p = &in[3 * ((std::size_t(c) * 4 + std::size_t(k)) * distinct + i)];
        p[c] = levels[i];
        p[(c + 1) % 3] = (k & 1) ? high : low;
        p[(c + 2) % 3] = (k & 2) ? high : low;
      }
  // Each run of the transform is a pixel on its own (no cache), so the corners share out.
  orx::forEachRow(12, [&](int run) {
    const std::size_t first = 3 * std::size_t(run) * distinct;
    cmsDoTransform(transform, &in[first], &shown[first], cmsUInt32Number(distinct));
  });
  std::vector<std::uint16_t> byLevel(3 * distinct);  // byte + 1, or 0 when not settled
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < distinct; ++i) {
      const auto byteAt = [&](int k) {
        return shown[3 * ((std::size_t(c) * 4 + std::size_t(k)) * distinct + i) +
                     std::size_t(c)] >> 8;
      };
      const int b = byteAt(0);
      byLevel[3 * i + std::size_t(c)] =
          byteAt(1) == b && byteAt(2) == b && byteAt(3) == b ? std::uint16_t(b + 1) : 0;
    }
  settled_.resize(3 * std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const std::size_t at = std::size_t(
        std::lower_bound(levels.begin(), levels.end(), cmsUInt16Number(cells[i])) -
        levels.begin());
    for (int c = 0; c < 3; ++c)
      settled_[3 * std::size_t(i) + std::size_t(c)] = byLevel[3 * at + std::size_t(c)];
  }
  settledTable_ = table.cells_;
  settledTransform_ = transform;
}

namespace {

// The distinct level triples of one row, direct-mapped by a hash of the triple, so that a
// colour met again in the row takes the transform's result for its first place in the
// row's batch. Entries carry the row's number, so the next row starts empty without
// clearing them; nothing outlives the row.
class RowTriples {
 public:
  struct Entry {
    std::uint64_t key = 0;    // the triple, with the row's number above it
    std::uint32_t index = 0;  // the triple's place in the row's batch
  };
  void nextRow() {
    if (++row == 0) {  // the row number wrapped: old keys could match again
      std::fill(entries.begin(), entries.end(), Entry());
      row = 1;
    }
  }
  std::uint64_t key(const cmsUInt16Number* levels) const {
    return std::uint64_t(row) << 48 | std::uint64_t(levels[0]) |
           std::uint64_t(levels[1]) << 16 | std::uint64_t(levels[2]) << 32;
  }
  Entry& entry(std::uint64_t key) {
    return entries[std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits))];
  }

 private:
  static constexpr int bits = 12;
  std::vector<Entry> entries = std::vector<Entry>(std::size_t(1) << bits);
  std::uint16_t row = 0;
};

}  // namespace

void DisplayLut::rowToRgb8(const float* rgb, int count, unsigned char* out) const {
  if (count <= 0) return;
  const double* cells = table.GetArray();
  const std::size_t n = std::size_t(count);
  if (!transform) {
    for (std::size_t k = 0; k < 3 * n; ++k)
      out[k] = (unsigned char)(cmsUInt16Number(cells[table.FindBin(rgb[k])]) >> 8);
    return;
  }
  const std::uint16_t* settled =
      settledTransform_ == transform && settledTable_ == table.cells_ ? settled_.data() : nullptr;
  thread_local RowTriples seen;
  thread_local std::vector<cmsUInt16Number> in, shown;
  thread_local std::vector<std::uint32_t> batchOf;  // place in the batch, or none
  constexpr std::uint32_t none = ~std::uint32_t(0);
  if (batchOf.size() < n) {
    in.resize(3 * n);
    shown.resize(3 * n);
    batchOf.resize(n);
  }
  seen.nextRow();
  std::uint32_t batch = 0;
  for (std::size_t x = 0; x < n; ++x) {
    int bins[3];
    for (int c = 0; c < 3; ++c) bins[c] = table.FindBin(rgb[3 * x + std::size_t(c)]);
    if (settled) {
      const std::uint16_t r = settled[3 * std::size_t(bins[0])];
      const std::uint16_t g = settled[3 * std::size_t(bins[1]) + 1];
      const std::uint16_t b = settled[3 * std::size_t(bins[2]) + 2];
      if (r && g && b) {
        out[3 * x] = (unsigned char)(r - 1);
        out[3 * x + 1] = (unsigned char)(g - 1);
        out[3 * x + 2] = (unsigned char)(b - 1);
        batchOf[x] = none;
        continue;
      }
    }
    cmsUInt16Number* levels = &in[3 * std::size_t(batch)];
    for (int c = 0; c < 3; ++c) levels[c] = cmsUInt16Number(cells[bins[c]]);
    const std::uint64_t key = seen.key(levels);
    RowTriples::Entry& e = seen.entry(key);
    if (e.key != key) {  // first met in this row, or its slot taken by another triple
      e.key = key;
      e.index = batch++;
    }
    batchOf[x] = e.index;
  }
  if (batch == 0) return;
  cmsDoTransform(transform, in.data(), shown.data(), batch);
  for (std::size_t x = 0; x < n; ++x) {
    if (batchOf[x] == none) continue;
    const cmsUInt16Number* s = &shown[3 * std::size_t(batchOf[x])];
    for (int c = 0; c < 3; ++c) out[3 * x + std::size_t(c)] = (unsigned char)(s[c] >> 8);
  }
}
