// Tests of tune: the listing showing the tune's 24 steps, and the sound it plays, recorded through
// the speaker's audio file. It must never touch the terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace {

using namespace std::chrono_literals;

struct Step {
    int frequency;  // 0 for a rest
    int duration;   // milliseconds
    bool operator==(const Step&) const = default;
};

// The play_note calls with two constants, in their order in the text; calls with anything
// else between the brackets (the procedure's own heading) are passed over.
std::vector<Step> steps_in(const std::string& text) {
    std::vector<Step> steps;
    const std::string call = "play_note(";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        int frequency = 0, duration = 0;
        char close = 0;
        if (std::sscanf(text.c_str() + at + call.size(), "%d ,%d %c", &frequency, &duration,
                        &close) == 3 &&
            close == ')') {
            steps.push_back({frequency, duration});
        }
    }
    return steps;
}

// The tune, written out here rather than read from the program: the hour chime in B major, a
// short rest after each of its four changes, then the hour struck twice.
const std::vector<Step> tune = {
    {247, 300}, {311, 300}, {277, 300}, {185, 600}, {0, 100},  //
    {247, 300}, {277, 300}, {311, 300}, {247, 600}, {0, 300},  //
    {311, 300}, {247, 300}, {277, 300}, {185, 600}, {0, 100},  //
    {185, 300}, {277, 300}, {311, 300}, {247, 600}, {0, 600},  //
    {247, 600}, {0, 300},   {247, 600}, {0, 300},
};

TEST(Tune, ListingShowsTheSameSteps) {
    EXPECT_EQ(steps_in(e2e::read_file(SOURCE_DIR "/disk/EXAM15.PAS")), tune);
}

// What the speaker is expected to play: the steps with neighbours of one frequency run together,
// as a recording cannot tell them apart.
std::vector<Step> expected_runs() {
    std::vector<Step> runs;
    for (const Step& step : tune) {
        if (!runs.empty() && runs.back().frequency == step.frequency) {
            runs.back().duration += step.duration;
        } else {
            runs.push_back(step);
        }
    }
    return runs;
}

// The speaker's recording holds each tone at its pitch and for its length, silence in each
// rest, and silence at the end; the terminal is never written to nor its modes changed.
TEST(Tune, PlaysEachStepAndLeavesTheTerminalAlone) {
    std::filesystem::path audio = e2e::make_temp_dir("tune") / "speaker.raw";
    e2e::SessionOptions options;
    options.audio_file = audio;
    e2e::TerminalSession session("tune", options);
    EXPECT_EQ(session.wait_for_exit(30000ms), 0);
    EXPECT_EQ(session.bytes_received(), 0u) << session.output();
    EXPECT_EQ(session.terminal_modes(), session.initial_terminal_modes());

    std::vector<e2e::Tone> tones = e2e::tones_in(audio);
    // The device opens on the first tone; anything silent before it is not part of the tune.
    while (!tones.empty() && tones.front().frequency == 0) tones.erase(tones.begin());
    std::vector<Step> runs = expected_runs();
    ASSERT_EQ(runs.back().frequency, 0) << "the tune ends on a rest";
    ASSERT_EQ(tones.size(), runs.size()) << [&] {
        std::string list;
        for (const e2e::Tone& tone : tones) {
            list += std::to_string(tone.frequency) + "/" + std::to_string(tone.milliseconds) + " ";
        }
        return list;
    }();

    int played = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("step run " + std::to_string(i));
        if (runs[i].frequency == 0) {
            EXPECT_EQ(tones[i].frequency, 0);
        } else {
            EXPECT_NEAR(tones[i].frequency, runs[i].frequency, 0.02 * runs[i].frequency);
        }
        // The recording runs a few per cent slow (the disk driver writes a buffer a little
        // faster than it plays), hence the relative margin. The last silence goes on until the
        // device closes.
        if (i + 1 < runs.size()) {
            EXPECT_NEAR(tones[i].milliseconds, runs[i].duration, 30 + 0.08 * runs[i].duration);
            played += tones[i].milliseconds;
        } else {
            EXPECT_GE(tones[i].milliseconds, runs[i].duration - 40);
        }
    }
    // About nine seconds in all: everything up to the final rest.
    EXPECT_NEAR(played, 8900 - runs.back().duration, 0.08 * (8900 - runs.back().duration));
}

}  // namespace
