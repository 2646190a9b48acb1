// Pictures the ui layer makes itself: the four standard message-box icons (drawn from
// simple shapes with 4 x 4 samples per pixel for smooth edges) and the greyed copy of a
// bitmap that a disabled button shows.
#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace qvx::ui::detail {
namespace {

constexpr int kIconSize = 32;

struct Colour {
  float r, g, b;
};

// A shape answers whether icon point (x, y) lies inside it, in a 32 x 32 square.
struct Circle {
  float cx, cy, radius;
  bool Inside(float x, float y) const {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  }
};
struct Box {
  float left, top, right, bottom;
  bool Inside(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// A stroke of width `width` along the segment (x0, y0)-(x1, y1).
struct Stroke {
  float x0, y0, x1, y1, width;
  bool Inside(float x, float y) const {
    const float dx = x1 - x0, dy = y1 - y0;
    float t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
    return ex * ex + ey * ey <= width * width / 4;
  }
};
// A ring of the given radius and width, from angle `from` clockwise to `to` (degrees,
// 0 pointing right, 90 pointing down on the screen).
struct Arc {
  float cx, cy, radius, width, from, to;
  bool Inside(float x, float y) const {
    const float d = std::hypot(x - cx, y - cy);
    if (std::fabs(d - radius) > width / 2) return false;
    float a = std::atan2(y - cy, x - cx) * 57.29578f;
    if (a < from) a += 360;
    return a <= to;
  }
};
// The triangle (a, b, c).
struct Triangle {
  float ax, ay, bx, by, cx, cy;
  bool Inside(float x, float y) const {
    auto side = [&](float x0, float y0, float x1, float y1) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    const float s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  }
};

// An icon painted as layers, each a colour over a shape, later layers on top. The
// pixels are RGBA; the alpha is how much of the pixel the shapes cover.
class IconPainter {
 public:
  IconPainter() : rgba_(static_cast<size_t>(kIconSize) * kIconSize * 4, 0) {}

  template <class Shape>
  void Paint(const Shape& shape, Colour colour) {
    for (int py = 0; py < kIconSize; ++py)
      for (int px = 0; px < kIconSize; ++px) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            hits += shape.Inside(px + (sx + 0.5f) / 4, py + (sy + 0.5f) / 4) ? 1 : 0;
        if (hits == 0) continue;
        const float cover = hits / 16.0f;
        unsigned char* p = &rgba_[(static_cast<size_t>(py) * kIconSize + px) * 4];
        const float under = p[3] / 255.0f;
        const float alpha = cover + under * (1 - cover);
        auto mix = [&](unsigned char old, float value) {
          const float v = (value * cover + old * under * (1 - cover)) / alpha;
          return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 255.0f)));
        };
        p[0] = mix(p[0], colour.r);
        p[1] = mix(p[1], colour.g);
        p[2] = mix(p[2], colour.b);
        p[3] = static_cast<unsigned char>(std::lround(alpha * 255));
      }
  }

  Fl_RGB_Image* Image() {
    auto* data = new uchar[rgba_.size()];
    std::copy(rgba_.begin(), rgba_.end(), data);
    auto* image = new Fl_RGB_Image(data, kIconSize, kIconSize, 4);
    image->alloc_array = 1;
    return image;
  }

 private:
  std::vector<unsigned char> rgba_;
};

constexpr Colour kWhite{255, 255, 255}, kBlack{0, 0, 0};

void RoundBadge(IconPainter& icon, Colour rim, Colour face) {
  icon.Paint(Circle{16, 16, 15.5f}, rim);
  icon.Paint(Circle{16, 16, 14.5f}, face);
}

}  // namespace

Fl_RGB_Image* RenderStandardIcon(StandardIcon kind) {
  IconPainter icon;
  switch (kind) {
    case StandardIcon::Error:
      RoundBadge(icon, {150, 20, 20}, {220, 45, 40});
      icon.Paint(Stroke{10.5f, 10.5f, 21.5f, 21.5f, 3.6f}, kWhite);
      icon.Paint(Stroke{21.5f, 10.5f, 10.5f, 21.5f, 3.6f}, kWhite);
      break;
    case StandardIcon::Question:
      RoundBadge(icon, {20, 70, 160}, {30, 110, 215});
      icon.Paint(Arc{16, 12.5f, 5, 3.4f, 180, 450}, kWhite);
      icon.Paint(Stroke{16, 17.5f, 16, 20.5f, 3.4f}, kWhite);
      icon.Paint(Circle{16, 25, 2.1f}, kWhite);
      break;
    case StandardIcon::Warning:
      icon.Paint(Triangle{16, 0.5f, 31.5f, 30, 0.5f, 30}, {120, 90, 0});
      icon.Paint(Triangle{16, 3, 29.3f, 28.8f, 2.7f, 28.8f}, {255, 205, 0});
      icon.Paint(Box{14.4f, 10, 17.6f, 21}, kBlack);
      icon.Paint(Circle{16, 24.8f, 1.9f}, kBlack);
      break;
    case StandardIcon::Information:
      RoundBadge(icon, {20, 70, 160}, {30, 110, 215});
      icon.Paint(Circle{16, 9, 2.2f}, kWhite);
      icon.Paint(Box{14.3f, 13, 17.7f, 25}, kWhite);
      break;
  }
  return icon.Image();
}

Fl_RGB_Image* GreyedCopy(const Fl_RGB_Image* image) {
  const int w = image->w(), h = image->h(), d = image->d();
  const int ld = image->ld() ? image->ld() : w * d;
  const auto* from = reinterpret_cast<const uchar*>(image->data()[0]);
  auto* data = new uchar[static_cast<size_t>(w) * h * 4];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uchar* p = from + static_cast<size_t>(y) * ld + static_cast<size_t>(x) * d;
      uchar* q = data + (static_cast<size_t>(y) * w + x) * 4;
      const int luminance = d >= 3 ? (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 : p[0];
      // Lifted towards the button face and flattened: the shape stays readable, its
      // colours are gone.
      const auto grey = static_cast<uchar>(110 + luminance * 120 / 255);
      q[0] = q[1] = q[2] = grey;
      q[3] = d == 4 || d == 2 ? p[d - 1] : 255;
    }
  auto* greyed = new Fl_RGB_Image(data, w, h, 4);
  greyed->alloc_array = 1;
  return greyed;
}

}  // namespace qvx::ui::detail
