#include "tractors/Tractor.hpp"

namespace qr {

void Tractor::Fields(FieldVisitor& v) {
  v.Field("_type", _type);
  v.Field("_maxChunksCapacity", _maxChunksCapacity);
  v.Field("_deathPosY", _deathPosY);
}

void Tractor::SetParts(Cargo* cargo, TractorRaycaster* raycaster, TractorNickname* nickname,
                       TractorMaterialist* materialist) {
  _cargo = cargo;
  _raycaster = raycaster;
  _nickname = nickname;
  _materialist = materialist;
}

void Tractor::SetEffects(ParticleEffect* diePS, Animator* animator) {
  _diePS = diePS;
  _animator = animator;
}

void Tractor::Start() {}

void Tractor::Update() {}

}  // namespace qr
