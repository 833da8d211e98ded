// Stand-in for the tone-mapping panel until the tone-mapping subsystem is built.
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Group.h"
#include "views/navigatorPanels.h"

class ORXCompressorUI : public Orx_Group, public NavigatorCompressor {
 public:
  ORXCompressorUI(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_operator_selected;
  sigc::signal<void> signal_operator_changed;
  sigc::signal<void> signal_post_processing_changed;

  void connectSignals();
  sigc::signal<void>& operatorSelectedSignal() override { return signal_operator_selected; }
  sigc::signal<void>& operatorChangedSignal() override { return signal_operator_changed; }
  sigc::signal<void>& postProcessingChangedSignal() override {
    return signal_post_processing_changed;
  }
  void reset();
  void setDynamicRange(double range);  // EV
  void recordHistoryOnIdle();

  double dynamicRange() const { return dynamicRange_; }

 private:
  double dynamicRange_ = 0;
};
