#pragma once
#include <functional>
#include <string>
#include <vector>

namespace qr {

// The parts of one scene load, in wall-clock milliseconds.
struct SceneLoadTimes {
  double ReadMs = 0;   // reading, parsing and planning (unless kept or read ahead) and checking the file
  double ClearMs = 0;  // taking the old scene down
  double BuildMs = 0;  // making the new objects
  double StartMs = 0;  // creation and start steps
};

// The build list and scene loads by build index. A load asked for during a frame happens at
// the frame's flush point; the replaced scene's objects (all but persistent ones) are
// destroyed, the new scene's objects made, then every creation step, then every start step.
class SceneManager {
 public:
  // Scene file paths in build order (scene 0 first).
  static void SetBuildList(std::vector<std::string> scenePaths);
  // Reads a build list file: {"scenes": ["path", ...]} with paths relative to the file.
  // Throws FileError on a broken file.
  static void LoadBuildList(const std::string& path);
  // The scene paths of a build list's text, without taking it into use.
  static std::vector<std::string> BuildListFromText(const std::string& text, const std::string& path);
  static int SceneCount() { return static_cast<int>(_build.size()); }
  static const std::vector<std::string>& BuildList() { return _build; }
  static int ActiveSceneIndex() { return _active; }

  // Asks for a load between frames.
  static void LoadScene(int buildIndex);
  // Loads at once (start-up, tests, the frame's flush point). Throws FileError on a broken
  // scene file, std::out_of_range for an index outside the build. A file found broken by the
  // reading, the check or its build plan (an entry's own properties, ids or batch columns of
  // the wrong kind; see ScenePlan) keeps the current scene; one found broken only while its
  // objects are made (a dangling reference, a component field of the wrong kind) leaves the
  // scene empty.
  static void LoadSceneNow(int buildIndex);
  // Loads a scene file at once, outside the build list (editor, tests).
  static void LoadSceneFileNow(const std::string& path, int buildIndex = -1);
  static bool LoadPending() { return _pending >= 0; }
  // The build index a pending load will load, or -1.
  static int PendingSceneIndex() { return _pending; }
  // Runs a pending load; called by the frame loop's flush. Waits (the load stays pending)
  // while SceneAvailable says the scene cannot be read yet.
  static void RunPendingLoad();
  // Set where scene files arrive later than the start (the web build fetches levels when
  // play reaches them); unset, every scene in the build list is there.
  static inline std::function<bool(int buildIndex)> SceneAvailable;
  // Set where levels are not played in build order: the build index the load after the one
  // of buildIndex is expected to ask for (-1: none), so that it is read ahead. Unset, the
  // next in build order.
  static inline std::function<int(int buildIndex)> ExpectedNext;
  static void Reset();

  // Where the last load's time went (benchmarks, reports).
  static const SceneLoadTimes& LastLoadTimes() { return _times; }

 private:
  static inline std::vector<std::string> _build;
  static inline int _active = -1;
  static inline int _pending = -1;
  static inline SceneLoadTimes _times;
};

}  // namespace qr
