// Host: everything the engine asks of the application shell.
//
// The engine never includes the shell. Where it must move a progress bar, write a tools
// panel field, repaint a view, play a sound, write the trace log or keep the windows
// alive, it calls the installed Host. The shell installs its implementation at start;
// engine tests install a recording host and assert on the calls. Every method has a
// do-nothing default, so a run without windows (tests, the pipeline driver) needs none.
//
// Colours are 0x00RRGGBB. Tools panels are numbered 1..3 (one per main window); control
// ids are the panels' own numeric ids.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

constexpr uint32_t Rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

class Host {
 public:
  virtual ~Host() = default;

  // One pass of the message pump: windows repaint and take input meanwhile.
  virtual void PumpMessages() {}

  // The main window's status field (label 441): its text and colours, and its size in
  // dialog units, whose growing width is the progress bar. The field is redrawn.
  virtual void SetStatusField(const std::string& text, uint32_t textColour, uint32_t backColour) {}
  virtual void ResizeProgressField(int widthDu, int heightDu) {}

  // Tools panel controls, written by id in panel 1..3.
  virtual void SetPanelText(int panel, int controlId, const std::string& text) {}
  virtual void SetPanelColours(int panel, int controlId, uint32_t textColour, uint32_t backColour) {
  }
  virtual void SetPanelTrackbar(int panel, int controlId, int position) {}
  // The colour trackbars of every panel back to 127 (the engine resets ColourAdjust).
  virtual void ResetColourSliders() {}
  // The brightness trackbars of every panel show Engine.FisheyeBrightness.
  virtual void SyncBrightnessSliders() {}
  // The position read-outs of tools panel `panel`.
  virtual void ShowAreaPosition(int panel) {}
  // Repaint the three tools panels.
  virtual void UpdateToolsPanels() {}

  // Whether the work view, the viewer and their panels exist (from the first set on).
  virtual bool ViewWindowsCreated() { return false; }
  // Stamp the logo strip over the bottom rows of the panorama and repaint the work view
  // and the viewer.
  virtual void RefreshPanoramaView() {}
  // Blank and repaint the views after the work images were cleared.
  virtual void RepaintClearedViews() {}
  // The panorama's bitmap header for the work view (after the geometry changed).
  virtual void InitPanoramaBitmapInfo() {}
  // Zoom the work view so the whole panorama fits its window.
  virtual void FitPanoramaToWindow() {}
  // The work view's zoom back to 1.0.
  virtual void ResetRectViewZoom() {}

  // The viewer: its source picture, its start values (field of view, yaw, pitch, bitmap
  // header, no motion), its constants and its lookup tables.
  virtual void SetViewerSource(const uint32_t* pixels, int width, int height, int strideBytes) {}
  virtual void SetViewerStartValues() {}
  virtual void InitViewerConstants() {}
  virtual void BuildViewerTables() {}

  // A sound resource by name and type, asynchronously; silent when sounds are off.
  virtual void PlaySound(const std::string& name, const std::string& type) {}
  // One line appended to the trace log.
  virtual void AppendLogLine(const std::string& line) {}
  // A message box the user must close.
  virtual void ShowMessage(const std::string& title, const std::string& text) {}

  // The text of a label of the main window (MainWindows 1), by control id.
  virtual void SetMainWindowText(int controlId, const std::string& text) {}
  // Repaint what is pending in main window 1..3 at once.
  virtual void UpdateMainWindow(int window) {}

  // Runs the circle-positioning dialog over Engine.PositioningPixels until the user ends it;
  // returns 1 for "Stitching >>>" or the stop button, -1 for the close box. Without windows
  // it answers as a user who accepts the square where the dialog first puts it: the start
  // values, one paint of the pane, then "Stitching >>>" (engine/circle_positioning.h).
  virtual int RunCirclePositioningDialog();
};

// The installed host; a do-nothing host until one is installed.
Host& TheHost();
// Installs `host` (not owned); nullptr goes back to the do-nothing host.
void SetHost(Host* host);

}  // namespace qvx
