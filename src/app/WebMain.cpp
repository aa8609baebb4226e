// The game in a browser: the page's address gives the options (?args=), the browser's
// animation frame drives the frames, the page shows what would go to a terminal.
#include <emscripten.h>

#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.hpp"
#include "app/GameRunner.hpp"
#include "interface/TutorialScreen.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/SceneObject.hpp"
#include "progression/LevelManager.hpp"
#include "tractors/TractorPlayer.hpp"

// The page's side (web/page-library.js).
extern "C" {
void qr_page_show_text(const char* text, int isError);
void qr_page_frame(double milliseconds, int loadedScene);
void qr_page_finished(int exitCode);
}

namespace {

void Fail(const std::string& text, int code) {
  qr_page_show_text(text.c_str(), 1);
  qr_page_finished(code);
}

void Step(void* arg) {
  auto* session = static_cast<qr::GameSession*>(arg);
  try {
    const bool loading = qr::SceneManager::LoadPending();
    const double start = emscripten_get_now();
    const bool more = session->Step();
    qr_page_frame(emscripten_get_now() - start, loading ? qr::SceneManager::ActiveSceneIndex() : -1);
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
// tractor's position and whether the tutorial is up.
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
  // Lives as long as the page: the browser calls Step after main has returned.
  auto* session = new qr::GameSession(parsed.Options);
  try {
    session->Start();
  } catch (const std::exception& e) {
    Fail(std::string("quarry-rally: ") + e.what(), 1);
    return 1;
  }
  // 0 frames per second: the browser's animation frame, at the display's rate.
  emscripten_set_main_loop_arg(Step, session, 0, false);
  return 0;
}
