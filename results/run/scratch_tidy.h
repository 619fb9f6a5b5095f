// After an interrupted orvane: its scratch file, should it still be there, is removed, but only
// while benchlog holds the drive's lock, so the scratch file of another orvane on the same drive
// (a run of another user or another terminal) is never touched.
#pragma once

// Removes ORVANE.$$$ from the drive, a regular file only (a link planted there is left alone),
// when no other run holds the drive. False when it was left: in use, or no lock to be had.
bool tidyScratchFile(char driveLetter);
