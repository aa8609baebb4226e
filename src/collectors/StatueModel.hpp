#pragma once
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class SceneObject;

// One pose of a statue: the finished model, the same model as loose pieces, and the outline
// shown while it is unfinished. The pieces show lowest first as the statue fills.
class StatueModel : public Component {
  QR_COMPONENT(StatueModel)
 public:
  // In use: lists the pieces and shows the unfinished model with no piece. Not in use: all
  // three models off.
  void Init(bool activated);
  // Shows the lowest share `part` (0..1) of the pieces; exactly 1 also shows the finished model.
  void SetFullness(float part);

  // The pieces, lowest first, as the last Init in use listed them.
  const std::vector<SceneObject*>& Chunks() const { return _chunks; }
  SceneObject* WholeModel() const { return _wholeModel; }
  SceneObject* DestroyedModel() const { return _destroyedModel; }
  SceneObject* Hologram() const { return _hologram; }
  // Content set-up (tests, content made in code).
  void SetModels(SceneObject* whole, SceneObject* destroyed, SceneObject* hologram) {
    _wholeModel = whole;
    _destroyedModel = destroyed;
    _hologram = hologram;
  }

  void Fields(FieldVisitor& v) override;

 private:
  void InitChunksArrray();
  // Finished model on and the others off, or the other way round.
  void SetModel(bool whole);
  void Deactivate();

  SceneObject* _wholeModel = nullptr;
  SceneObject* _destroyedModel = nullptr;
  SceneObject* _hologram = nullptr;
  std::vector<SceneObject*> _chunks;
};

}  // namespace qr
