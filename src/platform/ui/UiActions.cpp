/*
 * Finds and calls component methods registered under class name and action name, joined into one
 * key.
 */
#include "platform/ui/UiActions.hpp"

namespace qr {

std::unordered_map<std::string, std::function<void(Component*)>>& UiActions::Map() {
  // Created on first use, so it exists however early a class registers its actions.
  static std::unordered_map<std::string, std::function<void(Component*)>> map;
  return map;
}

bool UiActions::Invoke(Component* target, const std::string& action) {
  if (!target || target->IsDestroyed()) return false;
  auto it = Map().find(Key(target->TypeName(), action));
  if (it == Map().end()) return false;
  it->second(target);
  return true;
}

bool UiActions::Has(const std::string& typeName, const std::string& action) {
  return Map().count(Key(typeName, action)) != 0;
}

}  // namespace qr
