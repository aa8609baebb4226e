#include "platform/render/GraphicsContext.hpp"

namespace qr {

std::vector<unsigned char> GraphicsContext::ReadPixels() { return {}; }
bool GraphicsContext::SaveScreenshot(const std::string&, std::string* error) {
  if (error) *error = "not yet";
  return false;
}
std::unique_ptr<Window> Window::Open(const WindowOptions&, std::string* error) {
  if (error) *error = "not yet";
  return nullptr;
}
Window::~Window() = default;
int Window::Width() const { return 0; }
int Window::Height() const { return 0; }
void Window::Bind() {}
void Window::Present() {}
void Window::SetFullscreen(bool on) { _fullscreen = on; }
std::unique_ptr<OffscreenContext> OffscreenContext::Create(int, int, std::string* error) {
  if (error) *error = "not yet";
  return nullptr;
}
OffscreenContext::~OffscreenContext() = default;
void OffscreenContext::Bind() {}
void OffscreenContext::Resize(int w, int h) {
  _width = w;
  _height = h;
}

}  // namespace qr
