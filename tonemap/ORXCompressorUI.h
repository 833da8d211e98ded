// Stand-in for the tone-mapping panel until the tone-mapping subsystem is built.
#pragma once
#include <FL/Fl_Group.H>

class ORXCompressorUI : public Fl_Group {
 public:
  ORXCompressorUI(int X, int Y, int W, int H, const char* L = nullptr);

  void connectSignals();
  void reset();
  void setDynamicRange(double range);  // EV
  void recordHistoryOnIdle();

  double dynamicRange() const { return dynamicRange_; }

 private:
  double dynamicRange_ = 0;
};
