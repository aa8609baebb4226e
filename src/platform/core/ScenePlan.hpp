#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/CompactJson.hpp"

namespace qr {

// What a scene file asks the build to make, read out of its document beforehand: each entry's
// kind, ids, properties and batch columns decoded, the class and template names listed once.
// It is made from the document alone, so the worker that reads the next level ahead makes it
// too; the build (SceneFile::FromPlan) is left with making the objects and reading component
// fields. The steps lie in the order the build takes them. A fault of the file is kept at the
// step where the build meets it: the build fails where and as it would reading the document.
// Points into its document, which must outlive it.
class ScenePlan {
 public:
  // An object's own properties as an entry gives them; the others keep the object's. Texts
  // are the document's.
  struct Props {
    enum : std::uint8_t { Name = 1, Tag = 2, Layer = 4, Active = 8, Pos = 16, Rot = 32, Scale = 64 };
    std::uint8_t Has = 0;
    bool ActiveValue = true;
    int LayerValue = 0;
    std::string_view NameValue, TagValue;
    glm::vec3 PosValue{0.0f}, ScaleValue{1.0f};
    glm::quat RotValue{1.0f, 0.0f, 0.0f, 0.0f};
  };
  // A batch's placement columns: where each starts in Floats, or none where the batch has none.
  struct Columns {
    static constexpr std::size_t None = SIZE_MAX;
    std::size_t Pos = None, Rot = None, Scale = None;
  };
  enum class Kind : std::uint8_t { Full, Instance, Batch };
  // One thing the build reads; which of the members count depends on the step.
  struct Step {
    std::int64_t Number = -1;  // an id, a count or an element number; -1: absent
    // An entry's kind, or a place in Classes, Templates, PropsList, ColumnsList or Keys.
    std::uint32_t Index = 0;
    const CompactJson::Value* Value = nullptr;  // fields or a "set" value, read by the build
  };

  // Never throws a FileError: a fault of the file is kept (Broken).
  static ScenePlan Make(const CompactJson::Value& doc, const std::string& fileName);
  // The properties an entry gives; throws FileError naming the place.
  static Props ReadProps(const CompactJson::Value& e, const std::string& fileName, const std::string& place);

  // The file has a fault the build will meet, unless it meets another first.
  bool Broken() const { return Fault != nullptr; }

  std::vector<Step> Steps;
  std::vector<std::string> Classes, Templates;
  std::vector<Props> PropsList;
  std::vector<Columns> ColumnsList;
  std::vector<float> Floats;
  std::vector<std::string_view> Keys;  // of "set" entries, for messages
  std::size_t FaultAt = SIZE_MAX;  // the step the fault is met at
  std::exception_ptr Fault;
  const CompactJson::Value* Root = nullptr;
};

}  // namespace qr
