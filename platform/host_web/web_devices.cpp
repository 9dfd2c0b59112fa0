// The speaker and the printer in the browser: a square wave through the page's Web Audio, and
// the page's "printed pages" panel. The printer takes every byte at once; it is not ready
// only when the learner has switched it off in the page.
#include <string>

#include "host/printer_port.h"
#include "host/speaker.h"
#include "host_web/web_bridge.h"

void speaker_on(double frequency) {
    web_tone(frequency);
}
void speaker_off() {
    web_tone_off();
}
void speaker_close() {
    web_tone_off();
}

void printer_port_pin_path() {}

int printer_port_write(const char* data, size_t length) {
    return web_print(reinterpret_cast<const uint8_t*>(data), int(length));
}
void printer_port_send_lines() {}
int printer_port_flush() {
    return 0;
}
void printer_port_close() {}
