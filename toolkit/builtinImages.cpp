/*
 * Paints the program's built-in pictures at run time with a small antialiased painter and hands
 * them out as raw pixel bytes. draw picks a size, depth and background for each kind and paints
 * shapes in order, later ones over earlier ones; inactive kinds repeat the active drawing and then
 * grey it. builtinImage draws a kind on its first request, keeps the bytes for the rest of the run
 * and returns the stored record on later calls.
 */
#include "toolkit/builtinImages.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace orx {

namespace {

// Straight, not premultiplied, alpha, each channel from 0 to 1; blend keeps pixels in this form.
struct Colour { float r, g, b, a; };

// A tiny antialiased painter: each shape is a coverage function sampled 4x4 per pixel.
class Canvas {
 public:
  // Every pixel starts as `background`; depth matters only in bytes, where 4 adds an alpha byte
  // after RGB.
  Canvas(int w, int h, int depth, Colour background)
      : w_(w), h_(h), depth_(depth), px_(std::size_t(w) * h, background) {}

  using Shape = std::function<bool(float, float)>;
  // Coverage is the share of 16 sample points, a 4x4 grid at sub-cell centres, that fall inside: 8
  // hits blend the colour at half its alpha, and a pixel with no hits is left untouched.
  void fill(const Shape& inside, Colour c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
        if (hits) blend(px_[std::size_t(y) * w_ + x], c, c.a * hits / 16.0f);
      }
  }
  void rect(float x0, float y0, float x1, float y1, Colour c) {
    fill([=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c);
  }
  // A band of width t along the inside of the rectangle: a point counts when it is inside and
  // closer than t to one of the edges.
  void frame(float x0, float y0, float x1, float y1, float t, Colour c) {
    fill([=](float x, float y) {
      return x >= x0 && x < x1 && y >= y0 && y < y1 &&
             (x < x0 + t || x >= x1 - t || y < y0 + t || y >= y1 - t);
    }, c);
  }
  void disc(float cx, float cy, float r, Colour c) {
    fill([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c);
  }
  // A stroke of width t: a point is inside when its distance to the nearest point of the segment
  // is at most t/2; clamping s to 0..1 rounds the stroke's ends.
  void line(float x0, float y0, float x1, float y1, float t, Colour c) {
    fill([=](float x, float y) {
      const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
      const float s = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
      const float ex = x0 + s * dx - x, ey = y0 + s * dy - y;
      return ex * ex + ey * ey <= t * t / 4;
    }, c);
  }
  // Each side value is a cross product giving the point's side of an edge; all three agreeing in
  // sign means inside, so either winding works and edge points count.
  void triangle(float ax, float ay, float bx, float by, float cx, float cy, Colour c) {
    fill([=](float x, float y) {
      auto side = [&](float px, float py, float qx, float qy) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
      };
      const float d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
      return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    }, c);
  }
  // Approximates the graph of f by strokes half a pixel apart in x; from 9 to 35 that is 52
  // strokes.
  void curve(const std::function<float(float)>& f, float x0, float x1, float t, Colour c) {
    for (float x = x0; x < x1; x += 0.5f) line(x, f(x), x + 0.5f, f(x + 0.5f), t, c);
  }
  // Inactive pictures: grey and lighter.
  void dim() {
    for (Colour& p : px_) {
      // A weighted grey squeezed into 0.55..0.95, so black becomes 0.55 and white 0.95; alpha is
      // kept.
      const float grey = 0.3f * p.r + 0.59f * p.g + 0.11f * p.b;
      p.r = p.g = p.b = 0.55f + 0.4f * grey;
    }
  }

  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out;
    out.reserve(px_.size() * depth_);
    // Clamps to 0..1 and rounds to 0..255, so 0.5 gives 128.
    auto q = [](float v) { return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255); };
    for (const Colour& p : px_) {
      out.push_back(q(p.r));
      out.push_back(q(p.g));
      out.push_back(q(p.b));
      if (depth_ == 4) out.push_back(q(p.a));
    }
    return out;
  }
  int width() const { return w_; }
  int height() const { return h_; }
  int depth() const { return depth_; }

 private:
  // Source-over with k as the source's effective opacity: onto a clear pixel the result is the
  // source colour at alpha k; k 0.5 over an opaque pixel gives alpha 1 and an even mix.
  static void blend(Colour& dst, Colour src, float k) {
    const float a = k + dst.a * (1 - k);
    if (a <= 0) return;
    dst.r = (src.r * k + dst.r * dst.a * (1 - k)) / a;
    dst.g = (src.g * k + dst.g * dst.a * (1 - k)) / a;
    dst.b = (src.b * k + dst.b * dst.a * (1 - k)) / a;
    dst.a = a;
  }

  int w_, h_, depth_;
  std::vector<Colour> px_;
};

const Colour clear{0, 0, 0, 0};
const Colour grey{0.75f, 0.75f, 0.75f, 1};  // the toolkit's default face colour
const Colour ink{0.15f, 0.15f, 0.2f, 1};
const Colour paper{0.97f, 0.97f, 0.93f, 1};
const Colour sky{0.35f, 0.6f, 0.9f, 1};
const Colour sun{1.0f, 0.8f, 0.2f, 1};
const Colour red{0.85f, 0.15f, 0.1f, 1};
const Colour green{0.2f, 0.65f, 0.25f, 1};

void photo(Canvas& c, float x, float y, float w, float h) {
  c.rect(x, y, x + w, y + h, sky);
  c.disc(x + w * 0.7f, y + h * 0.35f, h * 0.18f, sun);
  c.triangle(x, y + h, x + w * 0.45f, y + h * 0.4f, x + w * 0.9f, y + h, green);
  c.frame(x, y, x + w, y + h, 1.2f, ink);
}

// Eight teeth: the outer radius is r where cos(8θ) exceeds 0.2 and 0.78r elsewhere, around a hole
// of radius 0.35r.
void gear(Canvas& c, float cx, float cy, float r, Colour col) {
  c.fill([=](float x, float y) {
    const float dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
    const float teeth = std::cos(8 * std::atan2(dy, dx)) > 0.2f ? r : r * 0.78f;
    return d <= teeth && d >= r * 0.35f;
  }, col);
}

void folder(Canvas& c, float s) {
  const Colour tan{0.9f, 0.75f, 0.35f, 1};
  c.rect(2 * s, 5 * s, 9 * s, 8 * s, tan);
  c.rect(2 * s, 7 * s, 20 * s, 19 * s, tan);
  c.frame(2 * s, 7 * s, 20 * s, 19 * s, 1, ink);
}

void disk(Canvas& c) {
  const Colour blue{0.2f, 0.35f, 0.7f, 1};
  c.rect(2, 2, 20, 20, blue);
  c.rect(6, 2, 16, 9, paper);
  c.rect(12, 3, 14, 8, ink);
  c.rect(5, 13, 17, 20, paper);
  c.frame(2, 2, 20, 20, 1, ink);
}

// Pictures on a transparent background use depth 4; those on the face colour use depth 3 and come
// out opaque.
Canvas draw(BuiltinImageKind kind) {
  using K = BuiltinImageKind;
  switch (kind) {
    case K::ProjectSettings: {
      Canvas c(36, 30, 4, clear);
      gear(c, 18, 15, 12, ink);
      return c;
    }
    case K::OneProject: {
      Canvas c(41, 30, 4, clear);
      photo(c, 8, 4, 25, 22);
      return c;
    }
    case K::ManyProjects: {
      Canvas c(50, 30, 4, clear);
      for (int i = 0; i < 3; ++i) photo(c, 4 + 9.0f * i, 2 + 4.0f * i, 22, 18);
      return c;
    }
    case K::Batch: {
      Canvas c(41, 30, 4, clear);
      photo(c, 3, 4, 22, 20);
      photo(c, 7, 7, 22, 20);
      c.triangle(29, 8, 29, 24, 39, 16, green);
      return c;
    }
    case K::DeleteProjects: {
      Canvas c(41, 30, 4, clear);
      photo(c, 6, 4, 25, 22);
      c.line(12, 6, 35, 27, 3.5f, red);
      c.line(35, 6, 12, 27, 3.5f, red);
      return c;
    }
    case K::Alignment: {
      Canvas c(30, 22, 4, clear);
      c.frame(3, 3, 19, 17, 1.5f, ink);
      c.frame(10, 6, 26, 20, 1.5f, red);
      c.line(15, 1, 15, 21, 1, ink);
      c.line(5, 11, 28, 11, 1, ink);
      return c;
    }
    case K::HdriCreation:
    case K::HdriCreationInactive: {
      Canvas c(44, 22, 3, grey);
      const Colour shades[3] = {{0.2f, 0.2f, 0.3f, 1}, {0.5f, 0.55f, 0.7f, 1}, {0.9f, 0.92f, 1, 1}};
      for (int i = 0; i < 3; ++i) {
        c.rect(4 + 7.0f * i, 3 + 3.0f * i, 22 + 7.0f * i, 13 + 3.0f * i, shades[i]);
        c.frame(4 + 7.0f * i, 3 + 3.0f * i, 22 + 7.0f * i, 13 + 3.0f * i, 1, ink);
      }
      if (kind == K::HdriCreationInactive) c.dim();
      return c;
    }
    case K::ToneMapping:
    case K::ToneMappingInactive: {
      Canvas c(44, 22, 3, grey);
      c.rect(8, 2, 36, 20, paper);
      c.frame(8, 2, 36, 20, 1, ink);
      // The curve rises from y 19 at x 9 to y 3 at x 35, where the root reaches 1.
      c.curve([](float x) { return 19 - 16 * std::sqrt((x - 9) / 26); }, 9, 35, 1.6f, red);
      if (kind == K::ToneMappingInactive) c.dim();
      return c;
    }
    case K::Profile: {
      Canvas c(22, 22, 4, clear);
      c.line(3, 2, 3, 19, 1.2f, ink);
      c.line(3, 19, 20, 19, 1.2f, ink);
      c.curve([](float x) { return 18 - 15 * std::pow((x - 3) / 17, 0.45f); }, 3, 20, 1.6f, red);
      return c;
    }
    case K::Open: {
      Canvas c(22, 22, 4, clear);
      folder(c, 1);
      return c;
    }
    case K::Save:
    case K::SaveInactive: {
      Canvas c(22, 22, 4, clear);
      disk(c);
      if (kind == K::SaveInactive) c.dim();
      return c;
    }
    case K::About: {
      Canvas c(96, 96, 3, {0.1f, 0.12f, 0.3f, 1});
      // The two full-width fills repaint everything below y 30 and then below y 50, leaving three
      // bands.
      c.fill([](float, float y) { return y > 30; }, {0.45f, 0.25f, 0.45f, 1});
      c.fill([](float, float y) { return y > 50; }, {0.95f, 0.55f, 0.25f, 1});
      c.disc(48, 64, 16, sun);
      // The disc spans y 48 to 80, so this ground hides all of it below 70.
      c.rect(0, 70, 96, 96, {0.08f, 0.08f, 0.12f, 1});
      return c;
    }
    case K::WhiteBalance:
    case K::WhiteBalanceInactive: {
      Canvas c(32, 32, 3, grey);
      c.line(8, 24, 20, 12, 4, paper);
      c.line(8, 24, 20, 12, 1, ink);
      c.line(19, 9, 23, 13, 5, ink);
      c.disc(24, 8, 4, ink);
      c.disc(6, 26, 2, paper);
      if (kind == K::WhiteBalanceInactive) c.dim();
      return c;
    }
    case K::StateLoad:
    case K::StateSave: {
      Canvas c(16, 16, 4, clear);
      c.rect(2, 11, 14, 14, ink);
      if (kind == K::StateLoad)
        c.triangle(8, 2, 3, 8, 13, 8, green);
      else
        c.triangle(8, 10, 3, 3, 13, 3, red);
      return c;
    }
    case K::SliderLeft: {
      Canvas c(21, 20, 4, clear);
      c.disc(10, 10, 4, ink);
      return c;
    }
    case K::SliderRight: {
      Canvas c(20, 20, 4, clear);
      c.disc(10, 10, 7, sun);
      c.fill([](float x, float y) {
        const float d = std::hypot(x - 10, y - 10);
        return d >= 7.5f && d < 9.5f;
      }, ink);
      return c;
    }
    case K::SlowWave:
    case K::FastWave: {
      Canvas c(20, 20, 4, clear);
      const float periods = kind == K::SlowWave ? 1 : 4;
      // Over x 2 to 18 the phase runs through `periods` full turns, one for the slow wave and four
      // for the fast, 6 pixels either side of y 10.
      c.curve([=](float x) { return 10 - 6 * std::sin((x - 2) / 16 * periods * 6.2832f); }, 2,
              18, 1.4f, ink);
      return c;
    }
    case K::ProgramIcon: {
      Canvas c(32, 32, 4, clear);
      c.rect(2, 2, 30, 30, {0.1f, 0.12f, 0.3f, 1});
      c.rect(2, 16, 30, 30, {0.95f, 0.55f, 0.25f, 1});
      c.disc(16, 18, 7, sun);
      c.frame(2, 2, 30, 30, 1.5f, ink);
      return c;
    }
  }
  // Only for a kind the switch does not handle: one transparent pixel.
  return Canvas(1, 1, 4, clear);
}

struct Stored {
  BuiltinImage image;
  std::vector<unsigned char> bytes;
};

}  // namespace

// The mutex serialises first draws and lookups across threads. The record points into its stored
// byte vector; map nodes do not move and the vector is not changed again, so the reference and its
// pixels stay valid.
const BuiltinImage& builtinImage(BuiltinImageKind kind) {
  static std::mutex guard;
  static std::map<BuiltinImageKind, Stored> images;
  std::lock_guard<std::mutex> lock(guard);
  auto it = images.find(kind);
  if (it == images.end()) {
    const Canvas c = draw(kind);
    Stored& s = images[kind];
    s.bytes = c.bytes();
    s.image = {c.width(), c.height(), c.depth(), s.bytes.data()};
    it = images.find(kind);
  }
  return it->second.image;
}

}  // namespace orx
