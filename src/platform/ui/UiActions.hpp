#pragma once
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/core/Component.hpp"

namespace qr {

// Named actions of component classes, so a button stored in a scene can call a method of a
// component by name (e.g. "Restart"). Each subsystem registers its actions with its classes.
class UiActions {
 public:
  template <class T> static void Register(const std::string& action, void (T::*method)()) {
    Map()[Key(T::StaticTypeName, action)] = [method](Component* c) { (static_cast<T*>(c)->*method)(); };
  }
  // Calls the action on the component; false when its class has no action of that name.
  static bool Invoke(Component* target, const std::string& action);
  static bool Has(const std::string& typeName, const std::string& action);

 private:
  static std::string Key(const std::string& type, const std::string& action) { return type + "." + action; }
  static std::unordered_map<std::string, std::function<void(Component*)>>& Map();
};

}  // namespace qr
