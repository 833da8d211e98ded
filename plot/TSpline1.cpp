/*
 * Straight-segment curve kind, constructed by passing the points unchanged to TSpline.
 */
#include "plot/TSpline1.h"

TSpline1::TSpline1(const std::string& title, const double* x, const double* y, int n)
    : TSpline(title, x, y, n) {}
