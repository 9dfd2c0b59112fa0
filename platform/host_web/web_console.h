// What the browser host's launch tells its console: a program run from the displayer is on it.
#pragma once

void web_console_program_starts();
void web_console_program_ends();
