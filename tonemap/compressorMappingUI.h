// Stand-in for the gradient-domain Compressor panel until it is built: the post-processing
// of every operator panel and the undo bar, with the operations the module panel calls.
#pragma once
#include "tonemap/OrxMappingBase.h"

class OrxHistory;

class compressorMappingUI : public OrxMappingBase {
public:
  compressorMappingUI(int X, int Y, int W, int H, const char* L = nullptr);

  void connectSignals();
  void onDefaults();
  // Takes an undo snapshot when a control changed since the last one; the stand-in has no
  // parameters of its own to store yet.
  void recordHistory();

  OrxHistory* history;
};
