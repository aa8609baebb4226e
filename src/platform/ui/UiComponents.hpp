#pragma once

namespace qr {

// Registers the overlay components (canvas, rects, images, texts, buttons).
void RegisterUiComponents();

}  // namespace qr
