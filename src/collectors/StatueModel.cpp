/*
 * Shows a statue pose by switching scene objects on and off. Init must come first, since it fills
 * and sorts the piece list that SetFullness walks.
 */
#include "collectors/StatueModel.hpp"

#include "platform/core/SceneObject.hpp"
#include "tractors/Sorter.hpp"

namespace qr {

namespace {
void Switch(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void StatueModel::Fields(FieldVisitor& v) {
  v.Field("_wholeModel", _wholeModel);
  v.Field("_destroyedModel", _destroyedModel);
  v.Field("_hologram", _hologram);
  v.Field("_chunks", _chunks);
}

void StatueModel::Init(bool activated) {
  if (!activated) {
    Deactivate();
    return;
  }
  InitChunksArrray();
  SetModel(false);
  SetFullness(0.0f);
}

void StatueModel::InitChunksArrray() {
  // Init can run repeatedly, so the list is rebuilt rather than extended.
  _chunks.clear();
  if (!_destroyedModel) return;
  for (Node* child : _destroyedModel->GetNode().Children()) _chunks.push_back(child->Object());
  Sorter::SortByHeight(_chunks);
}

void StatueModel::SetFullness(float part) {
  // Rounds down: 10 pieces at 0.25 show 2.
  const int n = static_cast<int>(static_cast<float>(_chunks.size()) * part);
  for (std::size_t i = 0; i < _chunks.size(); ++i) Switch(_chunks[i], static_cast<int>(i) < n);
  // Hides the loose pieces through their parent. A later, smaller part does not undo this; only
  // Init brings the unfinished model back.
  if (part == 1.0f) SetModel(true);
}

void StatueModel::SetModel(bool whole) {
  Switch(_wholeModel, whole);
  Switch(_destroyedModel, !whole);
  Switch(_hologram, !whole);
}

void StatueModel::Deactivate() {
  Switch(_wholeModel, false);
  Switch(_destroyedModel, false);
  Switch(_hologram, false);
}

}  // namespace qr
