#include "platform/ui/UiSystem.hpp"

namespace qr {

void UiSystem::DrawScreen(int, int) {}
void UiSystem::DrawWorld(const glm::mat4&) {}

}  // namespace qr
