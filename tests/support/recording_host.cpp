/*
 * Turns the engine's calls to its host into lines of text, kept in calls in the order they arrive,
 * so that a test can look for them with Count and HasPrefix. The object is the installed host from
 * its construction to its destruction. Two overrides also give answers: ViewWindowsCreated returns
 * a field the test may set, and RunCirclePositioningDialog runs a function the test may supply.
 */
#include "tests/support/recording_host.h"

#include <algorithm>
#include <cstdio>

#include "engine/state.h"

namespace qvx::test {
namespace {

std::string Hex(uint32_t colour) {
  char buf[16];
  // At least six lower-case digits are printed, so 0xFF reads "0000ff". A value above 0xFFFFFF
  // prints seven or eight, which the buffer also holds.
  std::snprintf(buf, sizeof buf, "%06x", colour);
  return buf;
}

}  // namespace

// The state is reset before this object becomes the host, so any host call made during the reset
// would not appear in calls.
RecordingHost::RecordingHost() {
  ResetEngineState();
  SetHost(this);
}

RecordingHost::~RecordingHost() {
  // A host installed earlier is not remembered or put back, so recorders must not be nested: when
  // the inner one goes, the outer one is no longer installed.
  SetHost(nullptr);
}

int RecordingHost::Count(const std::string& line) const {
  // Whole lines are compared, so every argument in the line must match; HasPrefix serves when only
  // the start is known.
  return static_cast<int>(std::count(calls.begin(), calls.end(), line));
}

bool RecordingHost::HasPrefix(const std::string& prefix) const {
  // rfind with position 0 can match only at the start of the line. An empty prefix matches any
  // line, but the result is still false when nothing was recorded.
  return std::any_of(calls.begin(), calls.end(),
                     [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

void RecordingHost::PumpMessages() {
  calls.push_back("pump");
}
void RecordingHost::SetStatusField(const std::string& text, uint32_t textColour,
                                   uint32_t backColour) {
  // The text goes in unchanged, so its own spaces show: " Stitching" gives two spaces after
  // "status".
  calls.push_back("status " + text + " " + Hex(textColour) + " " + Hex(backColour));
}
void RecordingHost::ResizeProgressField(int widthDu, int heightDu) {
  calls.push_back("progress " + std::to_string(widthDu) + " " + std::to_string(heightDu));
}
void RecordingHost::SetPanelText(int panel, int controlId, const std::string& text) {
  // The text comes last and unquoted, so the prefix "panel 1 4004 " finds any text sent to that
  // control. The closing space matters: without it, "panel 1 400" would match control 4004 too.
  calls.push_back("panel " + std::to_string(panel) + " " + std::to_string(controlId) + " " + text);
}
void RecordingHost::SetPanelColours(int panel, int controlId, uint32_t textColour,
                                    uint32_t backColour) {
  calls.push_back("colours " + std::to_string(panel) + " " + std::to_string(controlId) + " " +
                  Hex(textColour) + " " + Hex(backColour));
}
void RecordingHost::SetPanelTrackbar(int panel, int controlId, int position) {
  calls.push_back("trackbar " + std::to_string(panel) + " " + std::to_string(controlId) + " " +
                  std::to_string(position));
}
void RecordingHost::ResetColourSliders() {
  calls.push_back("reset colour sliders");
}
void RecordingHost::SyncBrightnessSliders() {
  calls.push_back("sync brightness sliders");
}
void RecordingHost::ShowAreaPosition(int panel) {
  calls.push_back("area position " + std::to_string(panel));
}
void RecordingHost::UpdateToolsPanels() {
  calls.push_back("update tools panels");
}
// Adds no line to calls, so a test that compares the whole list does not depend on how often this
// is asked.
bool RecordingHost::ViewWindowsCreated() {
  return view_windows_created;
}
void RecordingHost::RefreshPanoramaView() {
  calls.push_back("refresh panorama view");
}
void RecordingHost::RepaintClearedViews() {
  calls.push_back("repaint cleared views");
}
void RecordingHost::InitPanoramaBitmapInfo() {
  calls.push_back("panorama bitmap info");
}
void RecordingHost::FitPanoramaToWindow() {
  calls.push_back("fit panorama to window");
}
void RecordingHost::ResetRectViewZoom() {
  calls.push_back("reset rect view zoom");
}
// The pixel pointer is left out of the line, as an address would differ from run to run; size and
// stride can be compared.
void RecordingHost::SetViewerSource(const uint32_t*, int width, int height, int strideBytes) {
  calls.push_back("viewer source " + std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(strideBytes));
}
void RecordingHost::SetViewerStartValues() {
  calls.push_back("viewer start values");
}
void RecordingHost::InitViewerConstants() {
  calls.push_back("viewer constants");
}
void RecordingHost::BuildViewerTables() {
  calls.push_back("viewer tables");
}
void RecordingHost::PlaySound(const std::string& name, const std::string& type) {
  calls.push_back("sound " + name + " " + type);
}
void RecordingHost::AppendLogLine(const std::string& line) {
  calls.push_back("log " + line);
}
void RecordingHost::ShowMessage(const std::string& title, const std::string& text) {
  calls.push_back("message " + title + ": " + text);
}
void RecordingHost::SetMainWindowText(int controlId, const std::string& text) {
  calls.push_back("main text " + std::to_string(controlId) + " " + text);
}
void RecordingHost::UpdateMainWindow(int window) {
  calls.push_back("update window " + std::to_string(window));
}
int RecordingHost::RunCirclePositioningDialog() {
  // Recorded before the dialog is answered, so host calls made by the answer come after this line.
  calls.push_back("positioning dialog");
  // The qualified name runs the base class's answer; an unqualified call would come back to this
  // override without end.
  return positioning_dialog ? positioning_dialog() : Host::RunCirclePositioningDialog();
}

}  // namespace qvx::test
