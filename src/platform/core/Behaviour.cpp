#include "platform/core/Behaviour.hpp"

namespace qr {

Behaviour::~Behaviour() {
  // Detached behaviours (templates, aborted loads) own nothing, but a shutdown may leave work.
  if (_sequenceCount > 0) Scheduler::StopAll(this);
  if (_callCount > 0) Scheduler::CancelAllInvokes(this);
}

SequenceHandle Behaviour::StartSequence(Sequence sequence) { return Scheduler::Start(this, std::move(sequence)); }
void Behaviour::StopSequence(const SequenceHandle& handle) {
  if (handle.State() && handle.State()->Owner == this) Scheduler::Stop(handle);
}
void Behaviour::StopAllSequences() { Scheduler::StopAll(this); }
void Behaviour::CancelInvoke(const std::string& name) { Scheduler::CancelInvoke(this, name); }
void Behaviour::CancelInvoke() { Scheduler::CancelAllInvokes(this); }
bool Behaviour::IsInvoking(const std::string& name) const { return Scheduler::IsInvoking(this, name); }

void Behaviour::StopOwnedWork() {
  // Most behaviours own nothing when a scene goes: a field's chunks by the ten thousand.
  if (_sequenceCount > 0) Scheduler::StopAll(this);
  if (_callCount > 0) Scheduler::CancelAllInvokes(this);
}

}  // namespace qr
