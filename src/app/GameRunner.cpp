#include "app/GameRunner.hpp"

#include "app/BuildListCheck.hpp"

#include <cstdio>
#include <optional>

#include "collectors/CollectorComponents.hpp"
#include "construction/ConstructionComponents.hpp"
#include "feedback/FeedbackListener.hpp"
#include "interface/InterfaceComponents.hpp"
#include "platform/analytics/Analytics.hpp"
#include "platform/analytics/NdjsonFileSink.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/Vibration.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/CoreComponents.hpp"
#include "platform/core/DataFolderLock.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/HeapTrim.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/PageBlock.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/Time.hpp"
#include "platform/input/DisplayLoop.hpp"
#include "platform/input/InputComponents.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/physics/PhysicsLayers.hpp"
#include "platform/render/RenderComponents.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/UiComponents.hpp"
#include "progression/LevelManager.hpp"
#include "progression/ProgressionComponents.hpp"
#include "progression/SettingsMaster.hpp"
#include "platform/render/RenderSettings.hpp"
#include "stone/StoneComponents.hpp"
#include "tractors/TractorBot.hpp"
#include "tractors/TractorsComponents.hpp"

#ifndef QR_DEFAULT_CONTENT_DIR
#define QR_DEFAULT_CONTENT_DIR "content"
#endif
#ifndef QR_DEFAULT_BUILD_LIST
#define QR_DEFAULT_BUILD_LIST ""
#endif

namespace qr {

void RegisterAllComponents() {
  RegisterCoreComponents();
  RegisterPhysicsComponents();
  RegisterRenderComponents();
  RegisterUiComponents();
  RegisterInputComponents();
  RegisterProgressionComponents();
  RegisterStoneComponents();
  RegisterConstructionComponents();
  RegisterCollectorComponents();
  RegisterInterfaceComponents();
  RegisterTractorsComponents();
}

namespace {
// Room for the blocks a load lets go of (its file, a parse no longer kept) until the next
// load takes them again; more keeps no more of them.
constexpr std::size_t kHeadlessKeptPages = std::size_t{16} << 20;
// The heap's side: a level file's text (about 1.3 MB at most) is read on every load.
constexpr std::size_t kHeadlessKeptHeap = std::size_t{64} << 20;
constexpr std::size_t kHeadlessHeapBlock = std::size_t{4} << 20;
// --max-pixel-ratio: for tests and benchmarks, over whatever the settings say.
std::optional<float> g_pixelRatioOverride;
}  // namespace

void ApplySettings(const GameSettings& settings) {
  RenderSettings& render = RenderSettings::Current();
  render.Shadows = settings.IsHighQuality();
  render.MaxPixelRatio = settings.IsHighQuality() ? RenderSettings::FullPixelRatio : RenderSettings::LowPixelRatio;
  if (g_pixelRatioOverride) render.MaxPixelRatio = *g_pixelRatioOverride;
  Audio::SetSoundOn(settings.Sound);
  Vibration::SetEnabled(settings.Vibration);
}

namespace {

// The player's settings hold for the whole run, from the first scene on.
void ApplySettingsFromFile() {
  static bool subscribed = false;
  if (!subscribed) {
    SettingsMaster::Changed.Subscribe(&ApplySettings);
    subscribed = true;
  }
  SettingsMaster::LoadData();
}
}  // namespace

GameSession::GameSession(const GameOptions& options) : _options(options) {}

GameSession::~GameSession() {
  if (!_finished && _loop) Finish();
}

void GameSession::Start() {
  const GameOptions& options = _options;
  Log::SetVerbose(options.Verbose);
  Application::SetContentDir(options.ContentDir.empty() ? QR_DEFAULT_CONTENT_DIR : options.ContentDir);
  if (!options.DataDir.empty()) FileSystem::SetPersistentDataPath(options.DataDir);
  if (options.Seed) Random::InitState(*options.Seed);
  RegisterAllComponents();

  std::string buildList = options.BuildList;
  if (buildList.empty()) buildList = QR_DEFAULT_BUILD_LIST;
  if (buildList.empty() || !FileSystem::Exists(buildList)) buildList = Application::ContentPath("build.json");
  // Content is checked before anything is played or written: a broken build list or layer
  // table is refused at start, not when play first reaches it.
  SceneManager::LoadBuildList(buildList);
  BuildListCheck::Run(buildList, SceneManager::BuildList());
  PhysicsLayers::EnsureLoaded();
  LevelManager::LaunchModeOverride = options.LevelMode;
  TractorBot::Idle = options.IdlePlayer && !options.Autoplay;
  // One instance writes the data folder; a second one on the same folder would write over
  // the first's progress, so it plays without writing (the overlay says so as well).
  _dataLock = std::make_unique<DataFolderLock>();
  std::string lockError;
  const DataFolderLock::State lock = _dataLock->Acquire(FileSystem::PersistentDataPath(), &lockError);
  FileSystem::SetDataFolderReadOnly(lock == DataFolderLock::State::HeldElsewhere);
  if (lock == DataFolderLock::State::HeldElsewhere)
    Log::Warning("another instance of the game uses the data folder " + FileSystem::PersistentDataPath() +
                 ": this one plays without saving progress or analytics");
  else if (lock == DataFolderLock::State::Unavailable)
    Log::Debug("data folder not locked: " + lockError);
  // What runs killed mid-write left (save, settings); the owner is the only writer.
  if (lock == DataFolderLock::State::Owned) FileSystem::RemoveStaleTemporariesIn(FileSystem::PersistentDataPath());
  if (!FileSystem::DataFolderReadOnly())
    Analytics::Create(std::make_unique<NdjsonFileSink>(
        FileSystem::Combine(FileSystem::PersistentDataPath(), NdjsonFileSink::DefaultFileName)));
  g_pixelRatioOverride = options.MaxPixelRatio;
  ApplySettingsFromFile();
  Canvas::SetSafeArea(options.SafeArea[0], options.SafeArea[1], options.SafeArea[2], options.SafeArea[3]);
  SceneManager::LoadSceneNow(0);

  // A window steps at the display's frame time; headless (or without a display) at a fixed one.
  DisplayOptions display;
  display.Headless = options.Headless;
  display.Fullscreen = options.Fullscreen;
  display.Width = options.Width;
  display.Height = options.Height;
  display.Screenshot = options.Screenshot;
  display.ScreenshotAt = options.ScreenshotAt;
  _loop = std::make_unique<DisplayLoop>(display);
  // A headless run is faster than real time and must not hold the sound card.
  if (_loop->IsWindowed()) {
    Audio::Open();
    Vibration::Open();
  } else {
    Audio::RunSilent("no window");
    // Nothing is drawn between loads, so what a load takes and lets go is wanted again at the
    // next one: kept, its pages are not faulted in afresh at every level.
    PageBlock::KeepFreed(kHeadlessKeptPages);
    HeapTrim::KeepFreed(kHeadlessKeptHeap, kHeadlessHeapBlock);
  }
  FeedbackListener::Install();
}

bool GameSession::Windowed() const { return _loop && _loop->IsWindowed(); }

bool GameSession::Done() {
  const GameOptions& options = _options;
  if (_loop->QuitRequested()) return true;
  if (options.Frames >= 0 && _frames >= options.Frames) return true;
  if (options.Seconds >= 0.0f && Time::Now() >= options.Seconds) return true;
  return options.Frames < 0 && options.Seconds < 0.0f && !_loop->IsWindowed() && _frames >= 600;
}

bool GameSession::Step() {
  if (Done()) return false;
  // Every level is a fresh scene: the bot boards each new player tractor before its frame.
  if ((_options.Autoplay || _options.IdlePlayer) && !TractorBot::Instance()) TractorBot::AttachToPlayer();
  float dt = _loop->BeginFrame();
  if (_loop->QuitRequested()) return false;
  Engine::Frame(dt, _loop->RealFrameSeconds());
  _loop->EndFrame();
  ++_frames;
  // The drawing's per-frame blocks leave freed pages resident: in a window they go back
  // about once a second, so the peak follows what is in use (7 MB lower on the biggest level).
  constexpr long long kHeapTrimFrames = 60;
  if (_loop->IsWindowed() && _frames % kHeapTrimFrames == 0) HeapTrim::Run();
  return true;
}

int GameSession::Finish() {
  _finished = true;
  bool shotWritten = _loop->Finish();
  FeedbackListener::Uninstall();
  Engine::Shutdown();
  Vibration::Close();
  Audio::Close();
  Analytics::Destroy();
  _loop.reset();
  _dataLock.reset();
  return shotWritten ? 0 : 1;
}

int RunGame(const GameOptions& options) {
  GameSession session(options);
  session.Start();
  while (session.Step()) {
  }
  return session.Finish();
}

}  // namespace qr
