// Console output: both programs switch standard output to unbuffered mode before printing, so each
// message is one write that reaches the screen before the long test that follows it.
#pragma once

void makeStandardOutputUnbuffered();
