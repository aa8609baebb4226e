#include "CoreFixture.hpp"

#include "platform/core/Time.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;

// Runs scripted sequences and delayed calls, logging "step@frame".
class Runner : public Behaviour {
  QR_COMPONENT(Runner)
 public:
  std::vector<std::string> Log;
  SequenceHandle Handle;
  void Note(const std::string& s) { Log.push_back(s + "@" + std::to_string(Time::FrameCount())); }

  Sequence Waits() {
    Note("begin");
    co_await WaitFrame();
    Note("frame");
    co_await WaitEndOfFrame();
    Note("eof");
    co_await WaitSeconds(0.09f);
    Note("seconds");
  }
  Sequence Inner() {
    Note("inner-begin");
    co_await WaitFrame();
    Note("inner-end");
  }
  Sequence Outer() {
    Note("outer-begin");
    co_await Inner();
    Note("outer-end");
  }
  Sequence Instant() {
    Note("instant");
    co_return;
  }
  Sequence Middle() {
    co_await Instant();
    co_await Inner();
    Note("middle-end");
  }
  Sequence Nested() {
    Note("nested-begin");
    co_await Instant();
    co_await Middle();
    co_await Inner();
    Note("nested-end");
  }
  Sequence Forever() {
    for (;;) {
      Note("tick");
      co_await WaitFrame();
    }
  }
  Sequence StopsItself() {
    Note("before");
    co_await WaitFrame();
    StopSequence(Handle);
    Note("stopped");
    co_await WaitFrame();
    Note("after");  // never reached
  }
  void Once() { Note("once"); }
  void Repeat() {
    Note("repeat");
    if (Log.size() >= 3) CancelInvoke("Repeat");  // cancelled from inside its own call
  }
  Sequence CancelsCall() {
    co_await WaitFrame();
    CancelInvoke("Once");
    Note("cancelled");
  }
};

class Sequences : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    obj = Scene::CreateObject("runner");
    runner = obj->AddComponent<Runner>();
  }
  SceneObject* obj = nullptr;
  Runner* runner = nullptr;
  static constexpr float Dt = 0.05f;
};

TEST_F(Sequences, ThreeWaitsResumeAtTheirStages) {
  Frame(Dt);  // frame 1
  runner->Handle = runner->StartSequence(runner->Waits());
  EXPECT_TRUE(runner->Handle.IsRunning());
  Engine::RunFrames(5, Dt);
  // Started outside a frame after frame 1: the frame wait resumes in frame 2, the end of
  // frame in frame 2 as well, and 0.09 s later is frame 4 (time 0.2 against 0.1 + 0.09).
  EXPECT_THAT(runner->Log, ElementsAre("begin@1", "frame@2", "eof@2", "seconds@4"));
  EXPECT_TRUE(runner->Handle.IsFinished());
}

TEST_F(Sequences, AwaitedSequenceRunsToItsEndFirst) {
  runner->StartSequence(runner->Outer());
  Engine::RunFrames(2, Dt);
  EXPECT_THAT(runner->Log, ElementsAre("outer-begin@0", "inner-begin@0", "inner-end@1", "outer-end@1"));
  EXPECT_EQ(Scheduler::RunningCount(), 0u);
}

TEST_F(Sequences, NestedSequencesThatWaitOrNotHandBackInOrder) {
  // Awaited sequences that end without waiting hand back in the same frame; those that wait
  // hand back when they end, through every level of nesting.
  runner->Handle = runner->StartSequence(runner->Nested());
  Engine::RunFrames(3, Dt);
  EXPECT_THAT(runner->Log, ElementsAre("nested-begin@0", "instant@0", "instant@0", "inner-begin@0", "inner-end@1",
                                       "middle-end@1", "inner-begin@1", "inner-end@2", "nested-end@2"));
  EXPECT_TRUE(runner->Handle.IsFinished());
  EXPECT_EQ(Scheduler::RunningCount(), 0u);
}

TEST_F(Sequences, StoppingTheOuterSequenceEndsTheAwaitedOne) {
  runner->Handle = runner->StartSequence(runner->Nested());
  runner->StopSequence(runner->Handle);
  Engine::RunFrames(3, Dt);
  EXPECT_THAT(runner->Log, ElementsAre("nested-begin@0", "instant@0", "instant@0", "inner-begin@0"));
  EXPECT_EQ(Scheduler::RunningCount(), 0u);
}

TEST_F(Sequences, StopOneAndStopAll) {
  SequenceHandle a = runner->StartSequence(runner->Forever());
  SequenceHandle b = runner->StartSequence(runner->Forever());
  Frame(Dt);
  runner->StopSequence(a);
  EXPECT_EQ(a.Status(), SequenceStatus::Stopped);
  Frame(Dt);
  runner->StopAllSequences();
  Frame(Dt);
  EXPECT_EQ(b.Status(), SequenceStatus::Stopped);
  EXPECT_THAT(runner->Log, ElementsAre("tick@0", "tick@0", "tick@1", "tick@1", "tick@2"));
}

// Owners' sequences lie mixed in the scheduler's list, some already over: stopping one
// owner's sequences stops every running one of it, the last one too, and no other owner's.
TEST_F(Sequences, StopAllReachesTheOwnersLastSequenceAndNoOther) {
  auto* other = Scene::CreateObject("other")->AddComponent<Runner>();
  SequenceHandle over = runner->StartSequence(runner->Outer());
  std::vector<SequenceHandle> mine, theirs;
  for (int i = 0; i < 3; ++i) {
    mine.push_back(runner->StartSequence(runner->Forever()));
    theirs.push_back(other->StartSequence(other->Forever()));
  }
  Engine::RunFrames(2, Dt);
  ASSERT_TRUE(over.IsFinished());
  EXPECT_EQ(runner->RunningSequenceCount(), 3);
  runner->StopAllSequences();
  EXPECT_EQ(runner->RunningSequenceCount(), 0);
  for (const SequenceHandle& h : mine) EXPECT_EQ(h.Status(), SequenceStatus::Stopped);
  for (const SequenceHandle& h : theirs) EXPECT_TRUE(h.IsRunning());
  EXPECT_EQ(other->RunningSequenceCount(), 3);
}

TEST_F(Sequences, SequenceStoppingItselfEndsAtItsNextWait) {
  runner->Handle = runner->StartSequence(runner->StopsItself());
  Engine::RunFrames(3, Dt);
  EXPECT_THAT(runner->Log, ElementsAre("before@0", "stopped@1"));
  EXPECT_EQ(Scheduler::RunningCount(), 0u);
}

TEST_F(Sequences, EndWithOwnerDestructionAndDeactivation) {
  SequenceHandle h = runner->StartSequence(runner->Forever());
  obj->SetActive(false);
  EXPECT_EQ(h.Status(), SequenceStatus::Stopped);
  obj->SetActive(true);
  SequenceHandle h2 = runner->StartSequence(runner->Forever());
  Scene::Destroy(obj);
  EXPECT_EQ(h2.Status(), SequenceStatus::Stopped);
  Engine::RunFrames(2, Dt);
  EXPECT_EQ(Scheduler::RunningCount(), 0u);
}

TEST_F(Sequences, RefusedOnInactiveObject) {
  obj->SetActive(false);
  SequenceHandle h = runner->StartSequence(runner->Forever());
  EXPECT_EQ(h.Status(), SequenceStatus::Stopped);
  EXPECT_TRUE(runner->Log.empty());
}

TEST_F(Sequences, DelayedCallsOnceRepeatingAndCancel) {
  runner->Invoke("Once", 0.08f, &Runner::Once);
  runner->InvokeRepeating("Repeat", 0.03f, 0.1f, &Runner::Repeat);
  EXPECT_TRUE(runner->IsInvoking("Once"));
  Engine::RunFrames(10, Dt);
  // Frame n runs at time 0.05 n: the once call is due at 0.08 (frame 2), the repeating one
  // at 0.03, 0.13, 0.23 ... until it cancels itself on its third entry in the log.
  EXPECT_THAT(runner->Log, ElementsAre("repeat@1", "once@2", "repeat@3"));
  EXPECT_FALSE(runner->IsInvoking("Repeat"));
  EXPECT_FALSE(runner->IsInvoking("Once"));
}

TEST_F(Sequences, CallCancelledFromASequence) {
  runner->Invoke("Once", 0.2f, &Runner::Once);
  runner->StartSequence(runner->CancelsCall());
  Engine::RunFrames(10, Dt);
  EXPECT_THAT(runner->Log, ElementsAre("cancelled@1"));
}

TEST_F(Sequences, DelayedCallsEndWhenObjectSwitchedOff) {
  runner->Invoke("Once", 0.1f, &Runner::Once);
  obj->SetActive(false);
  obj->SetActive(true);
  Engine::RunFrames(5, Dt);
  EXPECT_TRUE(runner->Log.empty());
}

}  // namespace
}  // namespace qr::test
