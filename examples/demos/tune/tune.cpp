// tune: plays a short fixed tune on the speaker and ends. Each step is one call of play_note
// with a frequency in hertz (0 for a rest) and a duration in milliseconds. It never uses the
// screen or the keyboard.
//
// The tune is the hour chime of the Westminster Quarters (public domain, 1793), transposed
// down a fourth into B major (B 247, C# 277, D# 311, low F# 185), with a short rest after each
// of its four changes, then the hour struck twice, as at two.
#include <cstdint>

#include "screen.h"

namespace {

// Every step ends with the speaker off, so a rest is silent for exactly its own length.
void play_note(int16_t frequency, int16_t duration) {
    sound_on(frequency);
    delay_ms(duration);
    sound_off();
}

void play_tune() {
    play_note(247, 300);
    play_note(311, 300);
    play_note(277, 300);
    play_note(185, 600);
    play_note(0, 100);
    play_note(247, 300);
    play_note(277, 300);
    play_note(311, 300);
    play_note(247, 600);
    play_note(0, 300);
    play_note(311, 300);
    play_note(247, 300);
    play_note(277, 300);
    play_note(185, 600);
    play_note(0, 100);
    play_note(185, 300);
    play_note(277, 300);
    play_note(311, 300);
    play_note(247, 600);
    play_note(0, 600);
    play_note(247, 600);
    play_note(0, 300);
    play_note(247, 600);
    play_note(0, 300);
}

}  // namespace

int main() {
    play_tune();
    return 0;
}
