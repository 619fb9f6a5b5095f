// Windows keyboard: _getch reads a console key without echo and needs no mode switch; when
// standard input is not a console its bytes are read one at a time.
#include "platform/keyboard.h"

#include <conio.h>
#include <io.h>

void startKeyReading()
{
}

int readKey()
{
    if (_isatty(0)) {
        const int key = _getch();
        if (key == 0 || key == 0xE0) {
            _getch();  // the second half of a function or arrow key, which names no drive
            return 0;
        }
        return key;
    }
    unsigned char key = 0;
    return _read(0, &key, 1) == 1 ? key : -1;
}

void stopKeyReading()
{
}
