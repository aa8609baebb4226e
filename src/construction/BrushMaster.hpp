#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class Platform;
class StoneBrush;

// Scatters stone brushes over the used platforms, one random set per enemy type, and lets
// them paint (authoring). The brushes are its child objects.
class BrushMaster : public Component {
  QR_COMPONENT(BrushMaster)
 public:
  void Fields(FieldVisitor& v) override;

  // Replaces every brush by a new random set on these platforms (authoring).
  void GenerateBrushes(const std::vector<Platform*>& platforms, int tractorsCount);
  // Resets every chunk, then lets every brush paint again (authoring).
  void RefreshBrushes();

  const std::vector<StoneBrush*>& Brushes() const { return _brushes; }
  const std::string& BrushTemplate() const { return _brushTemplate; }
  glm::vec2 BrushSizeBounds() const { return _brushSizeBounds; }
  glm::vec2 BrushTypedCountBounds() const { return _brushTypedCountBounds; }
  void SetBrushTemplate(std::string name) { _brushTemplate = std::move(name); }
  void SetBrushSizeBounds(const glm::vec2& bounds) { _brushSizeBounds = bounds; }
  void SetBrushTypedCountBounds(const glm::vec2& bounds) { _brushTypedCountBounds = bounds; }

 private:
  void ClearBrushes();
  void ReturnBrushesEffect();

  std::string _brushTemplate = "StoneBrush";
  glm::vec2 _brushSizeBounds{1.0f, 5.0f};
  glm::vec2 _brushTypedCountBounds{1.0f, 4.0f};
  std::vector<StoneBrush*> _brushes;
};

}  // namespace qr
