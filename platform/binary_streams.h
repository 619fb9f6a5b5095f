// Standard input and output as plain bytes. On Windows both start in text mode, which folds
// CR LF to LF and ends input at a Ctrl-Z; benchlog reads the line ends itself and writes the same
// bytes on every system.
#pragma once

void makeStandardInputBinary();
void makeStandardOutputBinary();
