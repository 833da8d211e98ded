// Stand-in for the tone-mapping panel until the tone-mapping subsystem is built.
#pragma once
#include "toolkit/Orx_Group.h"

class ORXCompressorUI : public Orx_Group {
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
