// The automatic compile mode: a correction is shown as a quick preview in the working
// rectangles and committed into the fisheye squares when the user starts a correction of
// another kind. Also the automatic rotation after a load and the undo of previews.
//
// Action codes (Engine.PendingAction, Engine.LastAction; see state.h): 10 brightness,
// 12/13/14 rotation of rectangle 1/2/3, 60 distances, stitch or a new set, 0 none.
#pragma once

namespace qvx {

// The name and type of the sound that marks a step committed by the automatic mode.
inline constexpr const char* kAutoSoundName = "AUTO";
inline constexpr const char* kAutoSoundType = "SOUND3";

// Callers set Engine.PendingAction first. In the automatic compile mode, when the new
// action differs from Engine.LastAction, commits LastAction's correction, makes the new
// action the last one and composes; WorkArea is the same afterwards. In the manual mode
// (Settings.CompileMode 2) nothing changes.
void RunPendingAutoStep();

// After a load: when Settings.RunAutoRotate is set, turns all three rectangles by
// Settings.AutoRotateAngle and commits the rotation; WorkArea is left at 2.
void ApplyAutoRotate();

// Discards every uncommitted preview: each working rectangle := its fisheye square,
// then ComposePanorama. Correction values and action codes keep their values.
void UndoAdjustments();

}  // namespace qvx
