#include "profiler/responseEstimation.h"

#include <algorithm>
#include <cmath>

namespace orx {

namespace {

// The penalty follows the data weights, as the curve bends most near the dark end where the
// data weigh little; this floor keeps levels without data joined to their neighbours.
constexpr double penaltyFloor = 0.02;

// Solves the symmetric positive definite system a x = b in place (a is n x n, row-major,
// its lower triangle overwritten by the Cholesky factor). False when a is not positive
// definite.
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

// The quadratic 1/2 x'Ax - b'x of the fit, minimised subject to x[z] - x[z - 1] >= rise
// over a range of levels. A rise that the minimum keeps at its least value is held there:
// held[z] joins level z to level z - 1.
class RisingFit {
 public:
  // `tolerance`: how far below 0 a held rise's gradient may lie and still count as 0.
  RisingFit(const std::vector<double>& a, const std::vector<double>& b, int n, double rise,
            double tolerance)
      : a_(a), b_(b), n_(n), rise_(rise), tolerance_(tolerance) {}

  // `x` comes in as the unconstrained minimum and leaves as the minimum whose rises keep
  // the least value for first < z <= last. False when a system is singular.
  bool minimise(int first, int last, std::vector<double>& x) const {
    std::vector<bool> held(n_, false);
    bool settled = false;
    if (!switchHeldRises(first, last, held, x, settled)) return false;
    return settled || stepWithinRises(first, last, held, x);
  }

 private:
  // The minimum with the held rises.
  bool solve(const std::vector<bool>& held, std::vector<double>& x) const {
    // Levels joined by held rises form one unknown u: x[z] = u + offset[z].
    std::vector<int> group(n_);
    std::vector<double> offset(n_, 0.0);
    int m = 0;
    for (int z = 0; z < n_; ++z) {
      if (z > 0 && held[z]) {
        group[z] = group[z - 1];
        offset[z] = offset[z - 1] + rise_;
      } else {
        group[z] = m++;
      }
    }
    std::vector<double> reduced(std::size_t(m) * m, 0.0), rhs(m, 0.0);
    for (int z = 0; z < n_; ++z) {
      const double* row = &a_[std::size_t(z) * n_];
      double* out = &reduced[std::size_t(group[z]) * m];
      double pushed = 0;
      for (int w = 0; w < n_; ++w) {
        out[group[w]] += row[w];
        pushed += row[w] * offset[w];
      }
      rhs[group[z]] += b_[z] - pushed;
    }
    if (!solveCholesky(reduced, rhs, m)) return false;
    x.resize(n_);
    for (int z = 0; z < n_; ++z) x[z] = rhs[group[z]] + offset[z];
    return true;
  }

  // The derivatives of the quadratic by each rise x[z] - x[z - 1], all later levels moving
  // with it: the sums of the gradient A x - b from z up. A held rise's is its multiplier.
  std::vector<double> riseGradient(const std::vector<double>& x) const {
    std::vector<double> gradient(n_, 0.0);
    double tail = 0;
    for (int z = n_ - 1; z >= 0; --z) {
      const double* row = &a_[std::size_t(z) * n_];
      double g = -b_[z];
      for (int w = 0; w < n_; ++w) g += row[w] * x[w];
      tail += g;
      gradient[z] = tail;
    }
    return gradient;
  }

  // Rounds that hold every rise the last minimum broke and let go every held rise whose
  // gradient pulls it up, all at once; `settled` when a round changes nothing, x being the
  // minimum then. A few rounds settle most fits.
  bool switchHeldRises(int first, int last, std::vector<bool>& held, std::vector<double>& x,
                       bool& settled) const {
    for (int round = 0; round < 32; ++round) {
      const std::vector<double> gradient = riseGradient(x);
      settled = true;
      for (int z = first + 1; z <= last; ++z) {
        const bool hold = held[z] ? gradient[z] >= -tolerance_ : x[z] - x[z - 1] < rise_;
        settled &= hold == held[z];
        held[z] = hold;
      }
      if (settled) return true;
      if (!solve(held, x)) return false;
    }
    return true;
  }

  // The primal active-set method from the held rises of unsettled rounds: every iterate
  // keeps the rises, a step stops at the first rise it would break and holds it, and a held
  // rise whose gradient pulls it up is let go, one at a time.
  bool stepWithinRises(int first, int last, std::vector<bool>& held,
                       std::vector<double>& x) const {
    // A start that keeps every rise: the broken ones lifted to the least value and held.
    double lift = 0, below = x[first];
    for (int z = first + 1; z < n_; ++z) {
      const double now = x[z] - below;
      below = x[z];
      const bool broken = z <= last && now < rise_;
      held[z] = held[z] || broken;
      if (broken) lift += rise_ - now;
      x[z] += lift;
    }
    std::vector<double> target;
    for (int iteration = 0; iteration < 8 * n_; ++iteration) {
      if (!solve(held, target)) return false;
      double step = 1;
      int blocking = -1;
      for (int z = first + 1; z <= last; ++z) {
        if (held[z]) continue;
        const double now = x[z] - x[z - 1];
        const double change = (target[z] - target[z - 1]) - now;
        if (change < 0 && now + step * change < rise_) {
          step = std::max(0.0, (rise_ - now) / change);
          blocking = z;
        }
      }
      for (int z = 0; z < n_; ++z) x[z] += step * (target[z] - x[z]);
      if (blocking >= 0) {
        held[blocking] = true;
        continue;
      }
      const std::vector<double> gradient = riseGradient(x);
      int release = -1;
      for (int z = first + 1; z <= last; ++z)
        if (held[z] && gradient[z] < -tolerance_ &&
            (release < 0 || gradient[z] < gradient[release]))
          release = z;
      if (release < 0) return true;
      held[release] = false;
    }
    return true;  // the last iterate still keeps every rise
  }

  const std::vector<double>& a_;
  const std::vector<double>& b_;
  int n_;
  double rise_;
  double tolerance_;
};

// The highest level whose weight is at least 1/8: the top of the well-exposed levels.
int wellExposedTop(int levels) { return levels - 1 - levels / 16; }

// The levels whose mean slope the curve keeps beyond the covered levels.
int slopeSpan(int levels) { return std::max(1, levels / 32); }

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
  if (n < 32 || n > 4096 || frames < 2 || int(samples.logExposure.size()) != frames ||
      samples.values.size() % std::size_t(frames) != 0) {
    message = "estimateResponse(): the samples need 32 to 4096 levels, at least 2 frames, one "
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
  // The covered levels (ResponseFit): the curve's level rests on their top end.
  const int top = wellExposedTop(n);
  fit.firstCovered = 1;
  while (fit.firstCovered < top && fit.support[fit.firstCovered] <= 0) ++fit.firstCovered;
  fit.lastCovered = top;
  while (fit.lastCovered > fit.firstCovered && fit.support[fit.lastCovered] <= 0) --fit.lastCovered;
  if (fit.lastCovered <= fit.firstCovered) {
    message = "estimateResponse(): the well-exposed values cover fewer than two levels";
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

  std::vector<double> x = b;
  std::vector<double> factor = a;
  const RisingFit rising(a, b, n, params.leastRise / scale, 1e-12 * totalWeight);
  if (!solveCholesky(factor, x, n) || !rising.minimise(fit.firstCovered, fit.lastCovered, x)) {
    message = "estimateResponse(): the least-squares system is singular";
    return false;
  }
  // Straight beyond the covered levels.
  const int span = std::min(slopeSpan(n), fit.lastCovered - fit.firstCovered);
  const double bottom = (x[fit.firstCovered + span] - x[fit.firstCovered]) / span;
  const double upward = (x[fit.lastCovered] - x[fit.lastCovered - span]) / span;
  for (int z = fit.firstCovered - 1; z >= 0; --z) x[z] = x[z + 1] - bottom;
  for (int z = fit.lastCovered + 1; z < n; ++z) x[z] = x[z - 1] + upward;
  const double origin = x[middle];
  for (double& v : x) v -= origin;
  fit.logInverse = std::move(x);
  return true;
}

std::vector<double> responseTable(const std::vector<double>& logInverse) {
  const int n = int(logInverse.size());
  std::vector<double> table(65536, 0.0);
  if (n < 2) return table;
  // The curve in log2 at sample position i, continued straight beyond the end levels.
  const double first = levelPosition(0, n), last = levelPosition(n - 1, n);
  const double bottom = (logInverse[1] - logInverse[0]) / (levelPosition(1, n) - first);
  const double top = (logInverse[n - 1] - logInverse[n - 2]) / (last - levelPosition(n - 2, n));
  int k = 0;
  auto curve = [&](double i) {
    if (i <= first) return logInverse[0] - bottom * (first - i);
    if (i >= last) return logInverse[n - 1] + top * (i - last);
    while (levelPosition(k + 1, n) <= i) ++k;
    const double x0 = levelPosition(k, n), x1 = levelPosition(k + 1, n);
    return logInverse[k] + (i - x0) / (x1 - x0) * (logInverse[k + 1] - logInverse[k]);
  };
  const double lift = std::log2(65535.0) - curve(65535.0);
  for (int i = 1; i < 65535; ++i) table[i] = std::exp2(curve(i) + lift);
  table[65535] = 65535.0;
  return table;
}

}  // namespace orx
