#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qr {

// Liveness flag shared with whatever may outlive its owner (event handlers, sequences).
struct LifeToken {
  bool Alive = true;
};

using SubscriptionId = std::uint64_t;

// Multicast callback without result. Handlers run in subscription order. A handler
// unsubscribed (or whose owner died) during a raise is skipped; one subscribed during a
// raise first runs at the next raise.
template <class... Args>
class Event {
 public:
  Event() = default;
  // Copies of an object never inherit its subscribers.
  Event(const Event&) {}
  Event& operator=(const Event&) { return *this; }

  // Adds a handler; the id removes it again.
  SubscriptionId Subscribe(std::function<void(Args...)> handler) {
    return Add(std::move(handler), {}, nullptr);
  }
  // Adds a handler bound to an owner: it is dropped once the owner's token dies.
  SubscriptionId Subscribe(const void* owner, std::weak_ptr<LifeToken> token,
                           std::function<void(Args...)> handler) {
    return Add(std::move(handler), std::move(token), owner);
  }
  // Member function of a component-like owner (anything with GetLifeToken()).
  template <class T>
  SubscriptionId Subscribe(T* owner, void (T::*method)(Args...)) {
    return Add([owner, method](Args... a) { (owner->*method)(a...); }, owner->GetLifeToken(), owner);
  }
  // Removes one handler; unknown ids are ignored.
  void Unsubscribe(SubscriptionId id) {
    for (auto& h : _handlers)
      if (h.Id == id) h.Removed = true;
    CompactIfIdle();
  }
  // Removes every handler added for this owner.
  void UnsubscribeOwner(const void* owner) {
    for (auto& h : _handlers)
      if (owner && h.Owner == owner) h.Removed = true;
    CompactIfIdle();
  }
  // Member-function form of UnsubscribeOwner, mirroring the subscribe call.
  template <class T>
  void Unsubscribe(T* owner, void (T::*)(Args...)) { UnsubscribeOwner(owner); }

  bool HasSubscribers() const {
    for (const auto& h : _handlers)
      if (Live(h)) return true;
    return false;
  }

  // Calls every live handler in order; safe against handlers changing the list.
  void Raise(Args... args) {
    ++_raising;
    const std::size_t count = _handlers.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (!Live(_handlers[i])) {
        _stale = true;
        continue;
      }
      // The callable has a block of its own: the list may grow inside the call, the block stays.
      (*_handlers[i].Fn)(args...);
    }
    if (--_raising == 0 && _stale) Compact();
  }

  void Clear() {
    for (auto& h : _handlers) h.Removed = true;
    CompactIfIdle();
  }

 private:
  struct Handler {
    SubscriptionId Id = 0;
    std::unique_ptr<std::function<void(Args...)>> Fn;
    std::weak_ptr<LifeToken> Token;
    // The token itself, read only while Token has not expired: asking that is one read, where
    // a lock would change the shared count twice at every handler of every raise.
    const LifeToken* TokenSeen = nullptr;
    const void* Owner = nullptr;
    bool HasToken = false;
    bool Removed = false;
  };

  SubscriptionId Add(std::function<void(Args...)> fn, std::weak_ptr<LifeToken> token, const void* owner) {
    Handler h;
    h.Id = ++_nextId;
    h.Fn = std::make_unique<std::function<void(Args...)>>(std::move(fn));
    if (auto t = token.lock()) h.TokenSeen = t.get();
    h.HasToken = h.TokenSeen != nullptr;
    h.Token = std::move(token);
    h.Owner = owner;
    _handlers.push_back(std::move(h));
    return _handlers.back().Id;
  }
  static bool Live(const Handler& h) {
    if (h.Removed) return false;
    if (!h.HasToken) return true;
    return !h.Token.expired() && h.TokenSeen->Alive;
  }
  void CompactIfIdle() {
    if (_raising == 0) Compact();
    else _stale = true;
  }
  void Compact() {
    std::erase_if(_handlers, [](const Handler& h) { return !Live(h); });
    _stale = false;
  }

  std::vector<Handler> _handlers;
  SubscriptionId _nextId = 0;
  int _raising = 0;
  // A handler was removed or found dead since the last compacting (which a raise leaves for
  // its end, and then only when there is something to drop).
  bool _stale = false;
};

}  // namespace qr
