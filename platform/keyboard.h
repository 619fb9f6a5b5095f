// One key at a time from the keyboard, without echo, for the drive prompt. Where standard input
// is not a terminal its bytes are the keys, so a key can be given through a pipe.
#pragma once

// Puts a terminal (on Windows, a console) into one-key mode without echo; the previous settings
// come back on stopKeyReading and, should the program be ended meanwhile by a signal (on Windows
// Ctrl-C, Ctrl-Break or a closed console window), before it ends. Stopped by Ctrl-Z (POSIX), the
// program gives the terminal back as it was, and takes up one-key mode again when it is continued.
void startKeyReading();

// The next key's character code (0 to 255), or -1 at end of input or on a read error.
int readKey();

// Restores what startKeyReading changed.
void stopKeyReading();
