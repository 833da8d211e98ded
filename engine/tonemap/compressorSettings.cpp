/*
 * Implements the locking of the shared pole table and the fallbacks by which CompressorSettings
 * answers for bands its tables lack. Whole-table operations take both mutexes together, while
 * single-entry reads and stores take only their pole's mutex, so zenith and nadir accesses do not
 * wait on each other.
 */
#include "engine/tonemap/compressorSettings.h"

#include <algorithm>
#include <cmath>

namespace orx {

PoleTable::PoleTable(const PoleTable& other) {
  // std::scoped_lock acquires both mutexes with deadlock avoidance, so a copy racing a reset
  // cannot deadlock on the pair.
  std::scoped_lock hold(other.zenithLock, other.nadirLock);
  table = other.table;
}

void PoleTable::reset(int bands) {
  std::scoped_lock hold(zenithLock, nadirLock);
  table.assign(std::size_t(std::max(bands, 0)), Band{});
}

int PoleTable::bands() const {
  std::scoped_lock hold(zenithLock, nadirLock);
  return int(table.size());
}

double* PoleTable::entry(Pole pole, unsigned band, unsigned sweep) {
  // Callers hold their pole's lock; the size check stays valid because the table is resized only
  // under both locks.
  if (band >= table.size() || sweep >= unsigned(sweepsPerBand)) return nullptr;
  return &(pole == zenith ? table[band].zenith : table[band].nadir)[sweep];
}

double PoleTable::value(Pole pole, unsigned band, unsigned sweep) const {
  std::lock_guard<std::mutex> hold(lockOf(pole));
  // entry is non-const for storeFirst's sake; this read path writes nothing through the pointer.
  const double* e = const_cast<PoleTable*>(this)->entry(pole, band, sweep);
  return e ? *e : 0.0;
}

double PoleTable::storeFirst(Pole pole, unsigned band, unsigned sweep, double mean) {
  std::lock_guard<std::mutex> hold(lockOf(pole));
  double* e = entry(pole, band, sweep);
  if (!e) return 0.0;
  // Only an entry still at 0 takes the mean, so every later tile gets back the value the first one
  // stored.
  if (*e == 0.0) *e = mean;
  return *e;
}

double CompressorSettings::gain(std::size_t band) const {
  if (band >= gains.size() || !std::isfinite(gains[band])) return 1.0;
  return gains[band];
}

double CompressorSettings::factor(std::size_t band) const {
  if (band >= factors.size() || !std::isfinite(factors[band])) return 0.0;
  return factors[band];
}

unsigned CompressorSettings::sweepCount(std::size_t band) const {
  // A band past the table runs the full 20 sweeps.
  if (band >= sweeps.size()) return unsigned(PoleTable::sweepsPerBand);
  return unsigned(std::clamp(sweeps[band], 0, PoleTable::sweepsPerBand));
}

}  // namespace orx
