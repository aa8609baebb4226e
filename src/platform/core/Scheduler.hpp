#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Sequence.hpp"

namespace qr {

// Runs timed sequences and delayed calls from the frame loop's clock.
class Scheduler {
 public:
  // Starts a sequence for owner and runs it up to its first wait.
  static SequenceHandle Start(Behaviour* owner, Sequence sequence);
  static void Stop(const SequenceHandle& handle);
  static void StopAll(Behaviour* owner);

  // Delayed calls: once after delay, or repeating every period (period > 0).
  static void Invoke(Behaviour* owner, const std::string& name, std::function<void()> fn,
                     float delay, float period, bool repeating);
  static void CancelInvoke(Behaviour* owner, const std::string& name);
  static void CancelAllInvokes(Behaviour* owner);
  static bool IsInvoking(const Behaviour* owner, const std::string& name);

  // Frame stages: sequences waiting a frame or seconds, then due delayed calls.
  static void RunSequenceStage();
  // Sequences waiting for the end of the frame.
  static void RunEndOfFrameStage();
  // Number of sequences still running (for tests and leak checks).
  static std::size_t RunningCount();
  // Drops everything (engine shutdown); between frames only, never from timed work.
  static void Reset();

 private:
  struct Call {
    Behaviour* Owner;
    std::string Name;
    std::function<void()> Fn;
    double DueAt;
    double Period;
    bool Repeating;
    bool Cancelled;
    std::uint64_t Order;
    std::int64_t AddedFrame;
  };
  struct DueSequence {
    SequenceState* State;
    std::uint64_t Serial;  // the wait it was due for
  };
  static void Resume(SequenceState* s);
  static void Finish(const std::shared_ptr<SequenceState>& s, SequenceStatus status);
  static void Compact();

  static inline std::vector<std::shared_ptr<SequenceState>> _sequences;
  static inline std::vector<std::unique_ptr<Call>> _calls;
  // Memory of the last stage's lists (a stage run inside another one starts its own).
  static inline std::vector<DueSequence> _dueSpare;
  static inline std::vector<Call*> _callSpare;
  static inline std::uint64_t _callOrder = 0;
  static inline int _depth = 0;
  // Something finished, stopped or was cancelled since the lists were last compacted.
  static inline bool _ended = false;
};

}  // namespace qr
