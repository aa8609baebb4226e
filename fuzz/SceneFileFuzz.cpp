// Scene files: any text is either read into objects or refused with a FileError; nothing
// is left behind either way (the leak checker sees to that).
#include "FuzzSupport.hpp"
#include "app/GameRunner.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/Templates.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qr::Application::SetContentDir(QR_CONTENT_DIR);
  qr::Application::SetPlaying(false);
  qr::RegisterAllComponents();
  // The templates read stay cached for the whole run; free them before the leak check at exit.
  // One template read and dropped first, so the caches exist before the handler and outlive it.
  qr::Templates::Get("Chunk");
  qr::Engine::Shutdown();
  std::atexit([] { qr::Engine::Shutdown(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const qr::CompactJson doc = qr::JsonText::ParseCompact(qr::fuzz::Text(data, size), "fuzz.json");
    auto roots = qr::SceneFile::FromDoc(doc.Root(), "fuzz.json");
    for (qr::SceneObject* r : roots) qr::Scene::DeleteDetached(r);
  } catch (const qr::FileError&) {
  }
  return 0;
}
