#pragma once

namespace qr {

// Registers the drawing components (renderers, camera, clips, animator, particles) and the
// loaders of named materials and meshes.
void RegisterRenderComponents();

}  // namespace qr
