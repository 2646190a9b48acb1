// Menus of the ui layer: the menu model (items with ids, check and gray states,
// separators, submenus) and the FLTK menu bar that shows it.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>

#include <deque>
#include <string>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace qvx::ui {
namespace detail {
namespace {

// Keeps menus as flat item lists in ui_state.menus, linked to their submenus by handle, and turns
// them into the FLTK item array that a window's menu bar displays. The program's calls change the
// model and, except for SetMenu, leave the bars to a zero-delay timeout that rebuilds them all
// from it. SetMenu makes a window's bar on first use and fills it at once. A pick in the bar
// travels the other way, as a WM_COMMAND sent to the window's procedure.
constexpr int kMenuBarHeight = 20;

MenuRecord* FindMenu(Menu menu) {
  auto it = ui_state.menus.find(static_cast<uint32_t>(menu));
  return it == ui_state.menus.end() ? nullptr : &it->second;
}

// The item `item` of `menu` by command (through the submenus) or by position.
MenuItem* FindItem(Menu menu, int item, uint32_t flags) {
  MenuRecord* m = FindMenu(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION)
    return item >= 0 && item < static_cast<int>(m->items.size())
               ? &m->items[static_cast<size_t>(item)]
               : nullptr;
  for (MenuItem& i : m->items) {
    if (i.flags & MF_POPUP) {
      if (MenuItem* inner = FindItem(i.popup, item, flags)) return inner;
    } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
      return &i;
    }
  }
  return nullptr;
}

// "Ctrl+O", "Alt+F4", "F1": the key shown beside an item, as an FLTK shortcut.
int ParseShortcut(std::string key) {
  int mods = 0;
  for (;;) {
    if (key.rfind("Ctrl+", 0) == 0)
      mods |= FL_CTRL, key.erase(0, 5);
    else if (key.rfind("Alt+", 0) == 0)
      mods |= FL_ALT, key.erase(0, 4);
    else if (key.rfind("Shift+", 0) == 0)
      mods |= FL_SHIFT, key.erase(0, 6);
    else
      break;
  }
  if (key.size() == 1) return mods | std::tolower(static_cast<unsigned char>(key[0]));
  if (key.size() >= 2 && key[0] == 'F') return mods | (FL_F + std::atoi(key.c_str() + 1));
  return 0;
}

void Picked(Fl_Widget* bar, void* data);

class MenuBarWidget : public Fl_Menu_Bar {
 public:
  MenuBarWidget(int x, int y, int w, int h) : Fl_Menu_Bar(x, y, w, h) {}

  void Rebuild(Menu menu, const FontRecord& font) {
    std::vector<Fl_Menu_Item> items;
    // The entries point at the characters of these strings. A deque leaves its elements in place
    // as it grows, where a vector would move them and break the pointers.
    std::deque<std::string> labels;
    Append(menu, font, items, labels);
    items.push_back(Fl_Menu_Item{});
    // After the swaps the locals hold the old items and labels, which therefore outlive the switch
    // of the bar to the new array.
    labels_.swap(labels);
    items_.swap(items);
    this->menu(items_.data());
    textfont(static_cast<Fl_Font>(font.face));
    textsize(static_cast<Fl_Fontsize>(font.size));
    redraw();
  }

 private:
  // Writes one level in FLTK's flat form: a submenu's title is followed by its entries and a
  // closing empty entry. Rebuild adds the empty entry that closes the bar itself.
  void Append(Menu menu, const FontRecord& font, std::vector<Fl_Menu_Item>& items,
              std::deque<std::string>& labels) {
    MenuRecord* m = FindMenu(menu);
    if (!m) return;
    // The entry of this level that a separator draws its line under (none while `last`
    // is the size at the start): FLTK marks the entry above the line, and for a submenu
    // that is its title, not its last item.
    size_t last = items.size();
    for (const MenuItem& i : m->items) {
      if (i.flags & MF_SEPARATOR) {
        if (last < items.size()) items[last].flags |= FL_MENU_DIVIDER;
        continue;
      }
      last = items.size();
      Fl_Menu_Item entry{};
      size_t tab = i.text.find('\t');
      labels.push_back(i.text.substr(0, tab));
      entry.text = labels.back().c_str();
      if (tab != std::string::npos) entry.shortcut_ = ParseShortcut(i.text.substr(tab + 1));
      entry.labelfont_ = static_cast<Fl_Font>(font.face);
      entry.labelsize_ = static_cast<Fl_Fontsize>(font.size);
      if (i.flags & (MF_GRAYED | MF_DISABLED)) entry.flags |= FL_MENU_INACTIVE;
      if (i.flags & MF_POPUP) {
        entry.flags |= FL_SUBMENU;
        items.push_back(entry);
        Append(i.popup, font, items, labels);
        items.push_back(Fl_Menu_Item{});
      } else {
        // Only a checked item becomes a toggle, so an unchecked one shows no empty box.
        if (i.flags & MF_CHECKED) entry.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        entry.callback_ = Picked;
        entry.user_data_ = reinterpret_cast<void*>(static_cast<intptr_t>(i.id));
        items.push_back(entry);
      }
    }
  }

  std::vector<Fl_Menu_Item> items_;
  std::deque<std::string> labels_;
};

void RebuildAll(void*) {
  OutermostDispatch(kNoWindow, [] {
    for (auto& [handle, r] : ui_state.windows)
      if (r->kind == Kind::TopLevel && r->menuBar) RebuildMenuBar(r.get());
  });
}

// Menu bars are rebuilt after the current event: a menu that is still open keeps the
// items it shows.
void ScheduleRebuild() {
  Fl::remove_timeout(RebuildAll);
  Fl::add_timeout(0.0, RebuildAll);
}

void Picked(Fl_Widget* bar, void* data) {
  Record* r = FromWidget(bar);
  // FLTK flips a toggle item when it is picked. The rebuild puts the model's check state back,
  // even if the command changes nothing.
  ScheduleRebuild();
  if (!r) return;
  Message m;
  m.msg = WM_COMMAND;
  m.id = static_cast<int>(reinterpret_cast<intptr_t>(data));
  m.code = kMenuCommand;
  OutermostDispatch(r->handle, [&] { Send(r, m); });
}

}  // namespace

// The window must already have its bar. A font that is not found falls back to face 0, size 11.
void RebuildMenuBar(Record* top) {
  auto it = ui_state.fonts.find(static_cast<uint32_t>(FontOf(top)));
  FontRecord font = it == ui_state.fonts.end() ? FontRecord{} : it->second;
  static_cast<MenuBarWidget*>(top->menuBar)->Rebuild(top->menu, font);
}

std::vector<std::string> ShownMenuLines(Record* top) {
  std::vector<std::string> lines;
  if (!top->menuBar) return lines;
  const Fl_Menu_Item* item = static_cast<Fl_Menu_Bar*>(top->menuBar)->menu();
  // A submenu's line belongs below its last entry, so it waits here until the closing empty entry.
  // File (with a line) holding Open (with a line) and Exit gives "File", "  Open", "  -", "
  // Exit", "-".
  std::vector<bool> lineAfter;  // per open submenu: a line follows it
  for (; item && (item->text || !lineAfter.empty()); ++item) {
    const std::string indent(2 * lineAfter.size(), ' ');
    if (!item->text) {
      const bool line = lineAfter.back();
      lineAfter.pop_back();
      if (line) lines.push_back(std::string(2 * lineAfter.size(), ' ') + "-");
      continue;
    }
    lines.push_back(indent + item->text);
    const bool line = item->flags & FL_MENU_DIVIDER;
    if (item->flags & FL_SUBMENU)
      lineAfter.push_back(line);
    else if (line)
      lines.push_back(indent + "-");
  }
  return lines;
}

bool CommandGrayed(Menu menu, int id) {
  MenuItem* item = FindItem(menu, id, MF_BYCOMMAND);
  return item && (item->flags & (MF_GRAYED | MF_DISABLED));
}

}  // namespace detail

using namespace detail;

Menu CreateMenu() {
  uint32_t handle = NewHandle();
  ui_state.menus[handle];
  return static_cast<Menu>(handle);
}

void AppendMenu(Menu menu, uint32_t flags, int id, std::string_view text) {
  MenuRecord* m = FindMenu(menu);
  if (!m) return;
  // MF_POPUP is stripped because this item has no submenu to link; AppendPopup is the way to add
  // one.
  m->items.push_back({std::string(text), id, flags & ~MF_POPUP, Menu{}});
  ScheduleRebuild();
}

void AppendPopup(Menu menu, Menu popup, std::string_view text, uint32_t flags) {
  MenuRecord* m = FindMenu(menu);
  if (!m || !FindMenu(popup)) return;
  // The popup is linked by handle, so items appended to it later show up here too.
  m->items.push_back({std::string(text), 0, flags | MF_POPUP, popup});
  ScheduleRebuild();
}

void SetMenu(Window window, Menu menu) {
  Record* r = Find(window);
  if (!r || r->kind != Kind::TopLevel) return;
  r->menu = menu;
  // The room for the bar is made once; a later call only swaps the menu shown.
  if (!r->menuBar) {
    Fl_Group* group = static_cast<Fl_Group*>(r->widget);
    for (int i = 0; i < group->children(); ++i) {
      Fl_Widget* child = group->child(i);
      // The horizontal scroll bar keeps its place while the other children move down to clear the
      // bar.
      if (child != r->hscroll) child->position(child->x(), child->y() + kMenuBarHeight);
    }
    r->menuHeight = kMenuBarHeight;
    auto* bar = new MenuBarWidget(0, 0, r->widget->w(), kMenuBarHeight);
    bar->user_data(r);
    group->insert(*bar, 0);
    r->menuBar = bar;
    // It was moved down with the rest, so it loses the same height to keep its bottom edge: y 0,
    // height 300 becomes y 20, height 280.
    if (r->vscroll) r->vscroll->size(r->vscroll->w(), r->vscroll->h() - kMenuBarHeight);
  }
  RebuildMenuBar(r);
  r->widget->redraw();
}

Menu GetMenu(Window window) {
  Record* r = Find(window);
  return r ? r->menu : Menu{};
}

Menu GetSubMenu(Menu menu, int position) {
  MenuItem* item = FindItem(menu, position, MF_BYPOSITION);
  return item && (item->flags & MF_POPUP) ? item->popup : Menu{};
}

int GetMenuItemCount(Menu menu) {
  MenuRecord* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// `flags` carries both the way to look the item up and the new check state. The result is the old
// MF_CHECKED bit or 0, and -1 when there is no such item.
int CheckMenuItem(Menu menu, int item, uint32_t flags) {
  MenuItem* i = FindItem(menu, item, flags);
  if (!i) return -1;
  int previous = static_cast<int>(i->flags & MF_CHECKED);
  i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  ScheduleRebuild();
  return previous;
}

int EnableMenuItem(Menu menu, int item, uint32_t flags) {
  MenuItem* i = FindItem(menu, item, flags);
  if (!i) return -1;
  int previous = static_cast<int>(i->flags & (MF_GRAYED | MF_DISABLED));
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  ScheduleRebuild();
  return previous;
}

int GetMenuState(Menu menu, int item, uint32_t flags) {
  MenuItem* i = FindItem(menu, item, flags);
  if (!i) return -1;
  return static_cast<int>(i->flags &
                          (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR));
}

// The text comes back as stored, with the tab and the key name after it.
std::string GetMenuString(Menu menu, int item, uint32_t flags) {
  MenuItem* i = FindItem(menu, item, flags);
  return i ? i->text : std::string();
}

}  // namespace qvx::ui
