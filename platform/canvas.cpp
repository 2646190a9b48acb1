#include "platform/canvas.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui_internal.h"

namespace qvx::ui {

using namespace detail;

namespace {

// Drawing is clipped to the canvas's client area for the length of one call.
class ClipScope {
 public:
  ClipScope(int x, int y, int w, int h) { fl_push_clip(x, y, w, h); }
  ~ClipScope() { fl_pop_clip(); }
};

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
void Canvas::SetBrush(uint32_t colour) {
  hollowBrush_ = false;
  brushColour_ = colour;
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
  if (y0 == y1 && x0 != x1)
    x1 += x1 > x0 ? -1 : 1;
  else if (x0 == x1 && y0 != y1)
    y1 += y1 > y0 ? -1 : 1;
  ClipScope clip(originX_, originY_, width_, height_);
  int ax = originX_ + x0, ay = originY_ + y0, bx = originX_ + x1, by = originY_ + y1;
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
  if (right <= left || bottom <= top) return;
  ClipScope clip(originX_, originY_, width_, height_);
  int x = originX_ + left, y = originY_ + top, w = right - left, h = bottom - top;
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
  if (right <= left || bottom <= top) return;
  ClipScope clip(originX_, originY_, width_, height_);
  int x = originX_ + left, y = originY_ + top, w = right - left, h = bottom - top;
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
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  ClipScope clip(originX_, originY_, width_, height_);
  SetColour(colour);
  fl_rectf(originX_ + rect.left, originY_ + rect.top, rect.Width(), rect.Height());
}

void Canvas::FrameRect(const Rect& rect, uint32_t colour) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  ClipScope clip(originX_, originY_, width_, height_);
  SetColour(colour);
  fl_rect(originX_ + rect.left, originY_ + rect.top, rect.Width(), rect.Height());
}

void Canvas::DrawEdgeSunken(const Rect& rect) {
  if (rect.Width() < 2 || rect.Height() < 2) return;
  ClipScope clip(originX_, originY_, width_, height_);
  int x = originX_ + rect.left, y = originY_ + rect.top, w = rect.Width(), h = rect.Height();
  detail::Sunken(x, y, w, h);
}

void Canvas::DrawEdgeRaised(const Rect& rect) {
  if (rect.Width() < 2 || rect.Height() < 2) return;
  ClipScope clip(originX_, originY_, width_, height_);
  int x = originX_ + rect.left, y = originY_ + rect.top, w = rect.Width(), h = rect.Height();
  detail::Raised(x, y, w, h);
}

void Canvas::SetPixel(int x, int y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  ClipScope clip(originX_, originY_, width_, height_);
  SetColour(colour);
  fl_point(originX_ + x, originY_ + y);
}

int Canvas::TextWidth(std::string_view text) const {
  ApplyFont();
  return static_cast<int>(fl_width(std::string(text).c_str()));
}

void Canvas::TextOut(int x, int y, std::string_view text) {
  ClipScope clip(originX_, originY_, width_, height_);
  std::string s(text);
  ApplyFont();
  int w = static_cast<int>(fl_width(s.c_str())), h = fl_height();
  if (!transparent_) {
    SetColour(backColour_);
    fl_rectf(originX_ + x, originY_ + y, w, h);
  }
  SetColour(textColour_);
  fl_draw(s.c_str(), originX_ + x, originY_ + y + h - fl_descent());
}

void Canvas::DrawTextCentred(const Rect& rect, std::string_view text) {
  ClipScope clip(originX_, originY_, width_, height_);
  std::string s(text);
  ApplyFont();
  int x = originX_ + rect.left, y = originY_ + rect.top;
  if (!transparent_) {
    int tw = 0, th = 0;
    fl_measure(s.c_str(), tw, th, 0);
    SetColour(backColour_);
    fl_rectf(x + (rect.Width() - tw) / 2, y + (rect.Height() - th) / 2, tw, th);
  }
  SetColour(textColour_);
  fl_draw(s.c_str(), x, y, rect.Width(), rect.Height(), FL_ALIGN_CENTER, nullptr, 0);
}

void Canvas::StretchHalftone(const Rect& dest, const platform::PixelBlock& source) {
  if (dest.Width() <= 0 || dest.Height() <= 0) return;
  ClipScope clip(originX_, originY_, width_, height_);
  platform::PixelRect target{originX_ + dest.left, originY_ + dest.top, dest.Width(),
                             dest.Height()};
  int X, Y, W, H;
  fl_clip_box(target.x, target.y, target.width, target.height, X, Y, W, H);
  platform::PixelRect visible = platform::VisiblePart(target, {X, Y, W, H});
  if (visible.width <= 0) return;
  std::vector<uint32_t> cells(static_cast<size_t>(visible.width) * visible.height);
  platform::StretchHalftone(source, target, visible, cells.data(), visible.width);
  std::vector<uchar> rgb(cells.size() * 3);
  for (size_t i = 0; i < cells.size(); ++i) {
    rgb[3 * i] = static_cast<uchar>(cells[i] >> 16);
    rgb[3 * i + 1] = static_cast<uchar>(cells[i] >> 8);
    rgb[3 * i + 2] = static_cast<uchar>(cells[i]);
  }
  fl_draw_image(rgb.data(), visible.x, visible.y, visible.width, visible.height, 3);
}

void Canvas::Blit(int x, int y, const platform::PixelBlock& source) {
  StretchHalftone({x, y, x + source.width, y + source.height}, source);
}

void Canvas::DrawBitmap(Bitmap bitmap, int x, int y) {
  Fl_RGB_Image* image = ImageOf(bitmap);
  if (!image) return;
  ClipScope clip(originX_, originY_, width_, height_);
  image->draw(originX_ + x, originY_ + y);
}

}  // namespace qvx::ui
