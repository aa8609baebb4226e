// Template files: the input is the template "Fuzz" beside the shipped templates, so it can
// copy them, itself, or templates that copy it back. Read, copied once, then dropped.
#include <fstream>

#include "FuzzSupport.hpp"
#include "app/GameRunner.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/ObjectCopier.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"

namespace {
std::filesystem::path Folder() { return qr::fuzz::Scratch() / "templates"; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qr::Application::SetContentDir(QR_CONTENT_DIR);
  qr::Application::SetPlaying(false);
  qr::RegisterAllComponents();
  // The templates read stay cached for the whole run; free them before the leak check at exit.
  // One template read and dropped first, so the caches exist before the handler and outlive it.
  qr::Templates::Get("Chunk");
  qr::Engine::Shutdown();
  std::atexit([] { qr::Engine::Shutdown(); });
  std::filesystem::copy(std::filesystem::path(QR_CONTENT_DIR) / "templates", Folder(),
                        std::filesystem::copy_options::recursive);
  qr::Templates::SetFolder(Folder().string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qr::Templates::Clear();
  std::ofstream(Folder() / "Fuzz.json", std::ios::binary | std::ios::trunc) << qr::fuzz::Text(data, size);
  try {
    qr::SceneObject* t = qr::Templates::Get("Fuzz");
    qr::Scene::DeleteDetached(qr::ObjectCopier::Make(*qr::Templates::PlanFor(*t)));
  } catch (const qr::FileError&) {
  }
  return 0;
}
