#pragma once
#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"

namespace qr {

// A touch target on its element's rectangle: a tap (press and release inside) calls the
// named action of the bound component and raises Clicked.
class Button : public Component {
  QR_COMPONENT(Button)
 public:
  // Every button of a scene is looked up when a level starts.
  static constexpr bool IndexedInScene = true;
  bool Interactable = true;
  Event<> Clicked;

  void Bind(Component* target, const std::string& action) {
    _target = target;
    _action = action;
  }
  Component* Target() const { return _target; }
  const std::string& Action() const { return _action; }
  // Performs a tap as if touched.
  void Click();

  void Fields(FieldVisitor& v) override;

 private:
  Component* _target = nullptr;
  std::string _action;
};

}  // namespace qr
