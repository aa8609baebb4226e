// The game in a browser: the page's address gives the options (?args=), the browser's
// animation frame drives the frames, the page shows what would go to a terminal.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <exception>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.hpp"
#include "app/GameRunner.hpp"
#include "interface/TutorialScreen.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Time.hpp"
#include "platform/ui/Canvas.hpp"
#include "progression/LevelManager.hpp"
#include "tractors/TractorPlayer.hpp"

// The page's side (web/page-library.js).
extern "C" {
void qr_page_show_text(const char* text, int isError);
void qr_page_frame(double milliseconds, int loadedScene);
void qr_page_finished(int exitCode);
void qr_page_safe_area(float* leftTopRightBottom);
}

namespace {

void Fail(const std::string& text, int code) {
  qr_page_show_text(text.c_str(), 1);
  qr_page_finished(code);
}

// Level scenes stay on the server until a load asks for one (the page would otherwise fetch
// every level before the first frame). Until then each is an empty file of the same name, so
// the build list checks out; a load waits while its scene is on its way (no frames run then:
// the screen keeps the faded-out frame), and the level after the one loaded comes in the
// background.
class RemoteScenes {
 public:
  void Register() {
    qr::SceneManager::LoadBuildList(BuildListPath);
    for (const std::string& path : qr::SceneManager::BuildList())
      if (path.rfind(RemoteFolder, 0) == 0 && !qr::FileSystem::Exists(path) && qr::FileSystem::WriteTextAtomic(path, ""))
        _remote.insert(path);
    qr::SceneManager::SceneAvailable = [this](int buildIndex) { return Available(buildIndex); };
  }
  // False while the scene of the pending load is still on its way.
  bool ReadyForFrame() {
    const int pending = qr::SceneManager::PendingSceneIndex();
    return pending < 0 || Available(pending);
  }
  void Prefetch(int buildIndex) {
    if (buildIndex > 0 && buildIndex < qr::SceneManager::SceneCount())
      Fetch(qr::SceneManager::BuildList()[static_cast<std::size_t>(buildIndex)]);
  }

  static constexpr const char* BuildListPath = "/generated/build.json";

 private:
  static constexpr const char* RemoteFolder = "/generated/levels/";
  bool Available(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= qr::SceneManager::SceneCount()) return true;
    const std::string& path = qr::SceneManager::BuildList()[static_cast<std::size_t>(buildIndex)];
    if (!_remote.count(path)) return true;
    Fetch(path);
    return false;
  }
  void Fetch(const std::string& path) {
    if (!_remote.count(path) || _fetching.count(path)) return;
    _fetching.insert(path);
    // The page serves the folder beside itself: /generated/levels/x.json is generated/levels/x.json.
    emscripten_async_wget(path.c_str() + 1, path.c_str(), &Arrived, &Missing);
  }
  static void Arrived(const char* file);
  static void Missing(const char* file);
  std::set<std::string> _remote, _fetching;
};

RemoteScenes g_scenes;

void RemoteScenes::Arrived(const char* file) {
  g_scenes._fetching.erase(file);
  g_scenes._remote.erase(file);
}

// A level fetched ahead that fails is tried again when play needs it; one that play waits for
// ends the run with a message.
void RemoteScenes::Missing(const char* file) {
  g_scenes._fetching.erase(file);
  const int pending = qr::SceneManager::PendingSceneIndex();
  if (pending < 0 || qr::SceneManager::BuildList()[static_cast<std::size_t>(pending)] != file) return;
  emscripten_cancel_main_loop();
  Fail(std::string("quarry-rally: cannot fetch the level ") + file + "; reload the page to try again", 1);
}

// The overlay keeps clear of the page's safe-area insets (notches, rounded corners), given in
// page pixels and wanted in canvas pixels; --safe-area on the address wins over them.
bool g_pageInsets = true;
void FollowPageInsets() {
  if (!g_pageInsets) return;
  float insets[4] = {0, 0, 0, 0};
  qr_page_safe_area(insets);
  int width = 0, height = 0;
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_canvas_element_size("#canvas", &width, &height);
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  const float ratio = cssWidth > 0.0 ? static_cast<float>(width / cssWidth) : 1.0f;
  qr::Canvas::SetSafeArea(insets[0] * ratio, insets[1] * ratio, insets[2] * ratio, insets[3] * ratio);
}

void Step(void* arg) {
  auto* session = static_cast<qr::GameSession*>(arg);
  try {
    if (!g_scenes.ReadyForFrame()) return;
    FollowPageInsets();
    const bool loading = qr::SceneManager::LoadPending();
    const double start = emscripten_get_now();
    const bool more = session->Step();
    qr_page_frame(emscripten_get_now() - start, loading ? qr::SceneManager::ActiveSceneIndex() : -1);
    if (loading) g_scenes.Prefetch(qr::SceneManager::ActiveSceneIndex() + 1);
    if (more) return;
    emscripten_cancel_main_loop();
    qr_page_finished(session->Finish());
  } catch (const std::exception& e) {
    emscripten_cancel_main_loop();
    Fail(std::string("quarry-rally: ") + e.what(), 1);
  }
}

}  // namespace

// What the page's tests read of the running game, as JSON: the scene, the level, the player's
// tractor's position, whether the tutorial is up, and the game time.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qr_page_probe() {
  static std::string text;
  const qr::LevelManager* levels = qr::LevelManager::Instance();
  const qr::TractorPlayer* player = qr::Scene::FindObjectOfType<qr::TractorPlayer>();
  const qr::TutorialScreen* tutorial = qr::Scene::FindObjectOfType<qr::TutorialScreen>();
  nlohmann::json probe;
  probe["scene"] = qr::SceneManager::ActiveSceneIndex();
  probe["level"] = levels ? levels->CurrentLevel() : 0;
  probe["player"] = nullptr;
  if (player) {
    const glm::vec3 p = player->Object()->GetNode().Position();
    probe["player"] = {p.x, p.y, p.z};
  }
  probe["tutorial"] = tutorial && tutorial->Object()->ActiveInHierarchy();
  probe["time"] = qr::Time::Now();
  glm::vec2 safeMin, safeMax;
  qr::Canvas::SafeRect(safeMin, safeMax);
  const glm::vec2 canvas = qr::Canvas::ScreenCanvasSize();
  probe["safeTop"] = canvas.y - safeMax.y;  // canvas units the overlay keeps clear at the top
  text = probe.dump();
  return text.c_str();
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  qr::ParseResult parsed = qr::ParseGameOptions(args);
  if (!parsed.Error.empty()) {
    Fail("quarry-rally: " + parsed.Error + "\n\n" + qr::GameUsage(), 2);
    return 2;
  }
  if (parsed.Options.Help) {
    qr_page_show_text(qr::GameUsage().c_str(), 0);
    qr_page_finished(0);
    return 0;
  }
  const float* given = parsed.Options.SafeArea;
  g_pageInsets = given[0] == 0.0f && given[1] == 0.0f && given[2] == 0.0f && given[3] == 0.0f;
  // Lives as long as the page: the browser calls Step after main has returned.
  auto* session = new qr::GameSession(parsed.Options);
  try {
    if (parsed.Options.BuildList.empty()) g_scenes.Register();
    session->Start();
    if (!session->Windowed()) {
      Fail("quarry-rally: the browser refused a WebGL 2 drawing context (see the log above)", 1);
      return 1;
    }
  } catch (const std::exception& e) {
    Fail(std::string("quarry-rally: ") + e.what(), 1);
    return 1;
  }
  // 0 frames per second: the browser's animation frame, at the display's rate.
  emscripten_set_main_loop_arg(Step, session, 0, false);
  return 0;
}
