// GOR.EXE: the system on the real machine, from the start-up code's call to
// the exit status, which is what closing the report file answered (0, or -1
// seen by DOS as 255).
#include "app/program.h"
#include "platform/dos/dos.h"

extern "C" int dos_main() {
    return run_program() & 0xFF;
}
