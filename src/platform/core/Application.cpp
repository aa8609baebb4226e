/*
 * Resolves content-relative paths against the folder set at the time of the call.
 */
#include "platform/core/Application.hpp"

#include "platform/core/FileSystem.hpp"

namespace qr {

std::string Application::ContentPath(const std::string& relative) { return FileSystem::Combine(_contentDir, relative); }

}  // namespace qr
