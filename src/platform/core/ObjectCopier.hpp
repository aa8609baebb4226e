#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Curve.hpp"

namespace qr {

class SceneObject;
class Component;

// A recorded object tree that can be made again quickly: the shape of the tree, each
// component's class and its stored fields on a tape, with references inside the tree kept
// as indices so every copy points into itself.
struct CopyPlan {
  struct ObjectEntry {
    std::string Name, Tag, TemplateName;
    int Layer = 0;
    bool Active = true;
    int Parent = -1;  // index of the parent entry, -1 for the root
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 Scale{1.0f};
    int FirstComponent = 0;
    int ComponentCount = 0;
  };
  // A reference field of a component copied whole: where it lies in the component and what it
  // takes, a number in the tree (Inside) or a pointer kept as it is.
  struct RefField {
    enum class Of : unsigned char { Object, Node, Component };
    std::size_t Offset = 0;
    Of Type = Of::Object;
    int Inside = -1;
    void* Outside = nullptr;  // the object or the component
    bool (*Set)(void* field, Component* value) = nullptr;
    std::uint32_t Pending = UINT32_MAX;  // its number among the pending references, if it is one
  };
  struct ComponentEntry {
    std::string TypeName;
    std::unique_ptr<Component> (*Make)() = nullptr;
    bool Enabled = true;
    std::size_t TapeBegin = 0;
    // For a class copied whole (ComponentRegistry::Register): one made from the tape, which
    // copies copy, and its reference fields, which they point into themselves.
    std::unique_ptr<Component> (*Copy)(const Component&) = nullptr;
    std::shared_ptr<const Component> Made;
    std::vector<RefField> Refs;
  };
  std::vector<ObjectEntry> Objects;
  std::vector<ComponentEntry> Components;
  std::vector<unsigned char> Tape;
  std::vector<std::string> Strings;
  std::vector<Curve> Curves;
  std::size_t Depth = 0;  // levels of objects, 1 for a lone object
  // Of the reference fields Record was told are still to be filled in, their numbers in the
  // order the recording met them.
  std::vector<std::uint32_t> PendingMet;
};

class ObjectCopier {
 public:
  // Told of each pending reference field a copy meets (see Record).
  class PendingRefs {
   public:
    virtual void Met(std::uint32_t number, void* field) = 0;

   protected:
    ~PendingRefs() = default;
  };

  // Records the tree under root. Throws std::logic_error for a component class that is
  // not registered (it could not be made again). The reference fields at the addresses in
  // pending (numbered by their place there) are ones a load fills in later: a copy takes their
  // present value and reports the field to its maker.
  static std::shared_ptr<CopyPlan> Record(const SceneObject& root, const std::vector<const void*>& pending = {});
  // Makes a detached copy of the recorded tree; no lifecycle runs. Fills made (objects in
  // plan order) and madeComponents when given.
  static SceneObject* Make(const CopyPlan& plan, std::vector<SceneObject*>* made = nullptr,
                           std::vector<Component*>* madeComponents = nullptr, PendingRefs* pending = nullptr);
};

}  // namespace qr
