/*
 * Finds how to make or copy a component from its stored type name, through one shared table.
 * Unknown names give null or an empty Copying rather than an error.
 */
#include "platform/core/ComponentRegistry.hpp"

namespace qr {

std::unordered_map<std::string, ComponentRegistry::Entry>& ComponentRegistry::Map() {
  // Built on the first call, so registration never meets an unconstructed table.
  static std::unordered_map<std::string, Entry> map;
  return map;
}

std::unique_ptr<Component> ComponentRegistry::Make(const std::string& typeName) {
  auto it = Map().find(typeName);
  if (it == Map().end()) return nullptr;
  return it->second.Make();
}

ComponentRegistry::Factory ComponentRegistry::FactoryOf(const std::string& typeName) {
  auto it = Map().find(typeName);
  return it == Map().end() ? nullptr : it->second.Make;
}

ComponentRegistry::Copying ComponentRegistry::CopyingOf(const std::string& typeName) {
  auto it = Map().find(typeName);
  return it == Map().end() ? Copying{} : it->second.Copy;
}

}  // namespace qr
