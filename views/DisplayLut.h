// The display lookup of every image canvas: log2 pixel values to 8-bit screen RGB through a
// table of linear 16-bit levels between a black and a white level, and optionally the
// display colour transform. Rebuilding once per level change keeps drawing free of powers.
#pragma once
#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "plot/Orx_Histogram.h"

// The cells of a lookup, read-only and shared by every lookup of the same levels: a project
// list shows thousands of thumbnails at a handful of levels, each table 32 KiB.
class DisplayTable {
 public:
  int FindBin(double x) const { return cells_->FindBin(x); }
  const double* GetArray() const { return cells_->GetArray(); }
  int GetNcells() const { return cells_->GetNcells(); }

 private:
  friend struct DisplayLut;
  std::shared_ptr<const Orx_Histogram> cells_;
};

// Cell i (0 .. 4096) of the table stands for the exposure (i - 2048) / 128 EV and holds its
// output level, 0 .. 65535. The owner sets the levels and calls rebuild() before the next
// draw; the transform may change at any time. Levels and transform change on the GUI thread
// between draws; toRgb8 runs on many draw threads at once.
struct DisplayLut {
  DisplayLut();

  // Refills every cell: 0 below blackLevel, 65535 above whiteLevel, linear in between; a
  // table made for these levels already is shared.
  void rebuild();
  // Three log2 values (red, green, blue) to three bytes. A value below the table (NaN too)
  // reads cell 0, one above it the last cell. Thread-safe while the lookup is not changed.
  void toRgb8(const float rgb[3], unsigned char out[3]) const;

  // Sets the transform; `monotone` says that each of its output channels is a monotone
  // function of each input channel (orx::displayChannelsMonotone of its profiles), which
  // lets prepareRows find the levels whose byte the other channels cannot change. A
  // transform replaced (even at the same address) is set through here, so that no bytes of
  // the one before are kept.
  void setTransform(cmsHTRANSFORM t, bool monotone);
  // Before drawing `pixels` pixels through rowToRgb8, on the thread that changes the lookup:
  // with a monotone transform, finds for each channel the cells whose byte is the same
  // whatever the other channels' levels are (it is at the four corners of their range) and
  // keeps those bytes, which rowToRgb8 then reads instead of running the transform. Kept
  // while the levels and the transform stay; too few pixels to pay for finding them keep
  // the transform for all.
  void prepareRows(long pixels);
  // toRgb8 on `count` pixels (3 values each) into 3 * count bytes, with the same bytes: a
  // pixel whose three cells prepareRows found settled reads their bytes, the others pass
  // the transform in one call for the row's distinct levels. Any thread; the scratch
  // memory is the thread's own.
  void rowToRgb8(const float* rgb, int count, unsigned char* out) const;
  // How many cell bytes of the current levels and transform prepareRows settled, the three
  // channels counted apart.
  std::size_t settledCount() const;

  DisplayTable table;
  double blackLevel = 1.0;      // linear value shown as level 0; below whiteLevel
  double whiteLevel = 65535.0;  // linear value shown as level 65535
  // Display transform, 16-bit RGB to 16-bit RGB, made for concurrent one-pixel calls (no
  // cache); not owned. Null: the levels are shown as they are.
  cmsHTRANSFORM transform = nullptr;

 private:
  cmsHTRANSFORM monotoneTransform_ = nullptr;  // the transform setTransform called monotone
  // Per cell and channel (3 * cell + channel) the byte plus 1, or 0 where the other
  // channels can change it; made by prepareRows for these cells and this transform.
  std::vector<std::uint16_t> settled_;
  std::shared_ptr<const Orx_Histogram> settledTable_;  // held, so its address stays its own
  cmsHTRANSFORM settledTransform_ = nullptr;
};
