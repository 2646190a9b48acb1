// canvas: drawing in WM_PAINT and WM_DRAWITEM, with the state of a classic device
// context: a pen (solid or dash-dot, a width and a colour), a brush (solid or hollow), a
// text colour, a background colour and mode (opaque or transparent) and a font.
//
// Coordinates are client pixels of the canvas's window, y downwards; drawing is clipped
// to the client area (and to the part being repainted). Rectangles exclude their right
// and bottom edges, and a line excludes its end point. A new canvas starts with a black
// solid pen of width 1, a white brush, black text, a white opaque background and the
// window's font. The gaps of a dash-dot pen show the background colour while the
// background mode is opaque.
//
// Pictures are blocks of 0x00RRGGBB cells (platform/halftone.h); StretchHalftone
// averages the area under each screen pixel and computes only the visible part, Blit
// copies 1:1.
#pragma once

#include <string_view>

#include "platform/halftone.h"
#include "platform/ui.h"

namespace qvx::ui {

enum class PenStyle { Solid, Dash, Dot, DashDot, Null };

class Canvas {
 public:
  // Made by the ui layer for a window whose client area starts at (originX, originY) of
  // the top-level window being painted.
  Canvas(Window window, int originX, int originY, int width, int height);

  Window GetWindow() const { return window_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A canvas for a child window (a control or pane) of this canvas's window.
  Canvas ForChild(Window child) const;

  void SetPen(PenStyle style, int width, uint32_t colour);
  void SetHollowBrush();
  void SetTextColour(uint32_t colour);
  void SetBackgroundColour(uint32_t colour);
  void SetBackgroundTransparent(bool transparent);
  void SetFont(Font font);

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Outline with the pen, inside filled with the brush.
  void Rectangle(int left, int top, int right, int bottom);
  void Ellipse(int left, int top, int right, int bottom);
  void FillRect(const Rect& rect, uint32_t colour);
  void FrameRect(const Rect& rect, uint32_t colour);  // one pixel inside the rectangle
  void DrawEdgeSunken(const Rect& rect);              // two pixels, as a sunken button
  void SetPixel(int x, int y, uint32_t colour);

  // Text with its top-left corner at (x, y), the background behind it when opaque.
  void TextOut(int x, int y, std::string_view text);
  // One line centred both ways in `rect`; "&x" underlines x.
  void DrawTextCentred(const Rect& rect, std::string_view text);

  void StretchHalftone(const Rect& dest, const platform::PixelBlock& source);
  void Blit(int x, int y, const platform::PixelBlock& source);

 private:
  void StrokeLine(int x0, int y0, int x1, int y1);
  void ApplyFont() const;

  Window window_;
  int originX_, originY_, width_, height_;
  PenStyle penStyle_ = PenStyle::Solid;
  int penWidth_ = 1;
  uint32_t penColour_ = 0;
  bool hollowBrush_ = false;
  uint32_t brushColour_ = 0xFFFFFF;
  uint32_t textColour_ = 0;
  uint32_t backColour_ = 0xFFFFFF;
  bool transparent_ = false;
  Font font_{};
  Point current_;
};

}  // namespace qvx::ui
