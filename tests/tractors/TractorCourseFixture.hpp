#pragma once
#include <functional>
#include <string>

#include "collectors/BridgeMaster.hpp"
#include "collectors/StatueMaster.hpp"
#include "construction/Platform.hpp"
#include "stone/StoneGenerator.hpp"
#include "tractors/TractorFixture.hpp"

namespace qr::test {

// Two platforms along the course, at z 0 and 40, with the bridge and statue registries; each
// platform has a field of chunks of types 1, 0, 1, 2, 1 along x, six units in.
class CourseTest : public TractorTest {
 protected:
  void SetUp() override {
    TractorTest::SetUp();
    Bridges = Scene::CreateObject("Bridge Master")->AddComponent<BridgeMaster>();
    Statues = Scene::CreateObject("Statue Master")->AddComponent<StatueMaster>();
    First = MakePlatform(0, 0.0f);
    Last = MakePlatform(1, 40.0f);
  }

  Platform* MakePlatform(int index, float z) {
    SceneObject* o = Scene::CreateObject("Platform " + std::to_string(index));
    o->GetNode().SetPosition({0.0f, 0.0f, z});
    auto* p = o->AddComponent<Platform>();
    p->PlatformIndex = index;
    SceneObject* field = Child("Stone", o);
    auto* generator = field->AddComponent<StoneGenerator>();
    p->SetStoneGenerator(generator);
    const int types[] = {1, 0, 1, 2, 1};
    for (int i = 0; i < 5; ++i) AddChunk(p, types[i], {static_cast<float>(i * 2 - 4), 0.0f, z + 6.0f});
    return p;
  }
  // A chunk of `type` in the platform's field.
  static Chunk* AddChunk(Platform* p, int type, const glm::vec3& position) {
    Chunk* c = MakeChunk(type, position);
    c->Object()->GetNode().SetParent(&p->StoneGenerator()->GetNode());
    c->Generator = p->StoneGenerator();
    return c;
  }
  // A bridge of `type` at position whose far end lies `length` further along the course; it
  // vanishes by a one-second "Vanish" clip.
  static Bridge* MakeCrossing(int type, int required, const glm::vec3& position, float length = 6.0f) {
    Bridge* b = MakeCollector(type, required, position);
    SceneObject* end = Child("End", b->Object(), {0.0f, 0.5f, length});
    b->SetParts(nullptr, nullptr, nullptr, &end->GetNode());
    auto* clip = b->Object()->AddComponent<ClipPlayer>();
    AnimationClip vanish;
    vanish.Name = "Vanish";
    vanish.Length = 1.0f;
    clip->AddClip(vanish);
    return b;
  }
  // Shows every chunk of a platform.
  static void ShowAll(Platform* p) {
    for (Chunk* c : p->StoneGenerator()->AllChunks()) c->Show();
  }
  // Runs frames until done() holds, up to `seconds`; false if it never did.
  static bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0.0f; t < seconds; t += Step) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  BridgeMaster* Bridges = nullptr;
  StatueMaster* Statues = nullptr;
  Platform* First = nullptr;
  Platform* Last = nullptr;
};

}  // namespace qr::test
