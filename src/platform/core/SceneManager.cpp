#include "platform/core/SceneManager.hpp"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonArchive.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneDocuments.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/ScenePlan.hpp"
#include "platform/core/Time.hpp"

namespace qr {

void SceneManager::SetBuildList(std::vector<std::string> scenePaths) { _build = std::move(scenePaths); }

void SceneManager::LoadBuildList(const std::string& path) {
  auto text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "", "cannot read the build list");
  _build = BuildListFromText(*text, path);
}

std::vector<std::string> SceneManager::BuildListFromText(const std::string& text, const std::string& path) {
  nlohmann::json j = JsonText::Parse(text, path);
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
    throw FileError(path, "/scenes", "expected a list of scene files");
  std::filesystem::path base = std::filesystem::path(path).parent_path();
  std::vector<std::string> list;
  for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
    const auto& e = j["scenes"][i];
    if (!e.is_string()) throw FileError(path, "/scenes/" + std::to_string(i), "expected a file name");
    std::filesystem::path p(e.get<std::string>());
    list.push_back((p.is_absolute() ? p : base / p).lexically_normal().string());
  }
  return list;
}

void SceneManager::LoadScene(int buildIndex) { _pending = buildIndex; }

void SceneManager::LoadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCount())
    throw std::out_of_range("scene " + std::to_string(buildIndex) + " is not in the build (" +
                            std::to_string(SceneCount()) + " scenes)");
  LoadSceneFileNow(_build[static_cast<std::size_t>(buildIndex)], buildIndex);
}

void SceneManager::LoadSceneFileNow(const std::string& path, int buildIndex) {
  _pending = -1;
  // Read and check first: a file that cannot be read, is not JSON or names unknown classes or
  // templates leaves the current scene as it was. The old scene goes before the new one is
  // built, so that the two never take memory together.
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point& t) {
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
  };
  Clock::time_point t = Clock::now();
  _times = SceneLoadTimes{};
  std::shared_ptr<const CompactJson> doc = SceneDocuments::Get(path);
  SceneDocuments::Check(doc->Root(), path);
  const std::shared_ptr<const ScenePlan> plan = SceneDocuments::TakePlan(doc->Root(), path);
  // A fault its plan found fails the build: built here, before the clear, it fails the same way
  // and the current scene stays.
  if (plan->Broken()) SceneFile::FromPlan(*plan, path);
  _times.ReadMs = since(t);
  Scene::Clear(true);
  _times.ClearMs = since(t);
  std::vector<SceneObject*> roots = SceneFile::FromPlan(*plan, path);
  _active = buildIndex;
  Time::_levelLoadTime = Time::_time;
  for (SceneObject* r : roots) Scene::AddToScene(r, nullptr, false);
  _times.BuildMs = since(t);
  for (SceneObject* r : roots) Scene::Activate(r);
  Scene::RunStartSteps();
  _times.StartMs = since(t);
  // The next level is read while this one plays: one a start step asked for, else the one
  // the game expects, else the next in build order. This scene again needs no read: it is kept.
  if (buildIndex < 0) return;
  const int next = _pending >= 0 ? _pending : ExpectedNext ? ExpectedNext(buildIndex) : buildIndex + 1;
  if (next >= 0 && next < SceneCount() && next != buildIndex)
    SceneDocuments::ReadAhead(_build[static_cast<std::size_t>(next)]);
}

void SceneManager::RunPendingLoad() {
  if (_pending < 0) return;
  if (SceneAvailable && !SceneAvailable(_pending)) return;
  int index = _pending;
  _pending = -1;
  LoadSceneNow(index);
}

void SceneManager::Reset() {
  _pending = -1;
  _active = -1;
}

}  // namespace qr
