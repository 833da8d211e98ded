/*
 * Keeps a histogram as a flat cell vector laid out by its axis, with bounds-checked readers and
 * writers and whole-array arithmetic.
 */
#include "plot/TH1D.h"

#include <algorithm>

// Sized from the axis's bin count, not from nbins, so the axis's adjustment of nbins decides the
// cell count.
TH1D::TH1D(const std::string& name, const std::string& title, int nbins, double xlow, double xup)
    : TNamed(name, title), axis(nbins, xlow, xup), cells(axis.GetNbins() + 2, 0.0) {}

double TH1D::GetBinContent(int bin) const {
  return cells[std::clamp(bin, 0, GetNcells() - 1)];
}

void TH1D::SetBinContent(int bin, double content) {
  if (bin >= 0 && bin < GetNcells()) cells[bin] = content;
}

void TH1D::AddBinContent(int bin) {
  if (bin >= 0 && bin < GetNcells()) cells[bin] += 1.0;
}

int TH1D::Fill(double x, double w) {
  const int bin = FindBin(x);
  // Writes without a range check; the cell comes straight from FindBin.
  cells[bin] += w;
  return bin;
}

double TH1D::Integral(int first, int last) const {
  // Integral(1, GetNbinsX()) sums only the bins; Integral(-5, 1000) sums every cell, under- and
  // overflow included.
  first = std::max(first, 0);
  last = std::min(last, GetNcells() - 1);
  double sum = 0.0;
  for (int i = first; i <= last; ++i) sum += cells[i];
  return sum;
}

double TH1D::GetMaximum() const {
  // Skips the first and last cell, so under- and overflow never count as the maximum.
  return *std::max_element(cells.begin() + 1, cells.end() - 1);
}

double TH1D::GetMean() const {
  double sum = 0.0, weighted = 0.0;
  for (int i = 1; i <= GetNbinsX(); ++i) {
    sum += cells[i];
    weighted += cells[i] * GetBinCenter(i);
  }
  return sum == 0.0 ? 0.0 : weighted / sum;
}

orx::CellTable TH1D::cellTable() const {
  orx::CellTable table;
  table.lower = axis.GetXmin();
  table.upper = axis.GetXmax();
  table.cells = cells;
  return table;
}

void TH1D::Reset() { std::fill(cells.begin(), cells.end(), 0.0); }

void TH1D::Scale(double factor) {
  for (double& c : cells) c *= factor;
}

bool TH1D::Add(const TH1D& other, double factor) {
  // Only the cell counts are compared; the two axes' ranges are not.
  if (other.GetNcells() != GetNcells()) return false;
  for (int i = 0; i < GetNcells(); ++i) cells[i] += factor * other.cells[i];
  return true;
}
