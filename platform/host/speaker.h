// The speaker: a square wave through the host's audio, opened on the first tone. No audio
// device means silence, never a failure.
#pragma once

void speaker_on(double frequency);
void speaker_off();
void speaker_close();  // at exit
