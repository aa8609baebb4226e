#include "construction/BrushMaster.hpp"

#include <algorithm>

#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"
#include "construction/StoneBrush.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"
#include "stone/Chunk.hpp"

namespace qr {

namespace {
const glm::vec3 Right{1.0f, 0.0f, 0.0f};
const glm::vec3 Forward{0.0f, 0.0f, 1.0f};
// Brushes land within this share of the stone's half width and of the platform's length.
constexpr float Spread = 0.8f;
}  // namespace

void BrushMaster::Fields(FieldVisitor& v) {
  v.Field("_brushTemplate", _brushTemplate);
  v.Field("_brushSizeBounds", _brushSizeBounds);
  v.Field("_brushTypedCountBounds", _brushTypedCountBounds);
  v.Field("_brushes", _brushes);
}

void BrushMaster::GenerateBrushes(const std::vector<Platform*>& platforms, int tractorsCount) {
  ClearBrushes();
  _brushes.clear();
  const SceneObject* tmpl = nullptr;
  for (Platform* p : platforms) {
    for (int type = 1; type < tractorsCount; ++type) {
      const float r = Random::Range(_brushTypedCountBounds.x, _brushTypedCountBounds.y);
      if (r <= 0.0f) continue;
      if (!tmpl) tmpl = Templates::Get(_brushTemplate);
      int k = 1;
      for (;;) {
        // The draws come in this order, one statement each: u, w, s, f, a, c.
        const float u = Random::Range(-1.0f, 1.0f);
        const float w = Random::Range(0.0f, 1.0f);
        SceneObject* o = Scene::Instantiate(*tmpl, &GetNode());
        o->GetNode().SetPosition(p->GetNode().Position() +
                                 Spread * (Right * (u * p->StoneSize.x * 0.5f) + Forward * (w * p->Length())));
        const float s = Random::Range(_brushSizeBounds.x, _brushSizeBounds.y);
        o->GetNode().SetLocalScale({s, s, s});
        const int f = Random::Range(0, 2);
        const int a = Random::Range(0, 90);
        o->GetNode().SetLocalRotation(MathUtil::EulerToQuat({0.0f, static_cast<float>(a), 0.0f}));
        if (StoneBrush* brush = o->GetComponent<StoneBrush>()) {
          brush->FormType = f == 0 ? StoneBrush::FormFactor::circle : StoneBrush::FormFactor::square;
          brush->Type = type;
          _brushes.push_back(brush);
        }
        const float c = Random::Range(_brushTypedCountBounds.x, _brushTypedCountBounds.y);
        if (c > static_cast<float>(k)) {
          ++k;
          continue;
        }
        break;
      }
    }
  }
}

void BrushMaster::ClearBrushes() {
  ReturnBrushesEffect();
  while (GetNode().ChildCount() > 0) Scene::Destroy(GetNode().Child(0)->Object());
}

void BrushMaster::ReturnBrushesEffect() {
  if (LevelConstructor* constructor = Scene::FindObjectOfType<LevelConstructor>(true)) constructor->RefreshWaves();
  for (Chunk* c : Scene::FindObjectsOfType<Chunk>(true)) c->SetType(0);
  // Every chunk is back to its wave and type 0: what the brushes saved no longer holds.
  for (StoneBrush* b : Scene::FindObjectsOfType<StoneBrush>(true)) b->Forget();
}

void BrushMaster::RefreshBrushes() {
  ReturnBrushesEffect();
  // Only brushes still in the scene: a designer may have deleted some since the generation.
  const std::vector<StoneBrush*> live = GetComponentsInChildren<StoneBrush>(true);
  std::erase_if(_brushes, [&](StoneBrush* b) { return std::find(live.begin(), live.end(), b) == live.end(); });
  const std::vector<Chunk*> chunks = Scene::FindObjectsOfType<Chunk>();
  for (StoneBrush* b : _brushes) b->Paint(chunks);
}

}  // namespace qr
