// The drive prompt of a run started without arguments.
#pragma once

// A letter or decimal digit of the 7-bit character set; every other key is refused.
bool isDriveKey(int key);

// Asks for the drive and returns the first accepted key. Every key read is preceded by a bell, so
// each refused key is answered by another. When no key can be read at all (end of input or a read
// error) it prints why and returns -1: the run is then cancelled with status 1.
int promptDrive();
