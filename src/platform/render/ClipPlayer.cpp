/*
 * Runs one clip at a time over a list of clips. Play selects a clip by index, rewinds it and shows
 * its first pose; Update then moves the time on through Advance, which writes the pose and ends
 * clips that do not loop. Once nothing plays, Update marks itself idle, and the next Play wakes
 * it.
 */
#include "platform/render/ClipPlayer.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Time.hpp"

namespace qr {

// The pointer goes into the vector, so adding a clip can leave it dangling.
AnimationClip* ClipPlayer::FindClip(const std::string& name) {
  for (auto& c : _clips)
    if (c.Name == name) return &c;
  return nullptr;
}

// A clip with a name already in the list replaces the old one in place, which keeps the indices,
// and so _current, valid.
void ClipPlayer::AddClip(AnimationClip clip) {
  if (AnimationClip* same = FindClip(clip.Name)) *same = std::move(clip);
  else _clips.push_back(std::move(clip));
}

// With no default name and either no clips or several, there is no clear choice and nothing
// starts.
bool ClipPlayer::Play() {
  if (_defaultClip.empty()) {
    // A player with a single clip plays it by default.
    if (_clips.size() != 1) return false;
    return Play(_clips.front().Name);
  }
  return Play(_defaultClip);
}

bool ClipPlayer::Play(const std::string& name) {
  for (std::size_t i = 0; i < _clips.size(); ++i) {
    if (_clips[i].Name != name) continue;
    _current = static_cast<int>(i);
    _time = 0.0f;
    _playing = true;
    SetUpdateIdle(false);
    // The first pose shows in the frame the clip is started, not one frame later.
    _clips[i].Apply(0.0f, *Object());
    return true;
  }
  return false;
}

void ClipPlayer::Stop() { _playing = false; }

bool ClipPlayer::IsPlaying(const std::string& name) const {
  return IsPlaying() && _clips[static_cast<std::size_t>(_current)].Name == name;
}

std::string ClipPlayer::CurrentClip() const {
  return _current >= 0 && _current < static_cast<int>(_clips.size()) ? _clips[static_cast<std::size_t>(_current)].Name
                                                                      : std::string();
}

void ClipPlayer::Advance(float dt) {
  // Clips() lets callers shrink the list, so the index is checked again here.
  if (!_playing || _current < 0 || _current >= static_cast<int>(_clips.size())) return;
  const AnimationClip& clip = _clips[static_cast<std::size_t>(_current)];
  _time += dt;
  float t = _time;
  if (clip.Loop && clip.Length > 0.0f) {
    while (t >= clip.Length) t -= clip.Length;
    // Keeps the remainder, so a loop does not lose time: at 5 s a 2 s clip continues from 1 s.
    _time = t;
  } else if (t >= clip.Length) {
    // A frame may overshoot the end; clamping makes the last pose written exactly the one at
    // Length.
    t = clip.Length;
    _playing = false;
  }
  clip.Apply(t, *Object());
}

void ClipPlayer::Start() {
  if (_playOnStart) Play();
}

void ClipPlayer::Update() {
  Advance(Time::DeltaTime());
  // A player at rest (most of a tractor's cargo cells) waits for the next Play.
  if (!IsPlaying()) SetUpdateIdle(true);
}

void ClipPlayer::Fields(FieldVisitor& v) {
  v.Field("_clips", _clips);
  v.Field("_defaultClip", _defaultClip);
  v.Field("_playOnStart", _playOnStart);
}

}  // namespace qr
