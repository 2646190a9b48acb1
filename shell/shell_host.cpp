/*
 * Carries the engine's requests to the window system and to the shell's own routines. The class
 * keeps no data: window handles are looked up in the global Shell on each call, so a request meets
 * whatever windows exist at that moment. Requests for the status field and the panel controls
 * first find their control through the helpers in the unnamed namespace; many others forward to
 * the free function of the same name.
 */
#include "shell/shell_host.h"

#include "engine/state.h"
#include "platform/ui.h"
#include "shell/main_window.h"
#include "shell/positioning_dialog.h"
#include "shell/shell_state.h"
#include "shell/tools_panel.h"
#include "shell/trace_log.h"
#include "shell/ui_services.h"
#include "shell/viewer.h"
#include "shell/work_view.h"

namespace qvx {
namespace {

// The status field 441 sits at 326, 1 (dialog units) of the main window.
constexpr int kStatusFieldX = 326;
constexpr int kStatusFieldY = 1;

// A number outside 1..3 or a panel not built yet gives kNoWindow, and the bounds test must come
// before the table is indexed. The three panel setters hand the result to the ui call without a
// test of their own.
ui::Window PanelControl(int panel, int controlId) {
  if (panel < 1 || panel > 3 || Shell.ToolsPanels[panel] == ui::kNoWindow) return ui::kNoWindow;
  return ui::GetDlgItem(Shell.ToolsPanels[panel], controlId);
}

ui::Window StatusField() {
  return ui::GetDlgItem(Shell.MainWindows[kMainWindow], kStatusField);
}

}  // namespace

void ShellHost::PumpMessages() {
  ui::PumpMessage();
}

void ShellHost::SetStatusField(const std::string& text, uint32_t textColour, uint32_t backColour) {
  const ui::Window field = StatusField();
  if (field == ui::kNoWindow) return;
  ui::SetWindowText(field, text);
  ui::SetColours(field, textColour, backColour);
  // Updated at once, so the new text need not wait for the engine's next pump pass.
  ui::UpdateWindow(Shell.MainWindows[kMainWindow]);
}

void ShellHost::ResizeProgressField(int widthDu, int heightDu) {
  const ui::Window field = StatusField();
  if (field == ui::kNoWindow) return;
  // The position comes from constants on each call, so the field's top left corner stays put and
  // only its size follows the arguments.
  ui::SetWindowPos(field, ui::DialogUnitsToPixelsX(kStatusFieldX),
                   ui::DialogUnitsToPixelsY(kStatusFieldY), ui::DialogUnitsToPixelsX(widthDu),
                   ui::DialogUnitsToPixelsY(heightDu), ui::SWP_NOZORDER);
  ui::UpdateWindow(Shell.MainWindows[kMainWindow]);
}

void ShellHost::SetPanelText(int panel, int controlId, const std::string& text) {
  ui::SetWindowText(PanelControl(panel, controlId), text);
}

void ShellHost::SetPanelColours(int panel, int controlId, uint32_t textColour,
                                uint32_t backColour) {
  ui::SetColours(PanelControl(panel, controlId), textColour, backColour);
}

void ShellHost::SetPanelTrackbar(int panel, int controlId, int position) {
  ui::TrackbarSetPos(PanelControl(panel, controlId), position, true);
}

void ShellHost::ResetColourSliders() {
  // The qvx:: prefix is needed here and in the forwards below: inside the class the bare name
  // finds the member function, which would call itself without end.
  qvx::ResetColourSliders();
}

void ShellHost::SyncBrightnessSliders() {
  qvx::SyncBrightnessSliders();
}

void ShellHost::ShowAreaPosition(int panel) {
  // The panel number is passed on as given; the range test of PanelControl does not cover this
  // route.
  qvx::ShowAreaPosition(panel);
}

void ShellHost::UpdateToolsPanels() {
  qvx::UpdateToolsPanels();
}

bool ShellHost::ViewWindowsCreated() {
  return Shell.ViewWindowsCreated != 0;
}

void ShellHost::RefreshPanoramaView() {
  qvx::RefreshPanoramaView();
}

// The work view and the viewer are blanked (erased, then repainted from what the work
// images now hold; the viewer's last frame is dropped first, since a viewer without a
// panorama renders none), each followed by a pump pass; the tools panel of the main
// window is repainted without erasing.
void ShellHost::RepaintClearedViews() {
  ClearViewerFrame();
  for (int view : {kWorkViewWindow, kViewerWindow}) {
    ui::InvalidateRect(Shell.MainWindows[view], nullptr, true);
    ui::PumpMessage();
  }
  ui::InvalidateRect(Shell.ToolsPanels[kMainWindow], nullptr, false);
  ui::PumpMessage();
  for (ui::Window w : {Shell.MainWindows[kWorkViewWindow], Shell.MainWindows[kViewerWindow],
                       Shell.ToolsPanels[kMainWindow]})
    ui::UpdateWindow(w);
}

void ShellHost::InitPanoramaBitmapInfo() {
  qvx::InitPanoramaBitmapInfo();
}

void ShellHost::FitPanoramaToWindow() {
  qvx::FitPanoramaToWindow();
}

void ShellHost::ResetRectViewZoom() {
  qvx::ResetRectViewZoom();
}

void ShellHost::SetViewerSource(const uint32_t* pixels, int width, int height, int strideBytes) {
  // The pointer goes on as it is; no pixels are copied here. The stride counts bytes, not cells.
  qvx::SetViewerSource(pixels, width, height, strideBytes);
}

void ShellHost::SetViewerStartValues() {
  qvx::SetViewerStartValues();
}

void ShellHost::InitViewerConstants() {
  qvx::InitViewerConstants();
}

void ShellHost::BuildViewerTables() {
  qvx::BuildViewerTables();
}

void ShellHost::PlaySound(const std::string& name, const std::string& type) {
  PlayResourceSound(name, type);
}

void ShellHost::AppendLogLine(const std::string& line) {
  qvx::AppendLogLine(line);
}

void ShellHost::ShowMessage(const std::string& title, const std::string& text) {
  // The main window owns the box. WriteSettingsFile reports a failed write this way, through
  // TheHost().
  ui::MessageBox(Shell.MainWindows[kMainWindow], text, title, ui::MB_OK | ui::MB_ICONWARNING);
}

void ShellHost::SetMainWindowText(int controlId, const std::string& text) {
  ui::SetWindowText(ui::GetDlgItem(Shell.MainWindows[kMainWindow], controlId), text);
}

void ShellHost::UpdateMainWindow(int window) {
  // Keeps the index to entries 1..3, the ones that hold windows.
  if (window < kMainWindow || window > kViewerWindow) return;
  ui::UpdateWindow(Shell.MainWindows[window]);
}

int ShellHost::RunCirclePositioningDialog() {
  // The work images now hold the new set, not yet placed: nothing names the set before.
  if (Engine.SetInWorkImages == 0 && ViewWindowsCreated()) ShowNoSetLoaded();
  // The dialog's result goes back to the engine unchanged.
  return ShowCirclePositioningDialog();
}

}  // namespace qvx
