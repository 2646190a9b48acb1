// The controls of the ui layer: buttons (push, bitmap, owner-drawn, check box, radio),
// labels (text, image, etched frame, group box), edit boxes, drop-down lists, list
// boxes, trackbars and scroll bars, each drawn and notifying as the program expects.
#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "platform/canvas.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace qvx::ui {
namespace detail {
namespace {

// These are 0xRRGGBB values, the form FlColour splits into bytes. kHighlight and kLight make the
// lit sides of an edge, kShadow and kDarkShadow the dark ones; kFace fills the raised parts.
constexpr uint32_t kFace = 0xF0F0F0, kHighlight = 0xFFFFFF, kLight = 0xE3E3E3, kShadow = 0xA0A0A0,
                   kDarkShadow = 0x696969, kGrayText = 0x6D6D6D;

}  // namespace

// The outline is one pixel wide and lies inside the rectangle: x = 5 and w = 10 cover columns 5 to
// 14. The bottom and right lines come second, so the top-right and bottom-left corners take their
// colour. An empty or negative size draws nothing, so callers can shrink a rectangle without
// testing it.
void Frame(int x, int y, int w, int h, uint32_t topLeft, uint32_t bottomRight) {
  if (w <= 0 || h <= 0) return;
  SetColour(topLeft);
  fl_xyline(x, y, x + w - 1);
  fl_yxline(x, y, y + h - 1);
  SetColour(bottomRight);
  fl_xyline(x, y + h - 1, x + w - 1);
  fl_yxline(x + w - 1, y, y + h - 1);
}

// Two nested frames make an edge two pixels thick, lit from the top left. At a width or height of
// 2 or less the inner frame has no size left and Frame skips it.
void Raised(int x, int y, int w, int h) {
  Frame(x, y, w, h, kLight, kDarkShadow);
  Frame(x + 1, y + 1, w - 2, h - 2, kHighlight, kShadow);
}

// The mirror of Raised: the dark colours lie at the top left, so the area looks pressed in. It
// takes the same two pixels on each side.
void Sunken(int x, int y, int w, int h) {
  Frame(x, y, w, h, kShadow, kHighlight);
  Frame(x + 1, y + 1, w - 2, h - 2, kDarkShadow, kLight);
}

namespace {

// A control's draw() as an outermost paint; one that finishes ends a run of failed paints.
template <class Body>
void DrawControl(const Fl_Widget* widget, Body&& body) {
  // The window is read before the body runs. PaintFinished stands after the body, so a body that
  // leaves by an exception does not reach it.
  const Window window = WindowOf(widget);
  OutermostPaint(window, [&] {
    body();
    PaintFinished(window);
  });
}

// The kinds whose style may carry SS_SUNKEN. The style bits mean different things in different
// control classes, so the kind is tested before that bit is read.
bool IsStaticKind(const Record* r) {
  return r->control == ControlKind::Label || r->control == ControlKind::Image ||
         r->control == ControlKind::Etched;
}

// These kinds paint their own box, so their border comes from BoxFor and not from DrawEdges.
// EdgeInset and MakeControlWidget both rely on this split and must stay in step.
bool DrawnByFltk(const Record* r) {
  return r->control == ControlKind::Edit || r->control == ControlKind::Combo ||
         r->control == ControlKind::List;
}

// An FLTK widget has a single box, so the first match wins: a control with both WS_EX_CLIENTEDGE
// and WS_BORDER gets FL_DOWN_BOX alone, where DrawEdges would nest the two edges.
Fl_Boxtype BoxFor(const Record* r) {
  if (r->exStyle & WS_EX_CLIENTEDGE) return FL_DOWN_BOX;
  if (r->exStyle & WS_EX_STATICEDGE) return FL_THIN_DOWN_BOX;
  if (r->style & WS_BORDER) return FL_BORDER_BOX;
  return FL_FLAT_BOX;
}

// The casts keep the low eight bits of each shift: 0x123456 gives red 0x12, green 0x34 and blue
// 0x56.
Fl_Color FlColour(uint32_t rgb) {
  return fl_rgb_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8),
                      static_cast<uchar>(rgb));
}

FontRecord FontInfo(const Record* r) {
  // A font handle that is not in the table falls back to 11-pixel Helvetica, so callers get a
  // usable font in either case.
  auto it = ui_state.fonts.find(static_cast<uint32_t>(FontOf(r)));
  return it == ui_state.fonts.end() ? FontRecord{FL_HELVETICA, 11} : it->second;
}

// The client rectangle of a control in window coordinates.
void Inner(const Record* r, int& x, int& y, int& w, int& h) {
  // With an inset of 2, a control of 100 by 20 leaves 96 by 16, starting 2 pixels in. A control
  // smaller than its edges gets a size of 0, not a negative one.
  int inset = EdgeInset(r);
  x = r->widget->x() + inset;
  y = r->widget->y() + inset;
  w = std::max(0, r->widget->w() - 2 * inset);
  h = std::max(0, r->widget->h() - 2 * inset);
}

void FillBack(const Record* r, int x, int y, int w, int h) {
  uint32_t back = ResolvedBack(r);
  // A transparent control leaves the pixels of its parent standing. That is why RefreshControl has
  // the parent repaint the area instead of redrawing the control alone.
  if (back == kTransparent) return;
  SetColour(back);
  fl_rectf(x, y, w, h);
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  // fl_draw breaks lines at '\n' alone, so "a\r\nb" is passed on as "a\nb" and no stray control
  // character is drawn.
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

void DrawImage(Bitmap bitmap, int x, int y, bool greyed = false) {
  // A bitmap for which no image is found draws nothing.
  if (Fl_RGB_Image* image = greyed ? GreyedImageOf(bitmap) : ImageOf(bitmap)) image->draw(x, y);
}

// Button texts: "&Yes" shows "Yes" with the Y underlined ("&&" is a plain '&').
void DrawMnemonicText(const std::string& text, int x, int y, int w, int h, Fl_Align align) {
  // fl_draw_shortcut is a global of FLTK. It goes back to 0 straight after the call; left at 1, it
  // would make later texts treat their '&' as a mark too.
  fl_draw_shortcut = 1;
  fl_draw(text.c_str(), x, y, w, h, align);
  fl_draw_shortcut = 0;
}

// The auto radio buttons of the run of radio buttons that holds `r`.
void ClearOtherRadios(Record* r) {
  Fl_Group* group = r->widget->parent();
  int index = group->find(r->widget);
  // A sibling without a record counts as no radio button, so it ends the run just as another kind
  // of control does.
  auto isRadio = [](Record* o) {
    return o && o->kind == Kind::Control && o->control == ControlKind::RadioButton;
  };
  for (int i = index - 1; i >= 0; --i) {
    Record* o = FromWidget(group->child(i));
    if (!isRadio(o)) break;
    if (o->check) {
      o->check = 0;
      o->widget->redraw();
    }
    if (o->style & WS_GROUP) break;
  }
  // Going forward, a button with WS_GROUP opens the next run and is left alone: with A (WS_GROUP),
  // B, C and D (WS_GROUP) in a row, a click on B clears C and stops at D.
  for (int i = index + 1; i < group->children(); ++i) {
    Record* o = FromWidget(group->child(i));
    if (!isRadio(o) || (o->style & WS_GROUP)) break;
    if (o->check) {
      o->check = 0;
      o->widget->redraw();
    }
  }
}

// What a button does when it is clicked (after the pressed state ended).
void ButtonClicked(Record* r) {
  // The check state changes before the notification, so a handler that calls GetCheck reads the
  // new value. Buttons of the non-automatic types are only notified; their state stays as it is
  // until SetCheck changes it.
  uint32_t type = r->style & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX) {
    r->check = r->check ? 0 : 1;
    r->widget->redraw();
  } else if (type == BS_AUTORADIOBUTTON) {
    r->check = 1;
    ClearOtherRadios(r);
    r->widget->redraw();
  }
  // This comes last because the handler may destroy the control; `r` is not touched afterwards.
  Notify(r, BN_CLICKED);
}

// A push button, which Return presses while it holds the focus. An owner-drawn button is
// not one: as in the classic dialog manager, Return there goes to the default button.
bool IsPushButton(const Record* r) {
  return r && r->kind == Kind::Control && r->control == ControlKind::PushButton;
}

bool IsDefaultButton(const Record* r) {
  // The button type is a number held in the masked bits, not a set of flags, so it is compared as
  // a whole. Unlike IsPushButton, this needs a non-null record.
  return r->kind == Kind::Control && r->control == ControlKind::PushButton &&
         (r->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// The default push buttons of `top` show whether Return presses them: they are drawn again
// whenever a push button takes or loses the focus.
void RedrawDefaultButtons(const Record* top) {
  // The table holds the controls of every top-level window, so each default button found is
  // matched against `top` before it is redrawn.
  for (auto& [handle, r] : ui_state.windows)
    if (IsDefaultButton(r.get()) && TopLevelOf(r.get()) == top) r->widget->redraw();
}

// The classic focus rectangle: a dotted line, every other pixel, around the inside of a
// button.
void DrawFocusRectangle(int x, int y, int w, int h) {
  if (w < 2 || h < 2) return;
  SetColour(0);
  // The top row runs from the left and the bottom row from the right: with w = 6 the top gets
  // pixels 0, 2 and 4, the bottom 5, 3 and 1.
  for (int i = 0; i < w; i += 2) {
    fl_point(x + i, y);
    fl_point(x + w - 1 - i, y + h - 1);
  }
  // Starting at 2 and stopping before h - 1 keeps the side dots off the top and bottom rows, which
  // are already drawn.
  for (int j = 2; j < h - 1; j += 2) {
    fl_point(x, y + h - 1 - j);
    fl_point(x + w - 1, y + j);
  }
}

// One class serves every kind of button; the record's control kind picks the drawing. The pressed
// and check states live in the record, not here, and a widget without a record draws nothing and
// refuses events.
class ButtonWidget : public Fl_Widget {
 public:
  ButtonWidget(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

  void draw() override {
    DrawControl(this, [this] { Draw(); });
  }
  int handle(int event) override {
    return HandleOutermost(WindowOf(this), [&] { return HandleEvent(event); });
  }

 private:
  void Draw() {
    Record* r = FromWidget(this);
    if (!r) return;
    // The edges go first, around the outside; Inner then gives the area left inside them, computed
    // with the same thicknesses by EdgeInset.
    DrawEdges(r);
    int x, y, w, h;
    Inner(r, x, y, w, h);
    switch (r->control) {
      case ControlKind::OwnerDraw: {
        // The clip keeps the program's own drawing inside the client area, so it cannot paint over
        // the edges or the neighbours.
        ClipScope clip(x, y, w, h);
        Canvas canvas(r->handle, x, y, w, h);
        DrawItem(r, canvas);
        // FLTK's line style is global. It is reset here in case the item's drawing changed it, or
        // the next widget would be drawn with it.
        fl_line_style(0);
        break;
      }
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        DrawCheck(r, x, y, w, h);
        break;
      default:
        DrawPush(r, x, y, w, h);
        break;
    }
  }

  int HandleEvent(int event) {
    Record* r = FromWidget(this);
    if (!r) return 0;
    switch (event) {
      case FL_ENTER:
      case FL_LEAVE:
      case FL_MOVE:
        // FLTK tracks the pointer over a widget only if it accepts FL_ENTER, so these events are
        // taken although nothing changes.
        return 1;
      case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
        // Taking FL_PUSH makes FLTK send the drags and the release here too, even when the pointer
        // has left the button. Nothing is clicked yet; that waits for the release.
        r->pressed = true;
        redraw();
        return 1;
      case FL_DRAG: {
        // The button comes up when the pointer leaves and goes down again when it returns, so a
        // release outside finds `pressed` false and does not click. It is redrawn only when that
        // state flips.
        bool inside = Fl::event_inside(this);
        if (inside != r->pressed) {
          r->pressed = inside;
          redraw();
        }
        return 1;
      }
      case FL_RELEASE:
        if (r->pressed) {
          // The state is cleared before the click is reported, so the button is already up while
          // the handler runs, for instance when that handler opens a dialog.
          r->pressed = false;
          redraw();
          ButtonClicked(r);
        }
        return 1;
      case FL_FOCUS:
      case FL_UNFOCUS:
        redraw();
        // A default button elsewhere in the window gains or loses its dark border when the focus
        // moves, so it must be repainted along with this one.
        RedrawDefaultButtons(TopLevelOf(r));
        // Returning 0 to FL_FOCUS refuses the focus, so a button without WS_TABSTOP cannot take
        // it.
        return (r->style & WS_TABSTOP) ? 1 : 0;
      case FL_KEYBOARD:
        // Space clicks at once, without the pressed look. Other keys, Return among them, are
        // refused here so that they can be handled elsewhere.
        if (Fl::event_key() == ' ') {
          ButtonClicked(r);
          return 1;
        }
        return 0;
    }
    return 0;
  }

  // The button that Return presses wears a dark border: the one that holds the focus, or
  // the default button while no push button of its window holds it. The one that holds the
  // focus shows the dotted focus rectangle inside too.
  void DrawPush(Record* r, int x, int y, int w, int h) {
    // A push button is opaque: where its resolved background is transparent it falls back to the
    // face colour.
    SetColour(ResolvedBack(r) == kTransparent ? kFace : ResolvedBack(r));
    fl_rectf(x, y, w, h);
    // Text or image moves one pixel right and down while the button is held.
    int shift = r->pressed ? 1 : 0;
    const bool focused = Fl::focus() == this;
    if (r->style & BS_FLAT) {
      Frame(x, y, w, h, r->pressed ? kDarkShadow : kShadow, r->pressed ? kHighlight : kDarkShadow);
    } else {
      int ex = x, ey = y, ew = w, eh = h;
      // ReturnButton is asked only for a default button that lacks the focus. It answers with the
      // focused push button if there is one, so the default button drops its border while another
      // would take Return.
      if (focused || (IsDefaultButton(r) && ReturnButton(TopLevelOf(r)) == r)) {
        Frame(x, y, w, h, 0, 0);
        // The 3D edge moves in by one pixel to make room for the border, so the button keeps its
        // outer size.
        ex += 1, ey += 1, ew -= 2, eh -= 2;
      }
      if (r->pressed)
        Sunken(ex, ey, ew, eh);
      else
        Raised(ex, ey, ew, eh);
    }
    if (focused) DrawFocusRectangle(x + 4, y + 4, w - 8, h - 8);
    if (r->image != Bitmap{}) {
      Point size = BitmapSize(r->image);
      fl_push_clip(x + 1, y + 1, w - 2, h - 2);
      // The image is centred at its own size and replaces the text. One larger than the button
      // starts outside it, at -5 for 40 pixels in 30, and the clip trims it inside the outermost
      // pixel line. A disabled button gets the greyed image.
      DrawImage(r->image, x + (w - size.x) / 2 + shift, y + (h - size.y) / 2 + shift, !r->enabled);
      fl_pop_clip();
    } else {
      ApplyFont(FontOf(r));
      SetColour(r->enabled ? ResolvedText(r) : kGrayText);
      DrawMnemonicText(r->text, x + shift, y + shift, w, h, FL_ALIGN_CENTER | FL_ALIGN_CLIP);
    }
  }

  void DrawCheck(Record* r, int x, int y, int w, int h) {
    FillBack(r, x, y, w, h);
    // The box is 13 pixels square at any control height and is centred vertically: with h = 17 it
    // starts 2 pixels down.
    const int box = 13;
    // BS_LEFTTEXT swaps the sides: the text starts at the left edge and the box stands at the
    // right end.
    bool boxRight = r->style & BS_LEFTTEXT;
    int bx = boxRight ? x + w - box : x, by = y + (h - box) / 2;
    if (r->control == ControlKind::CheckBox) {
      SetColour(0xFFFFFF);
      fl_rectf(bx, by, box, box);
      Sunken(bx, by, box, box);
      if (r->check) {
        SetColour(0);
        fl_line_style(FL_SOLID, 2);
        // The tick is one line through three points, two pixels thick. The style is reset right
        // after, or later lines would be thick as well.
        fl_line(bx + 3, by + 6, bx + 5, by + 9, bx + 10, by + 3);
        fl_line_style(0);
      }
    } else {
      SetColour(0xFFFFFF);
      // The disc is filled first and the outline drawn over it, so the fill cannot eat into the
      // ring.
      fl_pie(bx, by, box, box, 0, 360);
      SetColour(kShadow);
      fl_arc(bx, by, box, box, 0, 360);
      if (r->check) {
        SetColour(0);
        // A dot of 5 pixels set in by 4 is centred in the box: 4 + 5 + 4 = 13.
        fl_pie(bx + 4, by + 4, 5, 5, 0, 360);
      }
    }
    ApplyFont(FontOf(r));
    SetColour(r->enabled ? ResolvedText(r) : kGrayText);
    int tx = boxRight ? x : x + box + 4;
    // The text gets what the box and a gap of 4 leave: a control 100 wide has 83 pixels for it.
    DrawMnemonicText(r->text, tx, y, w - box - 4, h, FL_ALIGN_LEFT | FL_ALIGN_CLIP);
  }
};

// Serves the static kinds and the group box. The group box leaves Draw early because its frame
// depends on the height of its title, so neither DrawEdges nor Inner applies to it.
class LabelWidget : public Fl_Widget {
 public:
  LabelWidget(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

  void draw() override {
    DrawControl(this, [this] { Draw(); });
  }
  int handle(int event) override {
    return HandleOutermost(WindowOf(this), [&] { return HandleEvent(event); });
  }

 private:
  void Draw() {
    Record* r = FromWidget(this);
    if (!r) return;
    if (r->control == ControlKind::GroupBox) {
      DrawGroupBox(r);
      return;
    }
    DrawEdges(r);
    int x, y, w, h;
    Inner(r, x, y, w, h);
    if (r->control == ControlKind::Etched) {
      if ((r->style & SS_TYPEMASK) == SS_ETCHEDHORZ) {
        // A frame 2 pixels high is a dark row above a light one, which reads as a groove. The
        // control's own height does not matter here.
        Frame(x, y, w, 2, kShadow, kHighlight);
      } else {
        // For the other etched types a shadow outline with a light one just inside it goes around
        // the whole area.
        Frame(x, y, w, h, kShadow, kShadow);
        Frame(x + 1, y + 1, w - 2, h - 2, kHighlight, kHighlight);
      }
      return;
    }
    FillBack(r, x, y, w, h);
    // Long text or a large image is cut at the client area. The image is drawn at its own size
    // from the top left corner.
    ClipScope clip(x, y, w, h);
    if (r->control == ControlKind::Image) {
      DrawImage(r->image, x, y);
    } else {
      ApplyFont(FontOf(r));
      SetColour(r->enabled ? ResolvedText(r) : kGrayText);
      // FL_ALIGN_CENTER is zero in FLTK: with FL_ALIGN_TOP and neither left nor right set, the
      // text is centred across the top.
      Fl_Align align = FL_ALIGN_TOP | FL_ALIGN_INSIDE;
      uint32_t type = r->style & SS_TYPEMASK;
      if (type == SS_CENTER)
        align |= FL_ALIGN_CENTER;
      else if (type == SS_RIGHT)
        align |= FL_ALIGN_RIGHT;
      else
        align |= FL_ALIGN_LEFT;
      // SS_SIMPLE text is not wrapped at the control's width; the other types are.
      if (type != SS_SIMPLE) align |= FL_ALIGN_WRAP;
      // The final 0 turns off FLTK's '@' symbols, so an '@' in the text is shown as it stands. The
      // mnemonic switch is off here too, and an '&' is drawn like any other character.
      fl_draw(WithoutCarriageReturns(r->text).c_str(), x, y, w, h, align, nullptr, 0);
    }
  }

  int HandleEvent(int event) {
    Record* r = FromWidget(this);
    // Without SS_NOTIFY a label refuses events, so a click on it can go on to whatever else may
    // want it.
    if (!r || !(r->style & SS_NOTIFY) || r->control == ControlKind::GroupBox) return 0;
    switch (event) {
      case FL_ENTER:
      case FL_LEAVE:
      case FL_MOVE:
      case FL_PUSH:
      case FL_DRAG:
        return 1;
      case FL_RELEASE:
        // Fl::event_clicks() is not zero for the second click of a double click. A release outside
        // the label is taken but reports nothing.
        if (Fl::event_inside(this)) Notify(r, Fl::event_clicks() ? STN_DBLCLK : STN_CLICKED);
        return 1;
    }
    return 0;
  }

  void DrawGroupBox(Record* r) {
    ApplyFont(FontOf(r));
    int th = fl_height();
    // The frame starts halfway down the title: for a title 14 pixels high its top line is at y +
    // 7, and the height is cut by the same 7 so that the bottom stays at the control's edge.
    int mid = y() + th / 2;
    Frame(x(), mid, w(), h() - th / 2, kShadow, kHighlight);
    // The second frame lies one pixel inside the first with the colours swapped; together they
    // look like an etched groove.
    Frame(x() + 1, mid + 1, w() - 2, h() - th / 2 - 2, kHighlight, kShadow);
    if (r->text.empty()) return;
    int tw = 0, unusedHeight = 0;
    fl_draw_shortcut = 1;  // measured as drawn: an '&' marks a letter, it takes no room
    fl_measure(r->text.c_str(), tw, unusedHeight, 0);
    fl_draw_shortcut = 0;
    // The extra 2 pixels, with the fill starting at x + 7 and the text at x + 8, leave one pixel
    // free on both sides of the title where the fill covers the frame line.
    tw += 2;
    FillBack(r, x() + 7, y(), tw, th);
    SetColour(ResolvedText(r));
    DrawMnemonicText(r->text, x() + 8, y(), tw, th, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  }
};

// FLTK calls this when the user changes the text. The record's copy is updated before EN_CHANGE
// goes out, so a handler that reads it finds the new text.
void EditChanged(Fl_Widget* widget, void*) {
  OutermostDispatch(WindowOf(widget), [widget] {
    Record* r = FromWidget(widget);
    if (!r) return;
    r->text = static_cast<Fl_Input*>(widget)->value();
    Notify(r, EN_CHANGE);
  });
}

// An edit box. FLTK's input draws its text from the left; ES_CENTER and ES_RIGHT place a
// text narrower than the box in the middle or at the right (a wider one scrolls from the
// left, as it does in any edit box), and clicks are read against the text where it is.
class EditWidget : public Fl_Input {
 public:
  EditWidget(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {
    // The callback runs on each change made by the user, not just when the box is left. Setting
    // the value from code does not run it, so RefreshControl causes no EN_CHANGE this way.
    when(FL_WHEN_CHANGED);
    callback(EditChanged);
  }

  void draw() override {
    DrawControl(this, [this] { Draw(); });
  }
  int handle(int event) override {
    return HandleOutermost(WindowOf(this), [&] { return HandleEvent(event); });
  }

 private:
  void Draw() {
    const int shift = TextShift();
    // FLTK's own partial drawing is used only when the text is unshifted now and was so at the
    // last paint. A shift left over from then needs the full repaint below to wipe the old text.
    if (shift == 0 && drawnShift_ == 0) {
      Fl_Input::draw();
      return;
    }
    // The text moves as it grows or shrinks: the whole field is painted again.
    drawnShift_ = shift;
    // This sets the damage to FL_DAMAGE_ALL, so drawtext paints the whole text and not just the
    // part FLTK believes has changed.
    clear_damage(FL_DAMAGE_ALL);
    const Fl_Boxtype b = box();
    draw_box(b, color());
    // The width shrinks by the shift, so the moved text still ends at the field's right edge.
    drawtext(x() + Fl::box_dx(b) + shift, y() + Fl::box_dy(b), w() - Fl::box_dw(b) - shift,
             h() - Fl::box_dh(b));
  }

  int HandleEvent(int event) {
    const bool mouse = event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE;
    const int shift = mouse ? TextShift() : 0;
    // Fl_Input turns the pointer's x into a place in the text as if the text were unshifted. With
    // a shift of 20, a click at 50 is read as 30. The global is put back afterwards for whoever
    // reads the event next.
    Fl::e_x -= shift;
    int used = Fl_Input::handle(event);
    Fl::e_x += shift;
    Record* r = FromWidget(this);
    if (r && (event == FL_FOCUS || event == FL_UNFOCUS))
      Notify(r, event == FL_FOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
    return used;
  }

  // How far the text stands right of where FLTK would draw it.
  int TextShift() const {
    const Record* r = FromWidget(this);
    const uint32_t align = r ? r->style & (ES_CENTER | ES_RIGHT) : ES_LEFT;
    if (align == ES_LEFT) return 0;
    // fl_width measures in the current drawing font, so the box's own font must be set first.
    fl_font(textfont(), textsize());
    const int inside = w() - Fl::box_dw(box());
    const int text = static_cast<int>(fl_width(value()) + 0.5);
    // Text that leaves no room for the caret is not shifted, which hands it back to FLTK's normal
    // scrolling.
    if (text + kCaretRoom >= inside) return 0;
    // With 100 pixels inside and a text of 40, centring gives 60 / 2 - 1 = 29, and FLTK's own
    // pixel brings the start to 30; right alignment gives 100 - 4 - 40 = 56. If both style bits
    // are set, the text goes to the right.
    return align == ES_CENTER ? (inside - text) / 2 - kTextOffset : inside - kCaretRoom - text;
  }

  // FLTK draws the text a pixel right of the field's edge, and keeps the caret's room
  // after its end.
  static constexpr int kTextOffset = 1, kCaretRoom = 4;
  int drawnShift_ = 0;
};

void ComboPicked(Fl_Widget* widget, void*) {
  OutermostDispatch(WindowOf(widget), [widget] {
    Record* r = FromWidget(widget);
    if (!r) return;
    r->selection = static_cast<Fl_Choice*>(widget)->value();
    // The handler of the first notification may destroy the control, so the handle is kept and the
    // record looked up again before the second.
    Window handle = r->handle;
    Notify(r, CBN_SELENDOK);
    if ((r = Find(handle))) Notify(r, CBN_SELCHANGE);
  });
}

// A drop-down list. Closed, it shows the chosen item in the colours its dialog gives it;
// opened, its list takes the system's list colours: black items on white, the chosen one
// highlighted, whatever the dialog's colours.
class ComboWidget : public Fl_Choice {
 public:
  ComboWidget(int x, int y, int w, int h) : Fl_Choice(x, y, w, h) {
    // Picking the item already shown also runs the callback, so both notifications go out in that
    // case too.
    when(FL_WHEN_RELEASE_ALWAYS);
    callback(ComboPicked);
    color(FL_WHITE);
    selection_color(FL_SELECTION_COLOR);
  }
  void SetItems(const std::vector<std::string>& items, const FontRecord& font) {
    // The extra entry has no text and marks the end of the menu for FLTK.
    entries_.assign(items.size() + 1, Fl_Menu_Item{});
    for (size_t i = 0; i < items.size(); ++i) {
      // The entries point into the caller's strings and do not own them. They hold only until
      // `items` changes, so SyncItems has to follow each change to the record's list.
      entries_[i].text = items[i].c_str();
      entries_[i].labelfont_ = static_cast<Fl_Font>(font.face);
      entries_[i].labelsize_ = static_cast<Fl_Fontsize>(font.size);
      entries_[i].labelcolor_ = FL_BLACK;
    }
    // FLTK uses this array in place, so `entries_` must live as long as the menu and be set again
    // whenever it is refilled.
    menu(entries_.data());
  }
  void SetClosedColours(Fl_Color text, Fl_Color back) {
    closedText_ = text;
    closedBack_ = back;
  }

  // FLTK paints the shown item's field in the text-background colour and only the arrow
  // button in the control's colour; a coloured drop-down list shows its field, too, in
  // its background colour. The list colours come back once it is drawn.
  void draw() override {
    DrawControl(this, [this] { Draw(); });
  }

 private:
  void Draw() {
    // Fl::set_color changes a palette entry shared by all widgets. The old value is saved here and
    // put back at the end of this draw, or other fields would take on this control's colour.
    const Fl_Color field = Fl::get_color(FL_BACKGROUND2_COLOR);
    Fl::set_color(FL_BACKGROUND2_COLOR, Fl::get_color(closedBack_));
    color(closedBack_);
    SetItemColour(closedText_);
    Fl_Choice::draw();
    SetItemColour(FL_BLACK);
    color(FL_WHITE);
    Fl::set_color(FL_BACKGROUND2_COLOR, field);
  }

  void SetItemColour(Fl_Color colour) {
    for (Fl_Menu_Item& entry : entries_)
      entry.labelcolor_ = colour;
  }

  std::vector<Fl_Menu_Item> entries_;
  Fl_Color closedText_ = FL_BLACK, closedBack_ = FL_WHITE;
};

void ListChanged(Fl_Widget* widget, void*) {
  OutermostDispatch(WindowOf(widget), [widget] {
    Record* r = FromWidget(widget);
    if (!r) return;
    // Browser lines count from 1 and 0 means none, so no choice becomes -1, as in the record.
    int index = static_cast<Fl_Hold_Browser*>(widget)->value() - 1;
    bool notify = r->style & LBS_NOTIFY;
    // The first click of a double click has already stored the selection, so the second finds the
    // same row and is reported as LBN_DBLCLK. A plain click on the chosen row reports nothing.
    if (index == r->selection && Fl::event_clicks() && index >= 0) {
      if (notify) Notify(r, LBN_DBLCLK);
    } else if (index != r->selection) {
      // The selection is stored even without LBS_NOTIFY, so GetCurSel is right for a list that
      // sends no notifications.
      r->selection = index;
      if (notify) Notify(r, LBN_SELCHANGE);
    }
  });
}

// A list box, in rows of the classic list box: as high as a line of the dialog font (13
// pixels for the 11-pixel face, where FLTK would take 14). Unless it has
// LBS_NOINTEGRALHEIGHT it shows whole rows only: its height shrinks to a whole number of
// rows, so the layouts made for it end where they were made to end, clear of the controls
// below.
class ListWidget : public Fl_Hold_Browser {
 public:
  ListWidget(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h), askedHeight_(h) {
    // This turns off FLTK's '@' formatting, so items starting with it are shown as written.
    format_char(0);
    // FL_WHEN_NOT_CHANGED is needed for double clicks: the second click does not change the choice
    // and would otherwise not reach ListChanged.
    when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
    callback(ListChanged);
  }

  void resize(int x, int y, int w, int h) override {
    // The height asked for is kept apart from the shrunk one. A later font change is then worked
    // out from the original and the list does not shrink a little more every time.
    askedHeight_ = h;
    Fl_Hold_Browser::resize(x, y, w, ShownHeight());
  }
  // Applies the rule to the height asked for, in the list's present font.
  void KeepWholeRows() { Fl_Hold_Browser::resize(x(), y(), w(), ShownHeight()); }

 protected:
  int item_height(void*) const override { return RowHeight(); }

 private:
  int RowHeight() const { return textsize() + 2; }
  int ShownHeight() const {
    const Record* r = FromWidget(this);
    if (!r || (r->style & LBS_NOINTEGRALHEIGHT)) return askedHeight_;
    const int frame = Fl::box_dh(box());
    // In the 11-pixel font a row takes 13. A height of 100 with a frame of 4 leaves 96, which is 7
    // rows, so the list becomes 7 * 13 + 4 = 95 high.
    const int rows = (askedHeight_ - frame) / RowHeight();
    // A list too low for even one row keeps the height asked for.
    return rows >= 1 ? rows * RowHeight() + frame : askedHeight_;
  }

  int askedHeight_;
};

// A horizontal trackbar: a channel and a thumb; clicks beside the thumb page, the thumb
// drags, the arrow keys step.
class TrackbarWidget : public Fl_Widget {
 public:
  TrackbarWidget(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

  void draw() override {
    DrawControl(this, [this] { Draw(); });
  }
  int handle(int event) override {
    return HandleOutermost(WindowOf(this), [&] { return HandleEvent(event); });
  }

  void Draw() {
    Record* r = FromWidget(this);
    if (!r) return;
    DrawEdges(r);
    int x, y, w, h;
    Inner(r, x, y, w, h);
    FillBack(r, x, y, w, h);
    int cy = y + h / 2;
    // The channel is 4 pixels high and reaches 2 pixels past the thumb's centre at both ends: with
    // w = 200 it starts at x + 6 and is 188 wide.
    Sunken(x + kMargin - 2, cy - 2, w - 2 * kMargin + 4, 4);
    int tx = ThumbCentre(r);
    // The thumb leaves a pixel above and below but stays between 6 and 18 high: h = 16 gives 14, h
    // = 30 gives 18.
    int th = std::max(6, std::min(h - 2, 18));
    SetColour(kFace);
    fl_rectf(tx - kThumb / 2, cy - th / 2, kThumb, th);
    Raised(tx - kThumb / 2, cy - th / 2, kThumb, th);
    if (Fl::focus() == this) {
      SetColour(0);
      fl_line_style(FL_DOT);
      fl_rect(x, y, w, h);
      fl_line_style(0);
    }
  }

  int HandleEvent(int event) {
    Record* r = FromWidget(this);
    if (!r) return 0;
    switch (event) {
      case FL_ENTER:
      case FL_LEAVE:
      case FL_MOVE:
        return 1;
      case FL_FOCUS:
      case FL_UNFOCUS:
        redraw();
        return 1;
      case FL_PUSH: {
        take_focus();
        int tx = ThumbCentre(r);
        // A press within 5 pixels of the centre takes hold of the thumb. Anywhere else moves one
        // page towards the pointer, and holding the button does not repeat it.
        if (std::abs(Fl::event_x() - tx) <= kThumb / 2) {
          dragging_ = true;
          return 1;
        }
        Step(r, Fl::event_x() < tx ? TB_PAGEUP : TB_PAGEDOWN);
        return 1;
      }
      case FL_DRAG:
        if (dragging_) {
          int pos = PositionAt(r, Fl::event_x());
          // The program hears of a drag only when the pointer reaches another position, not for
          // every pixel. The record is updated first, so a handler that asks for the position gets
          // the new one.
          if (pos != r->position) {
            r->position = pos;
            redraw();
            NotifyScroll(r, TB_THUMBTRACK, pos);
          }
        }
        return 1;
      case FL_RELEASE: {
        // The first notification may destroy the trackbar, so its record is looked up again for
        // the second. TB_ENDTRACK also follows a press that paged.
        Window handle = r->handle;
        if (dragging_) {
          dragging_ = false;
          NotifyScroll(r, TB_THUMBPOSITION, r->position);
        }
        if ((r = Find(handle))) NotifyScroll(r, TB_ENDTRACK, 0);
        return 1;
      }
      case FL_KEYBOARD: {
        int code = -1;
        switch (Fl::event_key()) {
          case FL_Left:
          case FL_Up:
            code = TB_LINEUP;
            break;
          case FL_Right:
          case FL_Down:
            code = TB_LINEDOWN;
            break;
          case FL_Page_Up:
            code = TB_PAGEUP;
            break;
          case FL_Page_Down:
            code = TB_PAGEDOWN;
            break;
          case FL_Home:
            code = TB_TOP;
            break;
          case FL_End:
            code = TB_BOTTOM;
            break;
        }
        // -1 stands for a key that is not the trackbar's; refusing it leaves it to others. The
        // test relies on none of the TB_ codes used above being negative.
        if (code < 0) return 0;
        Window handle = r->handle;
        Step(r, code);
        // A key step ends with TB_ENDTRACK just as a mouse action does, so a handler that waits
        // for the end of a change works for both.
        if ((r = Find(handle))) NotifyScroll(r, TB_ENDTRACK, 0);
        return 1;
      }
    }
    return 0;
  }

  // Moves the thumb as the request code asks and notifies the dialog.
  static void Step(Record* r, int code) {
    int pos = r->position;
    switch (code) {
      case TB_LINEUP:
        pos -= 1;
        break;
      case TB_LINEDOWN:
        pos += 1;
        break;
      case TB_PAGEUP:
        pos -= r->pageSize;
        break;
      case TB_PAGEDOWN:
        pos += r->pageSize;
        break;
      case TB_TOP:
        pos = r->rangeMin;
        break;
      case TB_BOTTOM:
        pos = r->rangeMax;
        break;
    }
    // Paging by 10 from 95 in 0..100 stops at 100. std::clamp needs ordered bounds, so a maximum
    // below the minimum is replaced by the minimum.
    r->position = std::clamp(pos, r->rangeMin, std::max(r->rangeMin, r->rangeMax));
    r->widget->redraw();
    // The program is notified even when the thumb was already at the end and did not move.
    NotifyScroll(r, code, 0);
  }

 private:
  // The thumb's centre stays kMargin from either end. This exceeds half the thumb, so the thumb is
  // not cut off at the extremes.
  static constexpr int kMargin = 8, kThumb = 10;

  int ThumbCentre(const Record* r) const {
    int x, y, w, h;
    Inner(r, x, y, w, h);
    int span = std::max(1, r->rangeMax - r->rangeMin);
    // With w = 216 the centre travels 200 pixels: position 25 in 0..100 lies at x + 8 + 50. The
    // span is at least 1, so an empty range does not divide by zero.
    return x + kMargin + (r->position - r->rangeMin) * (w - 2 * kMargin) / span;
  }
  int PositionAt(const Record* r, int px) const {
    int x, y, w, h;
    Inner(r, x, y, w, h);
    int usable = std::max(1, w - 2 * kMargin);
    long long span = r->rangeMax - r->rangeMin;
    // The inverse of ThumbCentre, rounded to the nearest position: doubling and adding `usable`
    // adds a half before the division. In 0..10 over 200 pixels, 50 pixels along gives (1000 +
    // 200) / 400 = 3, and 49 gives 2.
    long long pos = r->rangeMin + ((px - x - kMargin) * span * 2 + usable) / (2LL * usable);
    return static_cast<int>(std::clamp<long long>(pos, r->rangeMin, r->rangeMax));
  }

  bool dragging_ = false;
};

// A scroll bar: arrows at both ends, a thumb of fixed size. It does not move by itself:
// the window sets the position it wants after each request (the thumb follows a drag).
class ScrollBarWidget : public Fl_Widget {
 public:
  // The bar keeps its owner's handle, not a pointer, and looks the record up at each use, so it
  // can tell when the owner is gone. `window` decides which state it reads and how its requests
  // are sent.
  ScrollBarWidget(Record* owner, bool window, bool vertical, int x, int y, int w, int h)
      : Fl_Widget(x, y, w, h), owner_(owner->handle), window_(window), vertical_(vertical) {}

  // The range and position: the window's bar, or the control's own.
  ScrollState State() const {
    Record* o = Find(owner_);
    if (!o) return {};
    return window_ ? (vertical_ ? o->vscrollState : o->hscrollState) : o->scroll;
  }
  bool Enabled() const {
    ScrollState s = State();
    // A range with a single value leaves nothing to scroll: the arrows are greyed, no thumb is
    // drawn and clicks have no effect.
    return s.maximum > s.minimum;
  }

  void draw() override {
    DrawControl(this, [this] { Draw(); });
  }
  int handle(int event) override {
    return HandleOutermost(owner_, [&] { return HandleEvent(event); });
  }

  void Draw() {
    SetColour(kLight);
    fl_rectf(x(), y(), w(), h());
    int t = Thickness();
    DrawArrow(ArrowRect(false), false);
    DrawArrow(ArrowRect(true), true);
    if (!Enabled()) return;
    // During a drag the thumb follows trackPos_, even if the owner does not set the position until
    // the release. Otherwise the owner's state decides.
    int start = ThumbStart(dragging_ ? trackPos_ : State().position);
    int tx = vertical_ ? x() : start, ty = vertical_ ? start : y();
    SetColour(kFace);
    fl_rectf(tx, ty, t, t);
    Raised(tx, ty, t, t);
  }

  int HandleEvent(int event) {
    // A disabled bar still takes the press, so that the click does not pass to something else, but
    // it refuses the other events.
    if (!Enabled()) return event == FL_PUSH;
    int along = vertical_ ? Fl::event_y() : Fl::event_x();
    switch (event) {
      case FL_PUSH: {
        int start = ThumbStart(State().position), t = Thickness();
        int lo = vertical_ ? y() : x(), hi = lo + (vertical_ ? h() : w());
        // The arrows are tested before the track. For a horizontal bar at 0, 200 wide and 16 thick
        // with the thumb at 60: 0..15 is line up, 16..59 page up, 60..75 takes the thumb, 76..183
        // is page down and 184..199 line down.
        if (along < lo + t)
          Request(SB_LINEUP, 0);
        else if (along >= hi - t)
          Request(SB_LINEDOWN, 0);
        else if (along < start)
          Request(SB_PAGEUP, 0);
        else if (along >= start + t)
          Request(SB_PAGEDOWN, 0);
        else {
          dragging_ = true;
          // The place where the thumb was taken is remembered, so it does not jump to put its edge
          // under the pointer.
          grab_ = along - start;
          trackPos_ = State().position;
        }
        return 1;
      }
      case FL_DRAG:
        if (dragging_) {
          int pos = PositionAt(along - grab_);
          if (pos != trackPos_) {
            trackPos_ = pos;
            redraw();
            Request(SB_THUMBTRACK, pos);
          }
        }
        return 1;
      case FL_RELEASE:
        if (dragging_) {
          // From here on the thumb is drawn at the owner's position again. If the owner ignores
          // SB_THUMBPOSITION, it goes back to where it was.
          dragging_ = false;
          redraw();
          Request(SB_THUMBPOSITION, trackPos_);
        }
        // SB_ENDSCROLL follows any press on an enabled bar, whether it was an arrow, a page or a
        // drag.
        Request(SB_ENDSCROLL, 0);
        return 1;
    }
    return 0;
  }

  void Request(int code, int pos) {
    Record* o = Find(owner_);
    if (!o) return;
    // A scroll bar control notifies through NotifyScroll; a window's own bar sends its owner
    // WM_VSCROLL or WM_HSCROLL directly.
    if (!window_) {
      NotifyScroll(o, code, pos);
      return;
    }
    Message m;
    m.msg = vertical_ ? WM_VSCROLL : WM_HSCROLL;
    m.code = code;
    m.pos = pos;
    Send(o, m);
  }

 private:
  int Thickness() const { return vertical_ ? w() : h(); }
  // The arrows are squares as wide as the bar is thick; `end` picks the one at the bottom or
  // right.
  Rect ArrowRect(bool end) const {
    int t = Thickness();
    if (vertical_)
      return end ? Rect{x(), y() + h() - t, x() + t, y() + h()} : Rect{x(), y(), x() + t, y() + t};
    return end ? Rect{x() + w() - t, y(), x() + w(), y() + t} : Rect{x(), y(), x() + t, y() + t};
  }
  void DrawArrow(const Rect& a, bool end) const {
    SetColour(kFace);
    fl_rectf(a.left, a.top, a.Width(), a.Height());
    Raised(a.left, a.top, a.Width(), a.Height());
    SetColour(Enabled() ? 0 : kShadow);
    int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
    if (vertical_) {
      // The base lies at cy - d and the tip at cy + d, so the sign of d turns the triangle: 2
      // points down, -2 points up.
      int d = end ? 2 : -2;
      fl_polygon(cx - 4, cy - d, cx + 4, cy - d, cx, cy + d);
    } else {
      int d = end ? 2 : -2;
      fl_polygon(cx - d, cy - 4, cx - d, cy + 4, cx + d, cy);
    }
  }
  // How far the start of the thumb can travel: the length less two arrows and the thumb itself,
  // 200 - 3 * 16 = 152. It is at least 1 because PositionAt divides by it.
  int TrackLength() const { return std::max(1, (vertical_ ? h() : w()) - 3 * Thickness()); }
  // Both callers test Enabled() first, so the bounds given to std::clamp are in order. With a
  // track of 152, position 50 of 0..100 is offset by 76. The product is 64-bit, as a wide range
  // times the track can exceed an int.
  int ThumbStart(int pos) const {
    ScrollState s = State();
    long long span = std::max(1, s.maximum - s.minimum);
    int offset = static_cast<int>((std::clamp(pos, s.minimum, s.maximum) - s.minimum) *
                                  static_cast<long long>(TrackLength()) / span);
    return (vertical_ ? y() : x()) + Thickness() + offset;
  }
  int PositionAt(int thumbStart) const {
    ScrollState s = State();
    long long offset = thumbStart - (vertical_ ? y() : x()) - Thickness();
    // The inverse of ThumbStart, rounded to the nearest position. A pointer dragged past either
    // end is held to the range by the clamp below.
    long long pos =
        s.minimum + (offset * (s.maximum - s.minimum) * 2 + TrackLength()) / (2LL * TrackLength());
    return static_cast<int>(std::clamp<long long>(pos, s.minimum, s.maximum));
  }

  Window owner_;
  bool window_, vertical_;
  bool dragging_ = false;
  // Both have a meaning only while `dragging_` is true; the press that starts a drag sets them.
  int grab_ = 0, trackPos_ = 0;
};

// The record is the master copy of the items and the selection, and this pushes both to the
// widget. Items go first, since the selection is an index into them. Setting a value this way runs
// no callback, so the program is not notified.
void SyncItems(Record* r) {
  FontRecord font = FontInfo(r);
  if (r->control == ControlKind::Combo) {
    auto* combo = static_cast<ComboWidget*>(r->widget);
    combo->SetItems(r->items, font);
    combo->value(r->selection);
  } else if (r->control == ControlKind::List) {
    auto* list = static_cast<ListWidget*>(r->widget);
    list->clear();
    for (const std::string& item : r->items)
      list->add(item.c_str());
    list->value(r->selection + 1);
  }
}

Record* ControlOf(Window window, ControlKind a, ControlKind b = ControlKind::Label) {
  Record* r = Find(window);
  return r && r->kind == Kind::Control && (r->control == a || r->control == b) ? r : nullptr;
}

}  // namespace

// The thicknesses here must match what DrawEdges paints, or the contents would overlap the edge or
// leave a gap. A control with all four edges has 3 + 2 + 1 + 1 = 7 pixels.
int EdgeInset(const Record* r) {
  if (r->kind != Kind::Control) return 0;
  if (DrawnByFltk(r)) return Fl::box_dx(BoxFor(r));
  if (r->control == ControlKind::GroupBox) return 0;
  int inset = 0;
  if (r->exStyle & WS_EX_DLGMODALFRAME) inset += 3;
  if (r->exStyle & WS_EX_CLIENTEDGE) inset += 2;
  if ((r->exStyle & WS_EX_STATICEDGE) || (IsStaticKind(r) && (r->style & SS_SUNKEN))) inset += 1;
  if (r->style & WS_BORDER) inset += 1;
  return inset;
}

// The edges are nested from the outside in, and the rectangle shrinks by the thickness of each
// before the next is drawn.
void DrawEdges(const Record* r) {
  int x = r->widget->x(), y = r->widget->y(), w = r->widget->w(), h = r->widget->h();
  if (r->exStyle & WS_EX_DLGMODALFRAME) {
    Raised(x, y, w, h);
    // Raised covers the two outer pixels of the dialog frame; this ring in the face colour is the
    // third, which makes up the 3 that EdgeInset counts.
    Frame(x + 2, y + 2, w - 4, h - 4, kFace, kFace);
    x += 3, y += 3, w -= 6, h -= 6;
  }
  if (r->exStyle & WS_EX_CLIENTEDGE) {
    Sunken(x, y, w, h);
    x += 2, y += 2, w -= 4, h -= 4;
  }
  if ((r->exStyle & WS_EX_STATICEDGE) || (IsStaticKind(r) && (r->style & SS_SUNKEN))) {
    Frame(x, y, w, h, kShadow, kHighlight);
    x += 1, y += 1, w -= 2, h -= 2;
  }
  if (r->style & WS_BORDER) Frame(x, y, w, h, 0, 0);
}

// The new widget is returned but not stored in the record. The caller has to set r->widget before
// RefreshControl, which works through it.
Fl_Widget* MakeControlWidget(Record* r, int x, int y, int w, int h) {
  Fl_Widget* widget = nullptr;
  switch (r->control) {
    case ControlKind::PushButton:
    case ControlKind::OwnerDraw:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      widget = new ButtonWidget(x, y, w, h);
      break;
    case ControlKind::Label:
    case ControlKind::Image:
    case ControlKind::Etched:
    case ControlKind::GroupBox:
      widget = new LabelWidget(x, y, w, h);
      break;
    case ControlKind::Edit:
      widget = new EditWidget(x, y, w, h);
      break;
    case ControlKind::Combo:
      widget = new ComboWidget(x, y, w, h);
      break;
    case ControlKind::List: {
      auto* list = new ListWidget(x, y, w, h);
      list->has_scrollbar((r->style & LBS_DISABLENOSCROLL) ? Fl_Browser_::VERTICAL_ALWAYS
                                                           : Fl_Browser_::VERTICAL);
      widget = list;
      break;
    }
    case ControlKind::Trackbar:
      widget = new TrackbarWidget(x, y, w, h);
      break;
    case ControlKind::ScrollBar:
      // The constructor copies r->handle, so the record must have its handle by now.
      widget = new ScrollBarWidget(r, false, r->style & SBS_VERT, x, y, w, h);
      break;
  }
  widget->user_data(r);
  if (DrawnByFltk(r)) widget->box(BoxFor(r));
  // Edit boxes, lists and trackbars can be reached with the keyboard even without WS_TABSTOP;
  // other controls need that style.
  if (r->style & WS_TABSTOP || r->control == ControlKind::Edit ||
      r->control == ControlKind::Combo || r->control == ControlKind::List ||
      r->control == ControlKind::Trackbar) {
    widget->set_visible_focus();
  } else {
    widget->clear_visible_focus();
  }
  return widget;
}

// Makes the bar that belongs to a window rather than a control: it reads the owner's vscrollState
// or hscrollState and sends its requests there as messages.
Fl_Widget* MakeScrollBar(Record* owner, bool vertical, int x, int y, int w, int h) {
  return new ScrollBarWidget(owner, true, vertical, x, y, w, h);
}

void RefreshControl(Record* r) {
  FontRecord font = FontInfo(r);
  switch (r->control) {
    case ControlKind::Edit: {
      auto* edit = static_cast<EditWidget*>(r->widget);
      // The text is set only when it differs, because setting it moves the caret and drops the
      // user's selection.
      if (r->text != edit->value()) edit->value(r->text.c_str());
      edit->color(FlColour(ResolvedBack(r)));
      edit->textcolor(FlColour(ResolvedText(r)));
      edit->textfont(static_cast<Fl_Font>(font.face));
      edit->textsize(static_cast<Fl_Fontsize>(font.size));
      edit->readonly((r->style & ES_READONLY) != 0);
      break;
    }
    case ControlKind::Combo:
    case ControlKind::List: {
      auto* menu = dynamic_cast<ComboWidget*>(r->widget);
      if (menu) {
        menu->SetClosedColours(FlColour(ResolvedText(r)), FlColour(ResolvedBack(r)));
        menu->textfont(static_cast<Fl_Font>(font.face));
        menu->textsize(static_cast<Fl_Fontsize>(font.size));
      } else {
        auto* list = static_cast<ListWidget*>(r->widget);
        list->color(FlColour(ResolvedBack(r)));
        list->textcolor(FlColour(ResolvedText(r)));
        list->textfont(static_cast<Fl_Font>(font.face));
        list->textsize(static_cast<Fl_Fontsize>(font.size));
        // The row height depends on the text size, so this has to come after the font is set.
        list->KeepWholeRows();
      }
      // The entries of a drop-down list each carry the font, so a change of font means filling
      // them again, not just setting textsize.
      SyncItems(r);
      break;
    }
    default:
      break;
  }
  if (ResolvedBack(r) == kTransparent && r->parent) {
    // Nothing is painted behind the text: the parent repaints the area first.
    Fl_Widget* w = r->widget;
    if (r->parent->kind == Kind::TopLevel) {
      Point o = ClientOrigin(r->parent);
      // The area is given in the parent's client coordinates: a control at x = 110, 50 wide, with
      // the client origin at 10, covers 100 to 150.
      Rect area{w->x() - o.x, w->y() - o.y, w->x() - o.x + w->w(), w->y() - o.y + w->h()};
      InvalidateRect(r->parent->handle, &area, true);
    } else {
      r->parent->widget->damage(FL_DAMAGE_USER2);
    }
  } else {
    r->widget->redraw();
  }
}

// Clicks a control without the mouse, through the same ButtonClicked, so check and radio states
// change and BN_CLICKED goes out as for a real click. Disabled controls are left alone, and labels
// answer only with SS_NOTIFY.
void ClickButton(Record* r) {
  if (r->kind != Kind::Control || !r->enabled) return;
  switch (r->control) {
    case ControlKind::PushButton:
    case ControlKind::OwnerDraw:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      ButtonClicked(r);
      break;
    case ControlKind::Label:
    case ControlKind::Image:
      if (r->style & SS_NOTIFY) Notify(r, STN_CLICKED);
      break;
    default:
      break;
  }
}

Record* ReturnButton(Record* top) {
  Record* focused = FromWidget(Fl::focus());
  // An enabled push button holding the focus in this window wins over the default button. The
  // record must belong to the focused widget itself.
  if (IsPushButton(focused) && focused->widget == Fl::focus() && TopLevelOf(focused) == top &&
      focused->enabled)
    return focused;
  // Otherwise the first default button that is enabled and visible is taken; visible_r() also asks
  // whether its parents are shown. The result is null when there is none.
  for (auto& [handle, r] : ui_state.windows)
    if (IsDefaultButton(r.get()) && TopLevelOf(r.get()) == top && r->enabled &&
        r->widget->visible_r())
      return r.get();
  return nullptr;
}

void TrackbarStep(Record* r, int code) {
  TrackbarWidget::Step(r, code);
}

bool LessIgnoringCase(std::string_view a, std::string_view b) {
  // Works on single bytes: "apple" sorts before "Banana", and a text before a longer one that
  // begins with it. The casts matter because std::tolower is undefined for negative char values.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace detail

using namespace detail;

std::string GetWindowText(Window window) {
  Record* r = Find(window);
  if (!r) return {};
  // For an edit box the widget holds the text as it stands at this moment, so it is read there and
  // not from the record.
  if (r->kind == Kind::Control && r->control == ControlKind::Edit)
    return static_cast<Fl_Input*>(r->widget)->value();
  return r->text;
}

void SetCheck(Window button, int state) {
  // Sets the state alone: no notification goes out, and checking a radio button does not clear the
  // others of its run.
  if (Record* r = ControlOf(button, ControlKind::CheckBox, ControlKind::RadioButton)) {
    r->check = state;
    r->widget->redraw();
  }
}

int GetCheck(Window button) {
  Record* r = ControlOf(button, ControlKind::CheckBox, ControlKind::RadioButton);
  return r ? r->check : 0;
}

namespace {

bool IsSorted(const Record* r) {
  // List boxes and drop-down lists have separate sort bits, so the kind decides which one is read.
  return r->style & (r->control == ControlKind::List ? LBS_SORT : CBS_SORT);
}

}  // namespace

int AddString(Window list, std::string_view text) {
  Record* r = ControlOf(list, ControlKind::Combo, ControlKind::List);
  if (!r) return -1;
  // A sorted list puts the text after every item that does not sort after it.
  auto at = IsSorted(r) ? std::upper_bound(r->items.begin(), r->items.end(), text,
                                           [](std::string_view t, const std::string& item) {
                                             return LessIgnoringCase(t, item);
                                           })
                        : r->items.end();
  // The index is taken before the insertion, which makes `at` invalid.
  const int index = static_cast<int>(at - r->items.begin());
  r->items.insert(at, std::string(text));
  // The same item stays chosen: with selection 2, an insertion at 1 makes it 3 and one at 3 leaves
  // it. No selection is -1, below any index, and stays so.
  if (r->selection >= index) ++r->selection;
  SyncItems(r);
  return index;
}

void AddStrings(Window list, std::vector<std::string> texts) {
  Record* r = ControlOf(list, ControlKind::Combo, ControlKind::List);
  if (!r || texts.empty()) return;
  if (!IsSorted(r)) {
    // Appending moves no existing item, so the selection stays right. The widget is refilled once
    // for the whole batch.
    std::move(texts.begin(), texts.end(), std::back_inserter(r->items));
    SyncItems(r);
    return;
  }
  // One AddString per text puts equal texts in the order they came, after the equal items
  // already listed, and moves the selection down by the texts that sort before it.
  std::stable_sort(texts.begin(), texts.end(), LessIgnoringCase);
  if (r->selection >= 0) {
    const std::string& selected = r->items[static_cast<size_t>(r->selection)];
    // This counts the new texts that sort before the chosen one. With "b", "d" and "d" chosen,
    // adding "a", "d", "e" counts 1, so the selection goes from 1 to 2, where the old "d" stands
    // in "a", "b", "d", "d", "e". It must run before the items are moved away.
    r->selection += static_cast<int>(
        std::lower_bound(texts.begin(), texts.end(), selected, LessIgnoringCase) - texts.begin());
  }
  std::vector<std::string> merged;
  merged.reserve(r->items.size() + texts.size());
  // On equal texts std::merge takes the first range first, so the items already listed stay ahead.
  // It needs both ranges sorted by the same comparison.
  std::merge(std::make_move_iterator(r->items.begin()), std::make_move_iterator(r->items.end()),
             std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()),
             std::back_inserter(merged), LessIgnoringCase);
  r->items = std::move(merged);
  SyncItems(r);
}

void ResetContent(Window list) {
  if (Record* r = ControlOf(list, ControlKind::Combo, ControlKind::List)) {
    r->items.clear();
    // The old index would point past the end of the empty list, so the selection is dropped along
    // with the items.
    r->selection = -1;
    SyncItems(r);
  }
}

void SetCurSel(Window list, int index) {
  if (Record* r = ControlOf(list, ControlKind::Combo, ControlKind::List)) {
    // An index outside the list clears the selection. The program is not notified, unlike when the
    // user picks an item.
    r->selection = index >= 0 && index < static_cast<int>(r->items.size()) ? index : -1;
    SyncItems(r);
  }
}

int GetCurSel(Window list) {
  Record* r = ControlOf(list, ControlKind::Combo, ControlKind::List);
  return r ? r->selection : -1;
}

std::string GetItemText(Window list, int index) {
  Record* r = ControlOf(list, ControlKind::Combo, ControlKind::List);
  // A bad index gives an empty string, which a caller cannot tell from an item with empty text.
  if (!r || index < 0 || index >= static_cast<int>(r->items.size())) return {};
  return r->items[static_cast<size_t>(index)];
}

int GetCount(Window list) {
  Record* r = ControlOf(list, ControlKind::Combo, ControlKind::List);
  return r ? static_cast<int>(r->items.size()) : 0;
}

void TrackbarSetRange(Window trackbar, int minimum, int maximum, bool redraw) {
  if (Record* r = ControlOf(trackbar, ControlKind::Trackbar)) {
    r->rangeMin = minimum;
    r->rangeMax = maximum;
    // The position is pulled into the new range: 80 becomes 50 when 0..100 shrinks to 0..50. The
    // program is not notified.
    r->position = std::clamp(r->position, minimum, std::max(minimum, maximum));
    if (redraw) r->widget->redraw();
  }
}

void TrackbarSetPageSize(Window trackbar, int size) {
  // Nothing is redrawn, since the thumb's size does not depend on the page; the next page step
  // uses the new value.
  if (Record* r = ControlOf(trackbar, ControlKind::Trackbar)) r->pageSize = size;
}

void TrackbarSetPos(Window trackbar, int position, bool redraw) {
  if (Record* r = ControlOf(trackbar, ControlKind::Trackbar)) {
    // The range in force at this moment limits the position, so the range has to be set first: 50
    // given while it is still 0..10 is stored as 10.
    r->position = std::clamp(position, r->rangeMin, std::max(r->rangeMin, r->rangeMax));
    if (redraw) r->widget->redraw();
  }
}

int TrackbarGetPos(Window trackbar) {
  Record* r = ControlOf(trackbar, ControlKind::Trackbar);
  return r ? r->position : 0;
}

namespace {

// Finds the state and the widget that shows it. With SB_CTL the window is itself a scroll bar
// control; otherwise it is the owner of the bar. The result is null when there is no such bar, and
// callers must then leave the widget alone.
ScrollState* ScrollOf(Window window, int bar, Fl_Widget** widget) {
  Record* r = Find(window);
  if (!r) return nullptr;
  if (bar == SB_CTL) {
    if (r->kind != Kind::Control || r->control != ControlKind::ScrollBar) return nullptr;
    *widget = r->widget;
    return &r->scroll;
  }
  *widget = bar == SB_VERT ? r->vscroll : r->hscroll;
  if (!*widget) return nullptr;
  return bar == SB_VERT ? &r->vscrollState : &r->hscrollState;
}

}  // namespace

void SetScrollRange(Window window, int bar, int minimum, int maximum, bool redraw) {
  Fl_Widget* widget = nullptr;
  if (ScrollState* s = ScrollOf(window, bar, &widget)) {
    // The stored position is not adjusted here; ThumbStart limits it to the range when the thumb
    // is drawn.
    s->minimum = minimum;
    s->maximum = maximum;
    if (redraw) widget->redraw();
  }
}

void SetScrollPos(Window window, int bar, int position, bool redraw) {
  Fl_Widget* widget = nullptr;
  if (ScrollState* s = ScrollOf(window, bar, &widget)) {
    s->position =
        s->maximum > s->minimum ? std::clamp(position, s->minimum, s->maximum) : s->minimum;
    if (redraw) widget->redraw();
  }
}

int GetScrollPos(Window window, int bar) {
  Fl_Widget* widget = nullptr;
  ScrollState* s = ScrollOf(window, bar, &widget);
  return s ? s->position : 0;
}

}  // namespace qvx::ui
