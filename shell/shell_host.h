// The engine's Host in the running program: the message pump, the main window's
// progress field, the tools panels' controls, sounds, the trace log and message boxes.
// StitcherMain installs it. What belongs to windows that do not exist yet (a tools panel
// before it is built, the views before the first set) is skipped; what belongs to the
// work view and the tools panels' own routines keeps the host's do-nothing default.
#pragma once

#include "engine/host.h"

namespace qvx {

class ShellHost : public Host {
 public:
  void PumpMessages() override;
  void SetStatusField(const std::string& text, uint32_t textColour, uint32_t backColour) override;
  void ResizeProgressField(int widthDu, int heightDu) override;
  void SetPanelText(int panel, int controlId, const std::string& text) override;
  void SetPanelColours(int panel, int controlId, uint32_t textColour, uint32_t backColour) override;
  void SetPanelTrackbar(int panel, int controlId, int position) override;
  void ResetColourSliders() override;
  void SyncBrightnessSliders() override;
  void ShowAreaPosition(int panel) override;
  void UpdateToolsPanels() override;
  bool ViewWindowsCreated() override;
  void RefreshPanoramaView() override;
  void RepaintClearedViews() override;
  void InitPanoramaBitmapInfo() override;
  void FitPanoramaToWindow() override;
  void ResetRectViewZoom() override;
  void SetViewerSource(const uint32_t* pixels, int width, int height, int strideBytes) override;
  void SetViewerStartValues() override;
  void InitViewerConstants() override;
  void BuildViewerTables() override;
  void PlaySound(const std::string& name, const std::string& type) override;
  void AppendLogLine(const std::string& line) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  void SetMainWindowText(int controlId, const std::string& text) override;
  void UpdateMainWindow(int window) override;
  int RunCirclePositioningDialog() override;
};

}  // namespace qvx
