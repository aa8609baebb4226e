/*
 * Turns changes in a level into sound cues and vibration pulses. A frame hook puts one listener on
 * each level; its start takes the present state as a baseline and subscribes to the events the
 * game offers. Falls, deliveries, bridge blocks and statue pieces are found instead by comparing
 * each frame with the last state seen. Cues go through Play, which enforces their minimum
 * interval, and knocks of things that appear together are queued first and spaced out.
 */
#include "feedback/FeedbackListener.hpp"

#include <algorithm>

#include "collectors/Bridge.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueModel.hpp"
#include "feedback/SoundSet.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/Vibration.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Time.hpp"
#include "platform/ui/Button.hpp"
#include "progression/LevelMaster.hpp"
#include "tractors/TractorPlayer.hpp"
#include "tractors/TractorTrigger.hpp"

namespace qr {

namespace {
// A token that has expired and one whose flag is cleared both mean the object is gone. The raw
// pointers kept here say nothing about that themselves, so this is asked before they are followed.
bool Alive(const std::weak_ptr<LifeToken>& token) {
  const auto t = token.lock();
  return t && t->Alive;
}

// Small steps of pitch so that a run of the same sound does not drone.
constexpr float JoinDetune[] = {1.0f, 1.05f, 0.97f, 1.02f};
constexpr float BreakDetune[] = {1.0f, 0.92f, 1.07f};
}  // namespace

void FeedbackListener::Install() {
  // A remembered id alone is not enough: if the engine no longer has that hook, it is added again.
  // While it is still registered a second call changes nothing.
  if (_hook >= 0 && Engine::HasHook(_hook)) return;
  _hook = Engine::AddHook(FrameStage::Input, [] {
    if (!_instance) AttachToLevel();
  });
}

void FeedbackListener::Uninstall() {
  if (_hook >= 0) Engine::RemoveHook(_hook);
  _hook = -1;
}

bool FeedbackListener::AttachToLevel() {
  LevelMaster* level = LevelMaster::Instance();
  if (!level) return false;
  // Looks on the level's object rather than at _instance, which is set only in Awake.
  if (!level->GetComponent<FeedbackListener>()) level->Object()->AddComponent<FeedbackListener>();
  return true;
}

void FeedbackListener::Awake() {
  _instance = this;
  // A time far in the past lets the first play of each cue through. With zeros, a CargoFull at 0.2
  // seconds would be dropped by its 0.5 second interval.
  _lastAt.fill(-1.0e9);
}

void FeedbackListener::OnDestroy() {
  // Another listener may already have taken the slot in its Awake; it must not be cleared then.
  if (_instance == this) _instance = nullptr;
}

void FeedbackListener::Start() {
  // Rendered now, at the level's load, rather than in the middle of play at each first sound.
  if (Audio::IsOpen() && Audio::SoundOn())
    for (int i = 0; i < CueCount; ++i) SoundSet::SoundOf(static_cast<Cue>(i), Audio::SampleRate());
  WatchPlayer();
  WatchBridges();
  WatchStatue();
  if (LevelMaster* level = LevelMaster::Instance())
    level->LevelCompleted.Subscribe(this, &FeedbackListener::OnLevelCompleted);
  for (Button* button : Scene::FindObjectsOfType<Button>(true)) button->Clicked.Subscribe(this, &FeedbackListener::OnTap);
}

void FeedbackListener::WatchPlayer() {
  for (TractorPlayer* p : Scene::FindObjectsOfType<TractorPlayer>(true)) {
    if (p->Type() != 0) continue;
    _player = p;
    _playerToken = p->GetLifeToken();
    // Starting from the present load and state keeps whatever holds at the level's start from
    // sounding as a change.
    _count = p->CollectedChunks();
    _wasDead = p->Died();
    if (auto* trigger = p->GetComponent<TractorTrigger>()) {
      trigger->ChunkTaken.Subscribe(this, &FeedbackListener::OnChunkTaken);
      trigger->ChunkDestroyed.Subscribe(this, &FeedbackListener::OnChunkDestroyed);
    }
    return;
  }
}

void FeedbackListener::WatchBridges() {
  for (Bridge* b : Scene::FindObjectsOfType<Bridge>(true)) {
    if (b->Type() != 0) continue;
    // The blocks already showing are the baseline, so only later ones knock.
    _bridges.push_back({b, b->GetLifeToken(), b->BlocksShown()});
    b->CollectorCompleted.Subscribe(this, &FeedbackListener::OnBridgeCompleted);
  }
}

void FeedbackListener::WatchStatue() {
  for (Statue* s : Scene::FindObjectsOfType<Statue>(true)) {
    if (s->Type() != 0) continue;
    _statue = s;
    _statueToken = s->GetLifeToken();
    _pieces = StatuePiecesShown();
    return;
  }
}

int FeedbackListener::StatuePiecesShown() const {
  if (!_statue || !Alive(_statueToken)) return 0;
  const StatueModel* model = _statue->Model();
  if (!model) return 0;
  const auto& pieces = model->Chunks();
  return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [](const SceneObject* o) { return o && o->ActiveSelf(); }));
}

float FeedbackListener::CargoFill() const {
  // Also keeps a capacity of zero out of the division.
  if (!_player || _player->MaxChunksCapacity() <= 0) return 0.0f;
  return static_cast<float>(_player->CollectedChunks()) / static_cast<float>(_player->MaxChunksCapacity());
}

void FeedbackListener::Play(Cue cue, float rate) {
  const auto i = static_cast<std::size_t>(cue);
  const SoundSet::Entry& entry = SoundSet::Get(cue);
  const double now = Time::Now();
  // A dropped cue leaves _lastAt alone, so a steady stream still sounds at its interval. With 0.07
  // seconds, requests at 0, 0.05 and 0.10 play the first and the third.
  if (now - _lastAt[i] < entry.MinInterval) return;
  _lastAt[i] = now;
  // Counted before the audio checks, so PlayedCount also works with the sound off.
  ++_played[i];
  if (!Audio::IsOpen() || !Audio::SoundOn()) return;
  Audio::Play(SoundSet::SoundOf(cue, Audio::SampleRate()), entry.Volume, rate, entry.Bus);
}

void FeedbackListener::Observe(int count, bool dead) {
  if (dead) {
    _sawDeath = true;
  } else if (_sawDeath) {
    // Back from a fall: the load lost with it was not delivered.
    _sawDeath = false;
    // The first count after a death is only a new baseline: a load of 12 that reads 0 on the first
    // live look plays nothing, while 12 to 0 in life is a delivery.
    _count = count;
    return;
  }
  // The count only falls when the load is sent (or lost in a fall, above).
  if (count < _count) {
    Play(Cue::ChunksFlying);
    // The pulse does not pass through the cue's interval, so it is sent even when Play drops the
    // sound.
    Vibration::Pulse(DeliveryPulse, 0.5f);
  }
  _count = count;
}

void FeedbackListener::OnChunkTaken() {
  if (!Alive(_playerToken)) return;
  const int count = _player->CollectedChunks();
  const int capacity = _player->MaxChunksCapacity();
  // At capacity the chunk still breaks but does not join.
  const bool joined = !(count == capacity && _count == capacity);
  // Both flags need the previous _count, so they are worked out before Observe overwrites it. With
  // a capacity of 10, going from 9 to 10 sets both, and another chunk at 10 sets neither.
  const bool filled = count == capacity && _count < capacity;
  Observe(count, _player->Died());
  // The pitch climbs from 0.85 when empty to 1.45 when full, before the detune step.
  if (joined) Play(Cue::ChunkJoined, (0.85f + 0.6f * CargoFill()) * JoinDetune[_joinCount++ % 4]);
  if (filled) Play(Cue::CargoFull);
}

void FeedbackListener::OnChunkDestroyed() {
  Play(Cue::StoneBroken, BreakDetune[_breakCount++ % 3]);
}

void FeedbackListener::OnBridgeCompleted() {
  Play(Cue::BridgeCompleted);
  Vibration::Pulse(BridgePulse, 0.8f);
}

void FeedbackListener::OnLevelCompleted(bool win) {
  Play(win ? Cue::Win : Cue::Loss);
  Vibration::Pulse(win ? WinPulse : LossPulse, win ? 1.0f : 0.6f);
}

void FeedbackListener::OnTap() { Play(Cue::ButtonTap); }

void FeedbackListener::Update() {
  if (Alive(_playerToken)) {
    const bool dead = _player->Died();
    // Sounds only on the change from alive to dead, not on each frame of the fall.
    if (dead && !_wasDead) Play(Cue::Fall);
    _wasDead = dead;
    Observe(_player->CollectedChunks(), dead);
  }
  // Nothing to count again while no object was switched and the statue's pieces are the same.
  const StatueModel* watchedModel = _statue && Alive(_statueToken) ? _statue->Model() : nullptr;
  const std::size_t watchedPieces = watchedModel ? watchedModel->Chunks().size() : 0;
  if (!_counted || _countedAt != SceneObject::ActiveClock() || _countedModel != watchedModel ||
      _countedPieces != watchedPieces) {
    _counted = true;
    _countedAt = SceneObject::ActiveClock();
    // Kept for comparison only and never followed, so it may outlive the model.
    _countedModel = watchedModel;
    _countedPieces = watchedPieces;
    CountShown();
  }
  // Outside the check above, because queued knocks must keep playing on frames where nothing new
  // appeared.
  PlayQueuedKnocks();
}

void FeedbackListener::CountShown() {
  for (Watched& w : _bridges) {
    if (!Alive(w.Token)) continue;
    const int shown = w.Target->BlocksShown();
    if (shown > w.Shown) {
      // With 5 waiting and 6 new blocks the queue stops at 8, not 11.
      _blockKnocks = std::min(MaxQueuedKnocks, _blockKnocks + shown - w.Shown);
      const int total = static_cast<int>(w.Target->Blocks().size());
      _blockFill = total > 0 ? static_cast<float>(shown) / static_cast<float>(total) : 1.0f;
    }
    // Also taken when the number fell, so blocks that are hidden and shown again knock again.
    w.Shown = shown;
  }
  const int pieces = StatuePiecesShown();
  if (pieces > _pieces) {
    _pieceKnocks = std::min(MaxQueuedKnocks, _pieceKnocks + pieces - _pieces);
    // A count above the old one means StatuePiecesShown has just found a live statue, so _statue
    // can be followed here without another check.
    const StatueModel* model = _statue->Model();
    const auto total = model ? model->Chunks().size() : 0;
    _pieceFill = total > 0 ? static_cast<float>(pieces) / static_cast<float>(total) : 1.0f;
  }
  _pieces = pieces;
}

void FeedbackListener::PlayQueuedKnocks() {
  if ((_blockKnocks == 0 && _pieceKnocks == 0) || Time::Now() < _nextKnockAt) return;
  // The spacing of 0.06 seconds is longer than the intervals of both knock cues, 0.04 and 0.05. An
  // interval raised above it would make Play drop knocks already taken off the queue.
  _nextKnockAt = Time::Now() + KnockSpacing;
  // Blocks go first; statue pieces wait until no block is queued. Waiting knocks use the latest
  // fill: 6 of 12 blocks gives a rate of 1.10.
  if (_blockKnocks > 0) {
    --_blockKnocks;
    Play(Cue::BridgeBlock, 0.85f + 0.5f * _blockFill);
  } else {
    --_pieceKnocks;
    Play(Cue::StatuePiece, 0.85f + 0.5f * _pieceFill);
  }
}

}  // namespace qr
