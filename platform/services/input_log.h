// The input log (screen.h's InputLog) as the screen services use it: a key read and the
// answer of key_pressed, played back from the log while it holds them, else from the keyboard
// and recorded. Not for programs.
#pragma once

#include "host/keyboard.h"

KeyWait logged_read_key(HostKey& key);
bool logged_key_ready();
// The same with the keys of another source than the keyboard (a scripted run's), so that a
// stepped run of a script steps back as one of the keyboard does.
KeyWait logged_read_key_from(HostKey& key, KeyWait (*read)(HostKey& key));
bool logged_key_ready_from(bool (*ready_now)());
