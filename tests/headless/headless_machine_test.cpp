/*
 * Checks the headless machine, whose clock, keyboard, mouse, screen and audio output exist in
 * memory, so an hour of program time passes in one call. A test usually scripts its events first,
 * each with a time in milliseconds, and then calls a wait such as Delay or IdleWait. The wait
 * carries the clock across those times, and keys, pointer events, looks and audio callbacks happen
 * on the way, at their own moments. Each test builds its own machines, so its times count from
 * zero. Expected values follow from the timer rate, the tick length and the audio buffer length.
 */
#include "headless/headless_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/screen_png.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

// The first microsecond of BIOS tick 1: 65,536 timer periods.
constexpr std::uint64_t kFirstTickUs = 54926;

// At 1,193,182 periods a second, 1000 ms is 18.2 ticks, and only whole ticks are counted.
TEST(HeadlessMachine, WaitsAdvanceTheVirtualClockAtOnce) {
  HeadlessMachine m;
  EXPECT_EQ(m.NowMs(), 0u);
  EXPECT_EQ(m.BiosTicks(), 0u);
  m.Delay(1000);
  EXPECT_EQ(m.NowMs(), 1000u);
  EXPECT_EQ(m.BiosTicks(), 18u);  // 18.2 a second
  EXPECT_EQ(m.TimerClock(), kTimerClockHz);
  // The two clocks agree: 65,536 timer periods make a tick.
  EXPECT_EQ(m.TimerClock() / 65536, m.BiosTicks());
}

TEST(HeadlessMachine, EveryMachineStartsWithABlackScreen) {
  // Machines made one after another (a screen is handed on from one to the next) and two at once.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HeadlessMachine m;
    HeadlessMachine beside;
    for (const HeadlessMachine* machine : {&m, &beside}) {
      EXPECT_TRUE(std::all_of(machine->Screen().begin(), machine->Screen().end(),
                              [](std::uint16_t pixel) { return pixel == 0; }));
      EXPECT_EQ(machine->Screen().size(), std::size_t{kScreenWidth} * kScreenHeight);
    }
    // Only one of the two is opened, so the next round must start black after both an opened and
    // an unopened machine.
    ASSERT_TRUE(m.OpenScreen());
    // Painting comes after the checks: it leaves both screens dirty when the machines go, and the
    // next round would see the colour if a handed-on screen were not cleared.
    std::fill_n(m.ScreenPixels(), std::size_t{kScreenWidth} * kScreenHeight, 0xF81F);
    std::fill_n(beside.ScreenPixels(), std::size_t{kScreenWidth} * kScreenHeight, 0x07E0);
  }
}

TEST(HeadlessMachine, TheTimerClockWrapsIn32Bits) {
  HeadlessMachine m;
  m.AdvanceTo(3'600'000 + 1);  // an hour: 4,295,455,200 periods, just past 2^32
  // The product needs 64 bits: 4,295,456,393 periods have passed, and the cast keeps what is left
  // after 2^32, which is 489,097.
  EXPECT_EQ(m.TimerClock(), static_cast<std::uint32_t>(3'600'001ULL * kTimerClockHz / 1000));
}

TEST(HeadlessMachine, ScriptedKeysArriveAtTheirTimeInOrder) {
  HeadlessMachine m;
  // Two keys share 50 ms and the one scripted last is due first: delivery goes by time, and equal
  // times keep the order of scripting.
  m.ScriptKey(50, 0x011B);
  m.ScriptKey(50, 0x1C0D);
  m.ScriptKey(10, 0x4800);
  EXPECT_EQ(m.ReadKeyWord(), 0);  // nothing yet, and reading does not wait
  EXPECT_EQ(m.NowUs(), 0u);
  m.Delay(10);
  EXPECT_EQ(m.ReadKeyWord(), 0x4800);
  // This stops at 49 ms, one short of the pair, to show that a key is not delivered early.
  m.Delay(39);
  EXPECT_EQ(m.ReadKeyWord(), 0);
  m.Delay(1);
  EXPECT_EQ(m.ReadKeyWord(), 0x011B);
  EXPECT_EQ(m.ReadKeyWord(), 0x1C0D);
  EXPECT_EQ(m.PendingInputs(), 0u);
}

TEST(HeadlessMachine, KeysGoThroughTheBiosBuffer) {
  HeadlessMachine m;
  // All twenty fall due at 5 ms, but the buffer holds fifteen. The last five are lost, and so is
  // the key at 6 ms, which finds it still full.
  for (int i = 0; i < 20; ++i) m.ScriptKey(5, static_cast<std::uint16_t>(0x1E61 + i));
  m.ScriptKey(6, 0x5000);
  m.ScriptKey(7, 0x5000, /*held_repeat=*/true);  // the buffer is not empty: dropped
  m.Delay(10);
  EXPECT_EQ(m.KeyBuffer().Size(), 15u);
  // The oldest keys survive, 0x1E61 to 0x1E6F: a full buffer refuses the new key instead of
  // overwriting an old one.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(m.ReadKeyWord(), 0x1E61 + i);
  EXPECT_EQ(m.ReadKeyWord(), 0);
}

TEST(HeadlessMachine, IdleWaitEndsAtTheNextInputTickOrLimit) {
  {
    SCOPED_TRACE("nothing scripted: up at the next tick");
    HeadlessMachine m;
    m.IdleWait(1000);
    EXPECT_EQ(m.NowUs(), kFirstTickUs);
    EXPECT_EQ(m.BiosTicks(), 1u);
  }
  {
    SCOPED_TRACE("the limit comes first");
    HeadlessMachine m;
    m.IdleWait(7);
    EXPECT_EQ(m.NowUs(), 7000u);
  }
  {
    SCOPED_TRACE("an input comes first");
    HeadlessMachine m;
    // A pointer move ends IdleWait even with no handler set, whereas DelayUntilKey sleeps through
    // it.
    m.ScriptMouseMove(20, 5, 5);
    m.IdleWait(1000);
    EXPECT_EQ(m.NowMs(), 20u);
  }
  {
    SCOPED_TRACE("a key already waits: no wait at all");
    HeadlessMachine m;
    // A key scripted for time 0 is already due, so the wait returns with the clock unmoved and
    // leaves the key to be read.
    m.ScriptKey(0, 0x011B);
    m.IdleWait(1000);
    EXPECT_EQ(m.NowUs(), 0u);
    EXPECT_EQ(m.ReadKeyWord(), 0x011B);
  }
  {
    SCOPED_TRACE("a look on the way is no input: it runs at its time and the wait goes on");
    HeadlessMachine m;
    std::uint64_t looked_us = 0;
    m.ScriptLook(20, [&] { looked_us = m.NowUs(); });
    m.IdleWait(1000);
    EXPECT_EQ(looked_us, 20000u);
    EXPECT_EQ(m.NowUs(), kFirstTickUs);
  }
  {
    SCOPED_TRACE("the poll's cost crosses a tick: up at that tick, not the one after");
    HeadlessMachine m;
    m.AdvanceTo(kFirstTickUs / 1000);  // 54 ms, just before tick 1
    // From 54,000 us the tick is 926 us away, and a poll costing 2,000 us passes it. A wait that
    // chose its tick after paying the cost would sleep on to tick 2, near 109,851 us, and the tick
    // count would be 2.
    m.SetPollCostUs(2000);
    m.IdleWait(1000);
    EXPECT_EQ(m.BiosTicks(), 1u);
    EXPECT_LT(m.NowUs(), 2 * kFirstTickUs);
  }
}

// Each case scripts a fresh machine and then waits at most 40 ms, so the clock afterwards tells
// what ended the wait.
TEST(HeadlessMachine, DelayUntilKeyEndsEarlyOnlyForAKeyOrTheClose) {
  struct Case {
    const char* what;
    std::function<void(HeadlessMachine&)> script;
    std::uint64_t ends_ms;
  };
  const Case kCases[] = {
      {"nothing", [](HeadlessMachine&) {}, 40},
      {"a key", [](HeadlessMachine& m) { m.ScriptKey(15, 0x5100); }, 15},
      {"the window closed", [](HeadlessMachine& m) { m.ScriptClose(25); }, 25},
      {"a pointer move, a click and a look do not end it",
       [](HeadlessMachine& m) {
         m.ScriptMouseMove(5, 10, 10);
         // Pressed at 10 ms and released 5 ms later, so both halves of the click fall within the
         // wait.
         m.ScriptClick(10, 1, 5);
         m.ScriptLook(20, [] {});
       },
       40},
      {"a key already waiting", [](HeadlessMachine& m) { m.ScriptKey(0, 0x5100); }, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HeadlessMachine m;
    c.script(m);
    m.DelayUntilKey(40);
    EXPECT_EQ(m.NowMs(), c.ends_ms);
  }
}

TEST(HeadlessMachine, ALoopThatNeverEndsSpendsTheBudgetAndFails) {
  HeadlessMachine m;
  // Reading a key does not wait, so the clock cannot end this loop; the budget does. The poll that
  // exceeds it is counted before the throw, hence 1001 for a budget of 1000.
  m.SetStepBudget(1000);
  EXPECT_THROW(
      {
        for (;;) m.ReadKeyWord();
      },
      std::runtime_error);
  EXPECT_EQ(m.PollPoints(), 1001u);
}

TEST(HeadlessMachine, TheMouseHandlerRunsAsScriptedEventsArrive) {
  struct Call {
    std::uint16_t bits;
    std::int16_t x, y;
    std::uint32_t clock;
  };
  HeadlessMachine m;
  std::vector<Call> calls;
  ASSERT_TRUE(m.MouseReset());
  m.MouseSetHorizontalRange(0, 4984);
  m.MouseSetVerticalRange(0, 3664);
  m.MouseSetHandler(0x1F, [&](std::uint16_t bits, std::int16_t x, std::int16_t y) {
    // Taking the clock inside the handler proves that it runs when the event is due, not when the
    // whole Delay is over.
    calls.push_back({bits, x, y, m.TimerClock()});
  });
  m.ScriptMouseMove(10, 100, 50);
  // The third argument is how long the button is held: pressed at 20 ms, released at 50 ms.
  m.ScriptClick(20, 1, 30);
  m.ScriptMouseMove(60, 700, -3);  // confined like the real driver
  m.Delay(100);
  // Move, press, release, move: the click brings no extra move call.
  ASSERT_EQ(calls.size(), 4u);
  // Integer division drops 0.182 of a period per millisecond, about 9 periods by 50 ms, so the
  // clock checks below allow a growing tolerance.
  const std::uint32_t per_ms = kTimerClockHz / 1000;
  EXPECT_EQ(calls[0].bits, kMouseMoved);
  // Scripted positions are screen pixels, and the handler gets eight units to a pixel: 100 becomes
  // 800 and 50 becomes 400. The last move would give 5600 and -24, which the ranges confine to
  // 4984 and 0.
  EXPECT_EQ(calls[0].x, 800);
  EXPECT_EQ(calls[0].y, 400);
  EXPECT_NEAR(calls[0].clock, 10 * per_ms, 20);
  EXPECT_EQ(calls[1].bits, kMouseLeftPressed);
  EXPECT_NEAR(calls[1].clock, 20 * per_ms, 30);
  EXPECT_EQ(calls[2].bits, kMouseLeftReleased);
  EXPECT_NEAR(calls[2].clock, 50 * per_ms, 60);
  EXPECT_EQ(calls[3].x, 4984);
  EXPECT_EQ(calls[3].y, 0);
}

TEST(HeadlessMachine, WithoutAMouseTheDriverIsAbsentAndPointerInputIsLost) {
  HeadlessMachine m;
  m.SetMousePresent(false);
  EXPECT_FALSE(m.MouseReset());
  m.ScriptMouseMove(1, 100, 100);
  m.Delay(5);
  EXPECT_FALSE(m.Mouse().HasEvents());
}

TEST(HeadlessMachine, AScriptedCloseRequestsTheEnd) {
  HeadlessMachine m;
  m.ScriptClose(30);
  m.Delay(29);
  EXPECT_FALSE(m.QuitRequested());
  // The wait starts at 29 ms and ends at the close, well before the tick at about 55 ms or its own
  // limit.
  m.IdleWait(1000);
  EXPECT_TRUE(m.QuitRequested());
  EXPECT_EQ(m.NowMs(), 30u);
}

TEST(HeadlessMachine, TheScreenOpensBlackAndCanBeCaptured) {
  test_support::TempDir dir;
  HeadlessMachine m;
  m.SetScreenAvailable(false);
  EXPECT_FALSE(m.OpenScreen());
  m.SetScreenAvailable(true);
  // Written before the screen is opened, so the zero read back below shows that opening clears it.
  m.ScreenPixels()[5] = 0x1234;
  ASSERT_TRUE(m.OpenScreen());
  EXPECT_EQ(m.PixelAt(5, 0), 0);
  std::uint16_t* screen = m.ScreenPixels();
  // The last pixel, row 479 and column 639, catches a picture cut short or saved with the wrong
  // row length.
  screen[479 * 640 + 639] = 0x7FFF;
  screen[1 * 640 + 2] = 0x801F;  // bit 15 is not shown
  m.ScreenChanged();
  EXPECT_EQ(m.ChangeCount(), 1u);
  EXPECT_EQ(m.ScreenGeneration(), 1u);
  EXPECT_EQ(m.PixelAt(639, 479), 0x7FFF);
  EXPECT_EQ(m.PixelAt(640, 0), 0);  // outside: 0
  ASSERT_TRUE(m.SavePng("capture.png"));
  const auto png = ReadPixelsPng("capture.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 640);
  EXPECT_EQ(png->height, 480);
  EXPECT_EQ(png->pixels[479 * 640 + 639], 0x7FFF);
  EXPECT_EQ(png->pixels[1 * 640 + 2], 0x001F);
  m.CloseScreen();
  EXPECT_FALSE(m.ScreenOpen());
  EXPECT_EQ(m.PixelAt(639, 479), 0x7FFF);  // kept for the test to look at
}

// The audio output plays on the virtual clock: each buffer is asked for when time reaches it.
TEST(HeadlessMachine, AudioBuffersAreRenderedAsVirtualTimePassesAndKept) {
  HeadlessMachine m;
  std::uint32_t next = 0;
  const auto counting = [&](void* samples, std::size_t frames) {
    auto* out = static_cast<std::int16_t*>(samples);
    // Each sample is the next number of one running count, two per frame for stereo, so a lost,
    // repeated or reordered buffer would show in the kept audio.
    for (std::size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<std::int16_t>(next++);
  };
  AudioParameters wanted;  // 48,000 Hz stereo, 1,024 frames
  const AudioOpenResult opened = m.OpenAudio(wanted, counting);
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.parameters.sample_rate, 48000);
  m.Delay(100);
  EXPECT_EQ(m.AudioCallbacks(), 0u) << "opened paused";
  m.PauseAudio(false);
  EXPECT_EQ(m.AudioCallbacks(), 1u) << "the first buffer at once";
  m.Delay(1000);
  // Buffers start at frames 0, 1024, ... 47104; the one at 48128 is not due after 48,000.
  EXPECT_EQ(m.AudioCallbacks(), 47u);
  ASSERT_EQ(m.RenderedAudio16().size(), 47u * 1024 * 2);
  // The count passes 16 bits within these 96,256 samples, so the index is narrowed the same way:
  // sample 32,967 must hold -32,569. The odd step looks at both channels.
  for (std::size_t i = 0; i < m.RenderedAudio16().size(); i += 999) {
    ASSERT_EQ(m.RenderedAudio16()[i], static_cast<std::int16_t>(i)) << i;
  }
  m.PauseAudio(true);
  m.Delay(1000);
  EXPECT_EQ(m.AudioCallbacks(), 47u);
  m.PauseAudio(false);
  // Starting again asks for a buffer at once and times the following ones from this moment, not
  // from the first start.
  EXPECT_EQ(m.AudioCallbacks(), 48u);
  m.Delay(500);  // 24,000 frames: the buffers at 0, 1024, ... 23552 of this start
  // The 24 include the buffer already counted at the restart; the next, at frame 24,576, is not
  // yet due.
  EXPECT_EQ(m.AudioCallbacks(), 47u + 24u);
  m.CloseAudio();
  m.Delay(1000);
  EXPECT_EQ(m.AudioCallbacks(), 71u);
  EXPECT_FALSE(m.AudioOpen());
}

TEST(HeadlessMachine, AudioOutputsThatCannotBeOpened) {
  const auto silent = [](void*, std::size_t) {};
  struct Case {
    const char* what;
    bool available;
    AudioParameters wanted;
    std::string error;
  };
  AudioParameters named;
  named.device = "Speakers";
  AudioParameters five_channels;
  five_channels.channels = 5;
  const Case kCases[] = {
      {"no output", false, AudioParameters{}, "no audio output"},
      {"an output not there", true, named, "no audio output named \"Speakers\""},
      {"five channels", true, five_channels, "unsupported audio format"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // No output names are set here, so the named device is missing even though an output is
    // available.
    HeadlessMachine m;
    m.SetAudioOutputAvailable(c.available);
    EXPECT_EQ(m.AudioOutputAvailable(), c.available);
    const AudioOpenResult result = m.OpenAudio(c.wanted, silent);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(m.AudioOpen());
  }
  HeadlessMachine m;
  m.SetAudioOutputNames({"Speakers", "Headphones"});
  EXPECT_EQ(m.AudioOutputNames(), (std::vector<std::string>{"Speakers", "Headphones"}));
  ASSERT_TRUE(m.OpenAudio(named, silent).ok);
  // The default parameters are acceptable in themselves; the output already open is what refuses
  // them.
  EXPECT_FALSE(m.OpenAudio(AudioParameters{}, silent).ok) << "one output at a time";
}

TEST(HeadlessMachine, AnOutputThatDisappearsStopsCallingAndTheProgramGoesOn) {
  HeadlessMachine m;
  AudioParameters wanted;
  wanted.format = AudioSampleFormat::Float32;
  wanted.channels = 1;
  wanted.sample_rate = 8000;
  wanted.buffer_frames = 800;  // a tenth of a second
  ASSERT_TRUE(m.OpenAudio(wanted, [](void* samples, std::size_t frames) {
                 std::fill_n(static_cast<float*>(samples), frames, 0.5f);
               }).ok);
  m.PauseAudio(false);
  m.ScriptAudioOutputLost(250);
  // The key comes long after the loss and is what ends the loop below, so reaching the checks
  // shows that the clock and input still run.
  m.ScriptKey(1000, 0x011B);
  while (m.ReadKeyWord() == 0) m.IdleWait(5000);
  EXPECT_EQ(m.AudioCallbacks(), 3u);  // at 0, 100 and 200 ms
  // Three mono buffers of 800 frames: what was rendered before the loss is kept.
  EXPECT_EQ(m.RenderedAudioFloat(), std::vector<float>(2400, 0.5f));
  // A lost output stops playing but still counts as open.
  EXPECT_FALSE(m.AudioPlaying());
  EXPECT_TRUE(m.AudioOpen());
}

}  // namespace
}  // namespace zemrak
