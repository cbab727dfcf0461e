// The emulated PC's printer stream starts the print spooler with
// posix_spawnp, which a browser does not have: here it fails at once, so
// that F9 gives the printer's warning instead of a missing symbol.
#include <cerrno>
#include <spawn.h>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}
