#pragma once
#include <glm/glm.hpp>

namespace qr {

// Scene-wide lighting and drawing settings.
struct RenderSettings {
  glm::vec3 LightDirection = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.55f));  // travel direction
  glm::vec3 LightColour{1.0f, 0.97f, 0.9f};
  glm::vec3 AmbientColour{0.45f, 0.47f, 0.52f};
  bool Fog = true;
  glm::vec3 FogColour{0.53f, 0.75f, 0.92f};
  float FogStart = 40.0f;
  float FogEnd = 140.0f;
  bool Shadows = false;
  // Most drawable pixels per display point where the platform draws at a chosen resolution
  // (the browser's canvas): the display's own ratio, capped at this.
  static constexpr float FullPixelRatio = 3.0f;
  static constexpr float LowPixelRatio = 1.5f;
  float MaxPixelRatio = FullPixelRatio;
  int ShadowMapSize = 2048;
  float ShadowDistance = 40.0f;  // shadows drawn this far in front of the camera
  bool CullByGroup = true;
  // Groups whose settled members join the merged mesh in one frame; more wait a frame
  // (drawn on their own meanwhile), so revealing a field does not stall one frame.
  int GroupMergesPerFrame = 24;

  static RenderSettings& Current() {
    static RenderSettings settings;
    return settings;
  }
};

}  // namespace qr
