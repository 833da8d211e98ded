#include "profiler/responseEstimation.h"

#include <algorithm>
#include <cmath>

namespace orx {

namespace {

// Solves the symmetric positive definite system a x = b in place (a is n x n, row-major,
// its lower triangle overwritten by the Cholesky factor). False when a is not positive
// definite.
// The penalty follows the data weights, as the curve bends most near the dark end where the
// data weigh little; this floor keeps levels without data joined to their neighbours.
constexpr double penaltyFloor = 0.02;

bool solveCholesky(std::vector<double>& a, std::vector<double>& b, int n) {
  for (int j = 0; j < n; ++j) {
    double* rowJ = &a[std::size_t(j) * n];
    double d = rowJ[j];
    for (int k = 0; k < j; ++k) d -= rowJ[k] * rowJ[k];
    if (!(d > 0)) return false;
    d = std::sqrt(d);
    rowJ[j] = d;
    for (int i = j + 1; i < n; ++i) {
      double* rowI = &a[std::size_t(i) * n];
      double s = rowI[j];
      for (int k = 0; k < j; ++k) s -= rowI[k] * rowJ[k];
      rowI[j] = s / d;
    }
  }
  for (int i = 0; i < n; ++i) {
    const double* rowI = &a[std::size_t(i) * n];
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= rowI[k] * b[k];
    b[i] = s / rowI[i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int k = i + 1; k < n; ++k) s -= a[std::size_t(k) * n + i] * b[k];
    b[i] = s / a[std::size_t(i) * n + i];
  }
  return true;
}

}  // namespace

double responseWeight(int level, int levels) {
  const double half = 0.5 * (levels - 1);
  return std::max(0.0, std::min(double(level), double(levels - 1 - level)) / half);
}

double levelPosition(int level, int levels) {
  if (levels == 256) return 256.0 * level;
  const double bin = 65536.0 / levels;
  return bin * level + 0.5 * (bin - 1);
}

bool estimateResponse(const ResponseSamples& samples, const ResponseFitParams& params,
                      ResponseFit& fit, std::string& message) {
  const int n = samples.levels;
  const int frames = samples.frames;
  if (n < 3 || n > 4096 || frames < 2 || int(samples.logExposure.size()) != frames ||
      samples.values.size() % std::size_t(frames) != 0) {
    message = "estimateResponse(): the samples need 3 to 4096 levels, at least 2 frames, one "
              "exposure per frame and a value for every frame of every pixel";
    return false;
  }
  const std::size_t pixels = samples.values.size() / std::size_t(frames);
  std::vector<double> weight(n);
  for (int z = 0; z < n; ++z) weight[z] = responseWeight(z, n);

  // Normal equations of the data term with every pixel's log exposure e eliminated:
  // minimising sum_j w_j (g(z_j) - e - t_j)^2 over e gives e = sum_j w_j (g(z_j) - t_j) / W,
  // which leaves on the curve the rows w_j (g(z_j) - t_j) - w_j sum_k w_k (g(z_k) - t_k) / W.
  std::vector<double> a(std::size_t(n) * n, 0.0);
  std::vector<double> b(n, 0.0);
  fit.support.assign(n, 0.0);
  fit.pixelsUsed = 0;
  double totalWeight = 0;
  std::vector<double> w(frames);
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint16_t* z = &samples.values[p * frames];
    double sumW = 0, sumWT = 0;
    int weighted = 0;
    for (int j = 0; j < frames; ++j) {
      if (z[j] >= n) {
        message = "estimateResponse(): a sample lies outside the levels";
        return false;
      }
      w[j] = weight[z[j]];
      sumW += w[j];
      sumWT += w[j] * samples.logExposure[j];
      weighted += w[j] > 0;
    }
    // One weighted value fixes only the pixel's own exposure.
    if (weighted < 2) continue;
    ++fit.pixelsUsed;
    totalWeight += sumW;
    const double meanT = sumWT / sumW;
    for (int j = 0; j < frames; ++j) {
      if (w[j] == 0) continue;
      fit.support[z[j]] += w[j];
      a[std::size_t(z[j]) * n + z[j]] += w[j];
      b[z[j]] += w[j] * (samples.logExposure[j] - meanT);
      for (int k = 0; k < frames; ++k)
        if (w[k] > 0) a[std::size_t(z[j]) * n + z[k]] -= w[j] * w[k] / sumW;
    }
  }
  if (fit.pixelsUsed == 0) {
    message = "estimateResponse(): no pixel has a usable value in two frames";
    return false;
  }

  // The penalty per level, scaled by the data weight per level and by (levels/256)^4: with
  // second differences in level steps this keeps the penalty on the curve over 0..1 the same
  // for every level count.
  const double scale = double(n) / 256.0;
  const double penalty =
      params.smoothness * (totalWeight / n) * scale * scale * scale * scale;
  for (int z = 1; z + 1 < n; ++z) {
    const int at[3] = {z - 1, z, z + 1};
    const double v[3] = {1, -2, 1};
    const double p = penalty * std::max(weight[z], penaltyFloor);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[std::size_t(at[r]) * n + at[c]] += p * v[r] * v[c];
  }
  // The data and the penalty leave the curve's origin free: pin the middle level to 0.
  const int middle = n / 2;
  a[std::size_t(middle) * n + middle] += totalWeight / n;

  if (!solveCholesky(a, b, n)) {
    message = "estimateResponse(): the least-squares system is singular";
    return false;
  }
  const double origin = b[middle];
  fit.logInverse.resize(n);
  for (int z = 0; z < n; ++z) fit.logInverse[z] = b[z] - origin;
  return true;
}

std::vector<double> responseTable(const std::vector<double>& logInverse) {
  const int n = int(logInverse.size());
  std::vector<double> table(65536, 0.0);
  if (n < 2) return table;
  // The top level stands for full scale.
  const double lift = std::log2(65535.0) - logInverse[n - 1];
  const double top = levelPosition(n - 1, n);
  int k = 0;
  double previous = 0;
  for (int i = 1; i < 65536; ++i) {
    double value = 65535.0;
    if (i < top) {
      while (k + 2 < n && levelPosition(k + 1, n) <= i) ++k;
      const double x0 = levelPosition(k, n), x1 = levelPosition(k + 1, n);
      const double t = (i - x0) / (x1 - x0);
      const double g = logInverse[k] + t * (logInverse[k + 1] - logInverse[k]) + lift;
      value = std::min(65535.0, std::exp2(g));
    }
    previous = std::max(previous, value);
    table[i] = previous;
  }
  return table;
}

}  // namespace orx
