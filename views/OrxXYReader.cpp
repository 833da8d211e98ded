#include "views/OrxXYReader.h"

#include "views/OrxCanvas.h"

OrxXYReader::OrxXYReader(int X, int Y, int W, int H, const char* L) : Orx_Box(X, Y, W, H, L) {
  modal_root = true;
}

void OrxXYReader::resize(int X, int Y, int W, int H) {
  if (!canvas) return Orx_Box::resize(X, Y, W, H);
  Orx_Box::resize(canvas->drawX, canvas->drawY, canvas->drawWidth, canvas->drawHeight);
}
