#pragma once

namespace qr {

// Registers the stone field's component classes and the chunk's block mesh ("ChunkBlock").
void RegisterStoneComponents();

}  // namespace qr
