#include "platform/canvas.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/ui_internal.h"

namespace qvx::ui {

using namespace detail;

namespace {

// Coordinates reach the toolkit within +-kFar pixels of the top-level window: far beyond
// any window, inside the 16-bit coordinates of X11, and far from overflowing an int. A
// shape placed further out, or larger, is cut at that range; every sum and difference of
// the caller's coordinates is taken in 64 bits, so any int a caller passes is defined.
constexpr int64_t kFar = 16000;

// The cells of one strip of a halftone stretch (8 MiB): a whole window at once, as a
// strip of its own costs a pass over the bands of every core.
constexpr int kStripCells = 1 << 21;

int Limit(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -kFar, kFar));
}

// A box from the canvas's coordinates to the window's, cut at the range: its corner and
// size; empty when nothing of it is left.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};
Box BoxAt(int originX, int originY, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  const int x = Limit(originX + left), y = Limit(originY + top);
  return {x, y, Limit(originX + right) - x, Limit(originY + bottom) - y};
}

// Cuts the segment (x0, y0)-(x1, y1) to the square of +-kFar (Liang and Barsky's
// parameters); false when nothing of it lies inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double edges[4][2] = {{-dx, x0 + kFar}, {dx, kFar - x0}, {-dy, y0 + kFar}, {dy, kFar - y0}};
  for (const auto& [p, q] : edges) {
    if (p == 0) {
      if (q < 0) return false;
      continue;
    }
    const double t = q / p;
    if (p < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
  x0 = ax, y0 = ay;
  return true;
}

int FlStyle(PenStyle style) {
  switch (style) {
    case PenStyle::Dash:
      return FL_DASH;
    case PenStyle::Dot:
      return FL_DOT;
    case PenStyle::DashDot:
      return FL_DASHDOT;
    default:
      return FL_SOLID;
  }
}

}  // namespace

Canvas::Canvas(Window window, int originX, int originY, int width, int height)
    : window_(window), originX_(originX), originY_(originY), width_(width), height_(height) {
  if (Record* r = Find(window)) font_ = FontOf(r);
}

Canvas Canvas::ForChild(Window child) const {
  Record* r = Find(child);
  if (!r) return Canvas(window_, originX_, originY_, 0, 0);
  Point o = ClientOrigin(r);
  Rect c = ClientRectOf(r);
  return Canvas(child, o.x, o.y, c.Width(), c.Height());
}

void Canvas::SetPen(PenStyle style, int width, uint32_t colour) {
  penStyle_ = style;
  penWidth_ = std::max(1, width);
  penColour_ = colour;
}
void Canvas::SetHollowBrush() {
  hollowBrush_ = true;
}
void Canvas::SetTextColour(uint32_t colour) {
  textColour_ = colour;
}
void Canvas::SetBackgroundColour(uint32_t colour) {
  backColour_ = colour;
}
void Canvas::SetBackgroundTransparent(bool transparent) {
  transparent_ = transparent;
}
void Canvas::SetFont(Font font) {
  font_ = font;
}

void Canvas::ApplyFont() const {
  detail::ApplyFont(font_);
}

void Canvas::StrokeLine(int x0, int y0, int x1, int y1) {
  if (penStyle_ == PenStyle::Null) return;
  // The end point is not drawn: shorten axis-parallel lines by one pixel.
  int64_t ex = x1, ey = y1;
  if (y0 == y1 && x0 != x1)
    ex += x1 > x0 ? -1 : 1;
  else if (x0 == x1 && y0 != y1)
    ey += y1 > y0 ? -1 : 1;
  double fx0 = static_cast<double>(originX_) + x0, fy0 = static_cast<double>(originY_) + y0;
  double fx1 = static_cast<double>(originX_ + ex), fy1 = static_cast<double>(originY_ + ey);
  if (!ClipSegment(fx0, fy0, fx1, fy1)) return;
  ClipScope clip(originX_, originY_, width_, height_);
  const int ax = static_cast<int>(std::lround(fx0)), ay = static_cast<int>(std::lround(fy0));
  const int bx = static_cast<int>(std::lround(fx1)), by = static_cast<int>(std::lround(fy1));
  // Width 1 is X's thin line, which draws both end points; wider lines end flat.
  int width = penWidth_ == 1 ? 0 : penWidth_;
  int cap = penWidth_ == 1 ? 0 : FL_CAP_FLAT;
  if (penStyle_ != PenStyle::Solid && !transparent_) {
    SetColour(backColour_);
    fl_line_style(FL_SOLID | cap, width);
    fl_line(ax, ay, bx, by);
  }
  SetColour(penColour_);
  fl_line_style(FlStyle(penStyle_) | cap, width);
  fl_line(ax, ay, bx, by);
  fl_line_style(0);
}

void Canvas::MoveTo(int x, int y) {
  current_ = {x, y};
}

void Canvas::LineTo(int x, int y) {
  StrokeLine(current_.x, current_.y, x, y);
  current_ = {x, y};
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
  const Box box = BoxAt(originX_, originY_, left, top, right, bottom);
  if (box.Empty()) return;
  ClipScope clip(originX_, originY_, width_, height_);
  const int x = box.x, y = box.y, w = box.w, h = box.h;
  if (!hollowBrush_) {
    SetColour(brushColour_);
    fl_rectf(x, y, w, h);
  }
  if (penStyle_ == PenStyle::Null) return;
  SetColour(penColour_);
  fl_line_style(FlStyle(penStyle_), penWidth_);
  int inset = penWidth_ / 2;
  fl_rect(x + inset, y + inset, std::max(1, w - 2 * inset), std::max(1, h - 2 * inset));
  fl_line_style(0);
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
  const Box box = BoxAt(originX_, originY_, left, top, right, bottom);
  if (box.Empty()) return;
  ClipScope clip(originX_, originY_, width_, height_);
  const int x = box.x, y = box.y, w = box.w, h = box.h;
  if (!hollowBrush_) {
    SetColour(brushColour_);
    fl_pie(x, y, w, h, 0, 360);
  }
  if (penStyle_ == PenStyle::Null) return;
  if (penStyle_ != PenStyle::Solid && !transparent_) {
    SetColour(backColour_);
    fl_line_style(FL_SOLID, penWidth_);
    fl_arc(x, y, w, h, 0, 360);
  }
  SetColour(penColour_);
  fl_line_style(FlStyle(penStyle_), penWidth_);
  fl_arc(x, y, w, h, 0, 360);
  fl_line_style(0);
}

void Canvas::FillRect(const Rect& rect, uint32_t colour) {
  const Box box = BoxAt(originX_, originY_, rect.left, rect.top, rect.right, rect.bottom);
  if (box.Empty()) return;
  ClipScope clip(originX_, originY_, width_, height_);
  SetColour(colour);
  fl_rectf(box.x, box.y, box.w, box.h);
}

void Canvas::FrameRect(const Rect& rect, uint32_t colour) {
  const Box box = BoxAt(originX_, originY_, rect.left, rect.top, rect.right, rect.bottom);
  if (box.Empty()) return;
  ClipScope clip(originX_, originY_, width_, height_);
  SetColour(colour);
  fl_rect(box.x, box.y, box.w, box.h);
}

void Canvas::DrawEdgeSunken(const Rect& rect) {
  const Box box = BoxAt(originX_, originY_, rect.left, rect.top, rect.right, rect.bottom);
  if (box.w < 2 || box.h < 2) return;
  ClipScope clip(originX_, originY_, width_, height_);
  detail::Sunken(box.x, box.y, box.w, box.h);
}

void Canvas::SetPixel(int x, int y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  ClipScope clip(originX_, originY_, width_, height_);
  SetColour(colour);
  fl_point(originX_ + x, originY_ + y);
}

void Canvas::TextOut(int x, int y, std::string_view text) {
  ClipScope clip(originX_, originY_, width_, height_);
  std::string s(text);
  ApplyFont();
  const int left = Limit(int64_t{originX_} + x), top = Limit(int64_t{originY_} + y);
  int w = static_cast<int>(fl_width(s.c_str())), h = fl_height();
  if (!transparent_) {
    SetColour(backColour_);
    fl_rectf(left, top, w, h);
  }
  SetColour(textColour_);
  fl_draw(s.c_str(), left, top + h - fl_descent());
}

void Canvas::DrawTextCentred(const Rect& rect, std::string_view text) {
  const Box box = BoxAt(originX_, originY_, rect.left, rect.top, rect.right, rect.bottom);
  ClipScope clip(originX_, originY_, width_, height_);
  std::string s(text);
  ApplyFont();
  if (!transparent_) {
    int tw = 0, th = 0;
    fl_measure(s.c_str(), tw, th, 0);
    SetColour(backColour_);
    fl_rectf(box.x + (box.w - tw) / 2, box.y + (box.h - th) / 2, tw, th);
  }
  SetColour(textColour_);
  fl_draw(s.c_str(), box.x, box.y, box.w, box.h, FL_ALIGN_CENTER, nullptr, 0);
}

void Canvas::StretchHalftone(const Rect& dest, const platform::PixelBlock& source) {
  // The picture's place is not cut: its scale follows the whole rectangle. Only its size
  // and place must be ints.
  const int64_t left = int64_t{originX_} + dest.left, top = int64_t{originY_} + dest.top;
  const int64_t width = int64_t{dest.right} - dest.left, height = int64_t{dest.bottom} - dest.top;
  if (width <= 0 || height <= 0 || left + width > INT_MAX || top + height > INT_MAX ||
      left < INT_MIN || top < INT_MIN) {
    return;
  }
  ClipScope clip(originX_, originY_, width_, height_);
  platform::PixelRect target{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                             static_cast<int>(height)};
  int X, Y, W, H;
  fl_clip_box(target.x, target.y, target.width, target.height, X, Y, W, H);
  platform::PixelRect visible = platform::VisiblePart(target, {X, Y, W, H});
  if (visible.width <= 0) return;
  // The visible part goes to the toolkit in strips of rows through one buffer, each
  // strip's cells packed in place into the toolkit's RGB bytes: a paint needs the memory
  // of one strip, not of the window. Short of memory, the strips are made lower, down to
  // one row.
  int stripRows = std::clamp(kStripCells / visible.width, 1, visible.height);
  std::vector<uint32_t> cells;
  for (;;) {
    try {
      cells.resize(static_cast<size_t>(visible.width) * stripRows);
      break;
    } catch (const std::bad_alloc&) {
      if (stripRows == 1) throw;
      stripRows = (stripRows + 1) / 2;
    }
  }
  uchar* const rgb = reinterpret_cast<uchar*>(cells.data());
  for (int top = 0; top < visible.height; top += stripRows) {
    const platform::PixelRect strip{visible.x, visible.y + top, visible.width,
                                    std::min(stripRows, visible.height - top)};
    platform::StretchHalftone(source, target, strip, cells.data(), strip.width);
    // Byte 3i + 2 lies before cell i + 1: each cell is read before it is written over.
    const size_t count = static_cast<size_t>(strip.width) * strip.height;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t cell = cells[i];
      rgb[3 * i] = static_cast<uchar>(cell >> 16);
      rgb[3 * i + 1] = static_cast<uchar>(cell >> 8);
      rgb[3 * i + 2] = static_cast<uchar>(cell);
    }
    fl_draw_image(rgb, strip.x, strip.y, strip.width, strip.height, 3);
  }
}

void Canvas::Blit(int x, int y, const platform::PixelBlock& source) {
  if (int64_t{x} + source.width > INT_MAX || int64_t{y} + source.height > INT_MAX) return;
  StretchHalftone({x, y, x + source.width, y + source.height}, source);
}

}  // namespace qvx::ui
