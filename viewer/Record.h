// Recording: the frames of the shown file at fixed steps of its animation, independent of the
// wall clock, written as DIR/frame-00001.png, ... (--record), optionally turning the camera once
// around the scene (--turntable). It opens no window; the viewer's entry routine calls it instead
// of the message loop.
#pragma once

#include <cstdint>
#include <string>

class CKeyFrame;
class CViewerApplication;
struct ViewerOptions;

// How many frames the recording takes: --frames when given; else SECONDS x fps for a turntable;
// else one loop of the animation at the recording rate, that is the frames at 0, 1/fps, ... short
// of the loop's length ((frameCount - 1) / framesPerSecond), which the clock wraps to 0. At
// least 1.
int32_t RecordFrameCount(const ViewerOptions& options, const CKeyFrame* animation);
// The file of frame index (from 0): DIR/frame-00001.png for index 0.
std::string RecordFramePath(const std::string& folder, int32_t index);

// Makes the folder when it is missing. False with one line naming the folder and the system's
// reason when it cannot be made or written into, or naming a frame file of an earlier recording
// that it holds (frame-NNNNN.png: the new frames would mix with them); called before anything is
// drawn.
bool PrepareRecordFolder(const std::string& folder, std::string* problem);

// Draws and writes every frame: frame i holds the animation at (--at, else 0) + i / fps and turns
// the camera 360 i / count degrees about the up axis for a turntable. The frames show the picture
// without the overlay lines. Messages are handled between frames, so closing the window stops it.
// Returns 0, or 1 after one stderr line naming the frame file and the reason it was not written.
// The application's picture holds the last frame afterwards.
int RunRecording(CViewerApplication& application, const ViewerOptions& options);
