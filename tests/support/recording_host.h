// A Host that records every call as one line of text, for tests that check what the
// engine asks of the shell. Lines read like "panel 1 4004 1.000", "status  Stitching
// ffff00 ff0000", "pump", "sound AUTO SOUND3". Installing it also resets the engine state.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/host.h"

namespace qvx::test {

class RecordingHost : public Host {
 public:
  RecordingHost();            // installs itself
  ~RecordingHost() override;  // uninstalls itself

  std::vector<std::string> calls;
  bool view_windows_created = false;
  // How the circle-positioning dialog is answered ("positioning dialog" is recorded): unset,
  // as the default host does (start values, one paint, "Stitching >>>"); set, this function
  // plays the user and returns the end value (the steps are in engine/circle_positioning.h).
  std::function<int()> positioning_dialog;

  // The number of recorded calls equal to `line`, and whether any starts with `prefix`.
  int Count(const std::string& line) const;
  bool HasPrefix(const std::string& prefix) const;
  void Clear() { calls.clear(); }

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

}  // namespace qvx::test
