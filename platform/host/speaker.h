// The host interface: a tone (see host/console.h for the whole seam).
// The speaker: a square wave through the host's audio, opened on the first tone. No audio
// device means silence, never a failure.
#pragma once

// Sounds until speaker_off (or the exit); a new tone replaces the one sounding.
void speaker_on(double frequency);
void speaker_off();
void speaker_close();  // at exit
