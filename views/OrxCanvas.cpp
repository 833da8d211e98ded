/*
 * Sizes the drawn image to the largest box of its proportions and centres it; centreIn only moves
 * the rectangle.
 */
#include "views/OrxCanvas.h"

void OrxCanvas::fitInto(int ix, int iy, int iw, int ih) {
  drawWidth = iw;
  // Image 400x300 in a 200x200 box: 300 * 200 / 400 = 150 fits, so the result is 200x150.
  drawHeight = imageHeight * drawWidth / imageWidth;
  if (drawHeight > ih) {
    drawHeight = ih;
    drawWidth = imageWidth * ih / imageHeight;
  }
  centreIn(ix, iy, iw, ih);
}

void OrxCanvas::centreIn(int ix, int iy, int iw, int ih) {
  drawX = ix + (iw - drawWidth) / 2;
  drawY = iy + (ih - drawHeight) / 2;
}
