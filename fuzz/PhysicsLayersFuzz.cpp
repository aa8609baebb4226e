// The physics layer table: a broken text is refused and leaves the table that was in use.
#include "FuzzSupport.hpp"
#include "platform/core/FileError.hpp"
#include "platform/physics/PhysicsLayers.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A table in place, so nothing falls back to reading the content's file.
  qr::PhysicsLayers::FromText("{\"layers\": []}", "start.json");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qr::PhysicsLayers::Reset();
  const unsigned before = qr::PhysicsLayers::Revision();
  try {
    qr::PhysicsLayers::FromText(qr::fuzz::Text(data, size), "layers.json");
  } catch (const qr::FileError&) {
    if (qr::PhysicsLayers::Revision() != before || qr::PhysicsLayers::CollisionMask(0) != 0xFFFFFFFFu)
      qr::fuzz::Broken("a refused layer table changed the table in use");
  }
  for (int a = 0; a < qr::PhysicsLayers::Count; ++a)
    for (int b = 0; b < qr::PhysicsLayers::Count; ++b)
      if (qr::PhysicsLayers::Collide(a, b) != qr::PhysicsLayers::Collide(b, a)) qr::fuzz::Broken("a one-sided pair");
  return 0;
}
