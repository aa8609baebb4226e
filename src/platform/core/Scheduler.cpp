/*
 * Runs the timed work of behaviours: coroutine sequences, and calls made after a delay or
 * repeatedly. A sequence runs at once up to its first wait; later the two stages resume those
 * whose wait is over. Owners keep counts of their live sequences and calls, which must stay exact
 * because stopping and cancelling use them to finish early. What has ended is only marked, and
 * Compact removes it when no stage or starting sequence is on the stack.
 */
#include "platform/core/Scheduler.hpp"

#include <algorithm>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Time.hpp"

namespace qr {

// The frame noted here keeps RunSequenceStage from resuming the sequence in the frame its wait
// began. The new serial makes entries that a running stage listed for an earlier wait stale.
void detail::BeginWait(SequenceState* state, SequenceWait wait, double seconds) {
  state->Wait = wait;
  state->WaitFrame = Time::FrameCount();
  state->ResumeAt = Time::Now() + seconds;
  ++state->WaitSerial;
}

SequenceHandle Scheduler::Start(Behaviour* owner, Sequence sequence) {
  if (!sequence.Valid()) return {};
  SceneObject* o = owner ? owner->Object() : nullptr;
  if (!o || owner->IsDestroyed() || !o->ActiveInHierarchy() || !o->InScene()) {
    // The caller gets a handle that already reads Stopped, and no code of the sequence runs.
    auto refused = std::make_shared<SequenceState>();
    refused->Status = SequenceStatus::Stopped;
    return SequenceHandle(refused);  // the coroutine frame goes with `sequence`
  }
  auto state = std::make_shared<SequenceState>();
  state->Owner = owner;
  // From here the state owns the coroutine frame, and Resume or Stop must destroy it. The promise
  // has only a raw pointer back to the state.
  Sequence::Handle h = sequence.Release();
  h.promise().State = state.get();
  state->Root = h;
  state->Leaf = h;
  // Listed and counted before the first run, so that a body which stops its owner's sequences
  // finds itself among them.
  _sequences.push_back(state);
  ++owner->_sequenceCount;
  ++_depth;
  Resume(state.get());
  --_depth;
  return SequenceHandle(state);
}

void Scheduler::Resume(SequenceState* s) {
  s->Resuming = true;
  // Cleared before the body runs, since the body may set its next wait while it does.
  s->Wait = SequenceWait::None;
  s->Leaf.resume();
  s->Resuming = false;
  // A body stopped from within has already had its count lowered by Stop, so only one still
  // Running is counted down here.
  if (s->Status == SequenceStatus::Running && s->Root.done()) {
    s->Status = SequenceStatus::Finished;
    if (s->Owner) --s->Owner->_sequenceCount;
    _ended = true;
  }
  if (s->Status != SequenceStatus::Running && s->Root) {
    s->Root.destroy();
    s->Root = {};
    s->Leaf = {};
  }
}

void Scheduler::Stop(const SequenceHandle& handle) {
  SequenceState* s = handle.State();
  if (!s || s->Status != SequenceStatus::Running) return;
  s->Status = SequenceStatus::Stopped;
  if (s->Owner) --s->Owner->_sequenceCount;
  _ended = true;
  // A coroutine may be destroyed only while suspended. If its body is running now, Resume destroys
  // it once control comes back.
  if (!s->Resuming && s->Root) {
    s->Root.destroy();
    s->Root = {};
    s->Leaf = {};
  }
}

void Scheduler::StopAll(Behaviour* owner) {
  // Done at the owner's last running one: a scene going stops its owners one after another.
  for (std::size_t i = 0; i < _sequences.size() && owner->_sequenceCount > 0; ++i) {
    // Destroying a frame runs the destructors of its locals, which may add sequences; the index
    // and this own pointer stay valid if the list grows.
    auto s = _sequences[i];
    if (s->Owner == owner && s->Status == SequenceStatus::Running) Stop(SequenceHandle(s));
  }
}

void Scheduler::Invoke(Behaviour* owner, const std::string& name, std::function<void()> fn, float delay,
                       float period, bool repeating) {
  auto call = std::make_unique<Call>();
  call->Owner = owner;
  call->Name = name;
  call->Fn = std::move(fn);
  call->DueAt = Time::Now() + std::max(0.0f, delay);
  call->Period = period;
  call->Repeating = repeating;
  call->Cancelled = false;
  call->Order = ++_callOrder;
  call->AddedFrame = Time::FrameCount();
  _calls.push_back(std::move(call));
  ++owner->_callCount;
}

void Scheduler::CancelInvoke(Behaviour* owner, const std::string& name) {
  if (owner->_callCount <= 0) return;
  for (auto& c : _calls)
    if (!c->Cancelled && c->Owner == owner && c->Name == name) {
      // Only marked, as a running stage may hold a pointer to this call. The loop goes on because
      // several calls can share a name.
      c->Cancelled = true;
      --owner->_callCount;
      _ended = true;
    }
}

void Scheduler::CancelAllInvokes(Behaviour* owner) {
  if (owner->_callCount <= 0) return;
  for (auto& c : _calls)
    if (!c->Cancelled && c->Owner == owner) {
      c->Cancelled = true;
      --owner->_callCount;
      _ended = true;
    }
}

// A one-time call is marked before its function runs, so it no longer finds itself from inside; a
// repeating one does.
bool Scheduler::IsInvoking(const Behaviour* owner, const std::string& name) {
  if (owner->_callCount <= 0) return false;
  for (const auto& c : _calls)
    if (!c->Cancelled && c->Owner == owner && c->Name == name) return true;
  return false;
}

// The states listed stay alive through a stage: _sequences lets go of them only in Compact,
// which waits for the outermost stage to end. The lists reuse the last frame's memory.
void Scheduler::RunSequenceStage() {
  ++_depth;
  const auto frame = Time::FrameCount();
  const double now = Time::Now();
  std::vector<DueSequence> due;
  due.swap(_dueSpare);
  due.clear();
  for (const auto& s : _sequences) {
    if (s->Status != SequenceStatus::Running || s->Resuming || s->WaitFrame >= frame) continue;
    if (s->Wait == SequenceWait::Frame || (s->Wait == SequenceWait::Seconds && now >= s->ResumeAt))
      due.push_back({s.get(), s->WaitSerial});
  }
  // An earlier body in this loop may have stopped a later sequence or moved it to another wait, so
  // each is checked again. Bodies may also start sequences, which is why the loop runs over this
  // list and not over _sequences.
  for (const DueSequence& d : due)
    if (d.State->Status == SequenceStatus::Running && d.State->WaitSerial == d.Serial && d.State->Wait != SequenceWait::None)
      Resume(d.State);
  _dueSpare.swap(due);

  std::vector<Call*> calls;
  calls.swap(_callSpare);
  calls.clear();
  // Listed before any call runs, so a call added by another waits for a later stage.
  for (auto& c : _calls)
    if (!c->Cancelled && now >= c->DueAt) calls.push_back(c.get());
  // Earliest due first; equal times go by the order they were added, which std::sort alone would
  // not keep.
  std::sort(calls.begin(), calls.end(), [](const Call* a, const Call* b) {
    return a->DueAt != b->DueAt ? a->DueAt < b->DueAt : a->Order < b->Order;
  });
  for (Call* c : calls) {
    if (c->Cancelled) continue;
    if (c->Repeating) {
      // Counted from the due time, not from now, so late frames cause no drift. Due at 1.0 with
      // period 0.5, a stage at 2.2 runs it once and sets 1.5; the next stages run it for 1.5 and
      // 2.0.
      c->DueAt += c->Period > 0.0 ? c->Period : static_cast<double>(Time::DeltaTime());
    } else {
      c->Cancelled = true;
      // The owner is reached by a raw pointer, so it must cancel its calls before it goes.
      --c->Owner->_callCount;
      _ended = true;
    }
    auto fn = c->Fn;  // the call may cancel itself
    fn();
  }
  _callSpare.swap(calls);
  --_depth;
  Compact();
}

void Scheduler::RunEndOfFrameStage() {
  ++_depth;
  std::vector<DueSequence> due;
  due.swap(_dueSpare);
  due.clear();
  // WaitFrame is not looked at here: a wait begun earlier in this frame ends in this frame.
  for (const auto& s : _sequences)
    if (s->Status == SequenceStatus::Running && !s->Resuming && s->Wait == SequenceWait::EndOfFrame)
      due.push_back({s.get(), s->WaitSerial});
  for (const DueSequence& d : due)
    if (d.State->Status == SequenceStatus::Running && d.State->WaitSerial == d.Serial &&
        d.State->Wait == SequenceWait::EndOfFrame)
      Resume(d.State);
  _dueSpare.swap(due);
  --_depth;
  Compact();
}

void Scheduler::Compact() {
  // When nested, _ended stays set and the outermost stage does the removal.
  if (_depth != 0 || !_ended) return;
  _ended = false;
  std::erase_if(_sequences, [](const std::shared_ptr<SequenceState>& s) { return s->Status != SequenceStatus::Running; });
  std::erase_if(_calls, [](const std::unique_ptr<Call>& c) { return c->Cancelled; });
}

// The list's size would count too many, as ended sequences stay in it until Compact.
std::size_t Scheduler::RunningCount() {
  std::size_t n = 0;
  for (const auto& s : _sequences)
    if (s->Status == SequenceStatus::Running) ++n;
  return n;
}

// Owners must still be alive, as their counts are lowered before the lists are emptied.
void Scheduler::Reset() {
  for (auto& s : _sequences)
    if (s->Status == SequenceStatus::Running) Stop(SequenceHandle(s));
  for (auto& c : _calls)
    if (!c->Cancelled) {
      c->Cancelled = true;
      --c->Owner->_callCount;
    }
  _sequences.clear();
  _calls.clear();
  _depth = 0;
  _ended = false;
}

}  // namespace qr
