#pragma once
#include <string>

#include "platform/core/Scheduler.hpp"
#include "platform/core/SceneObject.hpp"

namespace qr {

// Base of game components: a component that owns timed sequences and delayed calls. Both end
// when the behaviour is destroyed or its object is switched off.
class Behaviour : public Component {
 public:
  ~Behaviour() override;

  // Starts a timed sequence and runs it up to its first wait. On an object that is not
  // active the sequence is not started (the handle reads Stopped).
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(const SequenceHandle& handle);
  void StopAllSequences();

  // Delayed call of a member function, registered under its name.
  template <class T> void Invoke(const std::string& name, float delay, void (T::*method)()) {
    T* self = static_cast<T*>(this);
    Scheduler::Invoke(this, name, [self, method] { (self->*method)(); }, delay, 0.0f, false);
  }
  // Repeating delayed call: first after delay, then every period seconds.
  template <class T>
  void InvokeRepeating(const std::string& name, float delay, float period, void (T::*method)()) {
    T* self = static_cast<T*>(this);
    Scheduler::Invoke(this, name, [self, method] { (self->*method)(); }, delay, period, true);
  }
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  // Counters the scheduler keeps so that idle behaviours are skipped cheaply.
  int RunningSequenceCount() const { return _sequenceCount; }
  int PendingCallCount() const { return _callCount; }

 protected:
  void StopOwnedWork() override;

 private:
  friend class Scheduler;
  int _sequenceCount = 0;
  int _callCount = 0;
};

}  // namespace qr
