// Operations that change what the audio thread reads wait for the engine lock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "edit/instrument_ops.h"
#include "edit/sample_load.h"
#include "edit/sample_ops.h"
#include "edit/wave_ops.h"
#include "edit_fixture.h"

namespace sonimox {
namespace {

using namespace std::chrono_literals;

// Three Instruments, with Instrument 0 current and holding a 1000-frame ramp, so every sample
// operation below has frames to cut, paste, zero and point into.
struct EditLock : EditFixture, ::testing::Test {
  EditLock() {
    Instruments(3);
    GiveSample(0, 1000);
    song.currentInstrument = 0;
  }
  // Runs `op` on another thread while this test holds the engine lock from a third one; `done`
  // tells whether the operation's change is there.
  void ExpectWaitsForTheLock(const std::function<void()>& op, const std::function<bool()>& done,
                             const char* what) {
    // `held` tells the test that the holder thread owns the lock, and `release` tells the holder
    // to let go. Waiting on `held` before starting `op` makes sure the lock is already taken when
    // the operation begins.
    std::promise<void> held, release;
    std::thread holder([&] {
      EngineLock lock(engine.lock);
      held.set_value();
      release.get_future().wait();
    });
    held.get_future().wait();
    std::future<void> running = std::async(std::launch::async, op);
    // If `op` is still running after 200 ms with the lock held elsewhere, it is taken to be
    // waiting for that lock.
    EXPECT_EQ(running.wait_for(200ms), std::future_status::timeout) << what << " did not wait";
    // This runs while the lock is still held: a change visible now was made without the lock.
    EXPECT_FALSE(done()) << what << " changed the song without the lock";
    release.set_value();
    holder.join();
    // `get` waits for the operation to finish and rethrows anything it threw, so `done` is checked
    // only on a finished operation.
    running.get();
    EXPECT_TRUE(done()) << what;
  }
};

TEST_F(EditLock, StructuralOperationsWaitForTheEngineLock) {
  // Answers yes to every question, so no confirmation stops a delete.
  const AskYesNo yes = [](const UserMessage&) { return true; };

  ExpectWaitsForTheLock([&] { NewInstrument(door); }, [&] { return song.instruments.size() == 4; },
                        "NewInstrument");
  // The Instrument just appended is index 3, so deleting it brings the count back to 3.
  song.currentInstrument = 3;
  ExpectWaitsForTheLock([&] { DeleteInstrument(door, yes); }, [&] { return song.instruments.size() == 3; },
                        "DeleteInstrument");

  song.currentInstrument = 0;
  // Cutting frames 0 to 500 out of the 1000 leaves 500, and that cut is what the empty selection
  // at 0 below pastes back, giving 1000 again.
  state.sampleSelection = {0, 500};
  ExpectWaitsForTheLock([&] { CutSample(door); }, [&] { return song.Instr(0).SampleFrames() == 500; },
                        "CutSample");
  state.sampleSelection = {0, 0};
  ExpectWaitsForTheLock([&] { PasteSample(door); }, [&] { return song.Instr(0).SampleFrames() == 1000; },
                        "PasteSample");
  ExpectWaitsForTheLock([&] { DeleteSample(door, yes); }, [&] { return !song.Instr(0).HasSample(); },
                        "DeleteSample");
  ExpectWaitsForTheLock([&] { LoadSampleFrames(door, 0, std::vector<int16_t>(300, 1), "new"); },
                        [&] { return song.Instr(0).SampleFrames() == 300; }, "LoadSampleFrames");
}

TEST_F(EditLock, WritesTheAudioThreadReadsWaitForTheEngineLock) {
  // Published waves are checked on channel 2, the channel the engine names as its last note
  // channel.
  engine.lastNoteChannel = 2;
  ExpectWaitsForTheLock([&] { ApplyWaveOperation(door, WaveOperation::scrollDown); },
                        [&] { return engine.channels[2].workWaves[0][0] == 256; }, "publishing a wave");
  state.sampleSelection = {0, 10};
  ExpectWaitsForTheLock([&] { ZeroSample(door); }, [&] { return song.Instr(0).sampleData[5] == 0; },
                        "ZeroSample");
  ExpectWaitsForTheLock([&] { SetSamplePoint(door, SamplePoint::loop, 300); },
                        [&] { return song.Instr(0).loopPoint == 300; }, "SetSamplePoint");
  // A wave point is drawn inside a stroke that is begun before it and ended after it.
  BeginWaveStroke(door);
  ExpectWaitsForTheLock([&] { SetWavePoint(door, 9, 4096); },
                        [&] { return engine.channels[2].workWaves[0][9] == 4096; }, "drawing a wave point");
  EndWaveStroke(door);
}

}  // namespace
}  // namespace sonimox
