/*
 * Shows or hides its own object once, by whether the data folder is read-only.
 */
#include "interface/ReadOnlyNotice.hpp"

#include "platform/core/FileSystem.hpp"
#include "platform/core/SceneObject.hpp"

namespace qr {

void ReadOnlyNotice::Awake() { Object()->SetActive(FileSystem::DataFolderReadOnly()); }

}  // namespace qr
