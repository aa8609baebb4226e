#pragma once
#include <string>

#include <glm/glm.hpp>

namespace qr {

class Camera;

struct EditorViewOptions {
  std::string Scene;           // the level scene to show
  bool Headless = false;       // no window
  bool Fullscreen = false;
  bool Gizmos = true;          // the authoring drawings over the level
  long long Frames = -1;       // stop after; < 0: until the window closes (headless: 1 frame)
  std::string Screenshot;      // PNG of the last frame, or empty
};

// The editor's preview of a stored level: the level as it is stored (play off, nothing runs),
// every chunk shown even where play would keep it hidden until its platform is reached, the
// authoring drawings on top, seen from an overview camera that arrows/WASD or a dragged
// finger move and the mouse wheel brings nearer.
class EditorView {
 public:
  // Loads the scene into the program's scene and readies its drawing. Throws FileError.
  static void Load(const std::string& scenePath);
  // Switches the drawing of what is in the scene on without running play: renderers (also
  // those switched off until play shows them), render groups and cameras join the drawing.
  static void ShowScene();
  // A camera above and behind the middle of everything drawn, seeing all of it.
  static Camera* PlaceOverviewCamera();
  // Moves the overview camera: pan in screen axes (x right, y forward), zoom > 0 nearer.
  static void MoveCamera(Camera& cam, const glm::vec2& pan, float zoom);
  // Runs the preview (window, or off screen for a screenshot); returns the exit code.
  static int Run(const EditorViewOptions& options);
};

}  // namespace qr
