// Level recipes: every setting read is within its range, or the recipe is refused.
#include "FuzzSupport.hpp"
#include "app/EditorRecipe.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/JsonText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    // As EditorRecipe::Load reads a file.
    const std::string text = qr::fuzz::Text(data, size);
    const nlohmann::json doc = qr::JsonText::Parse(text, "r.json");
    qr::EditorRecipe::RejectDuplicateKeys(text, "r.json");
    qr::EditorRecipe r = qr::EditorRecipe::FromJson(doc, "r.json");
    if (r.PlatformsCount < 2 || r.PlatformsCount > 6 || r.TractorsCount < 1 || r.TractorsCount > 4 ||
        !(r.VoxelSize >= 0.5f && r.VoxelSize <= 4.0f))
      qr::fuzz::Broken("a setting out of its range was taken");
  } catch (const qr::FileError&) {
  }
  return 0;
}
