#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "collectors/StatueModel.hpp"
#include "feedback/FeedbackListener.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/Vibration.hpp"
#include "platform/ui/Button.hpp"
#include "tractors/TractorCourseFixture.hpp"
#include "tractors/TractorPlayer.hpp"

namespace qr::test {

// The two-platform course with the player's tractor on platform 0, its four-block bridge
// (four chunks) across the end of that platform and its statue of five pieces (five chunks)
// behind the last one, a button, and the listener on the level master. The sound goes to an
// offline mixer that every frame pulls as much output as the frame lasted, into Heard.
class FeedbackTest : public CourseTest {
 protected:
  static constexpr int Rate = 8000;
  static constexpr glm::vec3 Home{0.0f, 0.0f, 1.0f};
  static constexpr glm::vec3 BridgeAt{0.0f, -0.5f, 12.0f};

  void SetUp() override {
    CourseTest::SetUp();
    Audio::OpenOffline(Rate);
    PulsesBefore = Vibration::PulseCount();
    OwnBridge = MakeCrossing(0, 4, BridgeAt);
    for (int i = 0; i < 4; ++i) OwnBridge->Blocks().push_back(Child("Block" + std::to_string(i), OwnBridge->Object()));
    Bridges->BridgeGroups().resize(1);
    Bridges->BridgeGroups()[0].Bridges[0] = OwnBridge;
    OwnStatue = MakeStatue();
    Statues->Statues() = {OwnStatue};
    Tap = Scene::CreateObject("Button")->AddComponent<Button>();
    Me = MakeTractor<TractorPlayer>(0, Home);
    Player = static_cast<TractorPlayer*>(Me.Base);
  }
  void TearDown() override {
    Audio::Close();
    Audio::SetSoundOn(true);
    Vibration::SetEnabled(true);
    CourseTest::TearDown();
  }

  // Starts the level with its listener and lets it settle.
  void Begin(bool listen = true) {
    if (listen) {
      ASSERT_TRUE(FeedbackListener::AttachToLevel());
    }
    Listener = FeedbackListener::Instance();
    Play(1.0f);
    Heard.clear();
  }
  // Frames of play with the sound they made.
  void Play(float seconds) {
    for (float t = 0.0f; t + Step * 0.5f < seconds; t += Step) Frame();
  }
  static void Frame() {
    Engine::Frame(Step);
    std::vector<float> out(static_cast<std::size_t>(Step * Rate + 0.5f));
    Audio::Render(out.data(), static_cast<int>(out.size()), 1);
    Heard.insert(Heard.end(), out.begin(), out.end());
  }
  // Own-type chunks entering the pickup in one physics step.
  void Burst(int type, int count) {
    std::vector<Chunk*> chunks;
    for (int i = 0; i < count; ++i) chunks.push_back(MakeChunk(type, {30.0f, 0.0f, -30.0f + static_cast<float>(i)}));
    Frame();
    for (Chunk* c : chunks) {
      c->Show();
      Me.Trigger->OnTriggerEnter(*c->GetComponent<Collider>());
    }
  }
  static float Loudest() {
    float peak = 0.0f;
    for (float v : Heard) peak = std::max(peak, std::abs(v));
    return peak;
  }
  // Seconds of Heard, in 20 ms stretches, in which anything above a whisper sounds.
  static float HeardFor() {
    const std::size_t stretch = Rate / 50;
    int loud = 0;
    for (std::size_t at = 0; at < Heard.size(); at += stretch) {
      const auto end = Heard.begin() + static_cast<long>(std::min(Heard.size(), at + stretch));
      loud += std::any_of(Heard.begin() + static_cast<long>(at), end, [](float v) { return std::abs(v) > 0.01f; });
    }
    return static_cast<float>(loud) / 50.0f;
  }
  int Pulses() const { return Vibration::PulseCount() - PulsesBefore; }
  int Played(Cue cue) const { return Listener ? Listener->PlayedCount(cue) : 0; }
  // Puts the player over its bridge's drop zone with `load` chunks and waits for the ray.
  void DeliverToBridge(int load) {
    Me.Root->GetNode().SetPosition(BridgeAt + glm::vec3(0.0f, 0.5f, 0.0f));
    Burst(0, load);
    Play(0.8f);
  }

  Statue* MakeStatue() {
    Statue* s = MakeCollector<Statue>(0, 5, {0.0f, -0.5f, 58.0f});
    SceneObject* pose = Child("Pose", s->Object());
    SceneObject* pieces = Child("Pieces", pose);
    for (int i = 0; i < 5; ++i) Child("Piece" + std::to_string(i), pieces, {0.0f, static_cast<float>(i), 0.0f});
    auto* model = pose->AddComponent<StatueModel>();
    model->SetModels(Child("Whole", pose), pieces, Child("Outline", pose));
    s->SmartModels().push_back(model);
    s->Init(0);
    return s;
  }

  static inline std::vector<float> Heard;
  TestTractor Me;
  TractorPlayer* Player = nullptr;
  Bridge* OwnBridge = nullptr;
  Statue* OwnStatue = nullptr;
  Button* Tap = nullptr;
  FeedbackListener* Listener = nullptr;
  int PulsesBefore = 0;
};

}  // namespace qr::test
