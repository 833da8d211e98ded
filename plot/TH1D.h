// One-dimensional histogram of doubles: the tables, weight curves and pixel histograms of
// the system are all of this kind, so that one axis rule and one cell layout hold everywhere.
#pragma once
#include <string>
#include <vector>

#include "plot/TAxis.h"
#include "plot/TNamed.h"

// Cells: 0 is the underflow, 1..n the bins of the axis, n + 1 the overflow; a histogram of
// n bins has n + 2 cells. Cell numbers out of range are clamped by GetBinContent and
// ignored by the writers. The histogram keeps no statistics apart from its cells: GetMean
// is always computed from the cells, so writing cells directly never leaves it stale.
// Not synchronised: parallel fillers keep one histogram each and add them afterwards.
class TH1D : public TNamed {
public:
  // `nbins` below 1 is taken as 1 (see TAxis).
  TH1D(const std::string& name, const std::string& title, int nbins, double xlow, double xup);
  virtual ~TH1D() = default;
  TH1D(const TH1D&) = default;
  TH1D(TH1D&&) = default;
  TH1D& operator=(const TH1D&) = default;
  TH1D& operator=(TH1D&&) = default;

  TAxis* GetXaxis() { return &axis; }
  const TAxis* GetXaxis() const { return &axis; }
  int GetNbinsX() const { return axis.GetNbins(); }
  int GetNcells() const { return int(cells.size()); }

  // The cell of x by the axis rule (TAxis::FindFixBin).
  virtual int FindBin(double x) const { return axis.FindFixBin(x); }
  double GetBinCenter(int bin) const { return axis.GetBinCenter(bin); }

  double GetBinContent(int bin) const;
  void SetBinContent(int bin, double content);
  void AddBinContent(int bin);  // adds 1
  // Adds w to the cell of x and returns that cell.
  int Fill(double x, double w);
  // The cell array itself, GetNcells() long, for loops that write many cells.
  double* GetArray() { return cells.data(); }
  const double* GetArray() const { return cells.data(); }

  // Sum of the cells first..last, both included, after clamping them to the cells.
  double Integral(int first, int last) const;
  // Largest content of the bins 1..n (the outer cells do not count).
  double GetMaximum() const;
  // Count-weighted mean of the bin centres over the bins 1..n; 0 when they are all empty.
  double GetMean() const;

  // The axis and cells as the engine's plain table.
  orx::CellTable cellTable() const;

  void Reset();  // all cells 0
  void Scale(double factor);
  // Adds factor x other cell by cell; false (nothing changed) when the cell counts differ.
  bool Add(const TH1D& other, double factor = 1.0);

private:
  TAxis axis;
  std::vector<double> cells;
};
