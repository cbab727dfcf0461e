/* The reference for the terminal benchmark: the least a program can do for
 * the same session. It puts the terminal in raw mode, draws gor's title
 * screen in one write (the bytes title_encoding made: every cell's glyph and
 * a colour change only where the colours change), and answers every
 * printable character with that character's own bytes. Control keys and
 * escape sequences get no answer; Esc alone ends it. It blocks in read()
 * while nobody types. */
#include <termios.h>
#include <unistd.h>

#include "title_screen.h"

static void write_all(const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written <= 0) return;
        bytes += written;
        length -= (size_t)written;
    }
}

int main(void) {
    struct termios saved;
    struct termios raw;
    static char screen[3 + sizeof title_minimal];
    char input[256];
    char answer[256];
    size_t i;

    if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    /* Home, then the title: one write. */
    screen[0] = '\x1b';
    screen[1] = '[';
    screen[2] = 'H';
    for (i = 0; i < TITLE_MINIMAL_BYTES; ++i) screen[3 + i] = title_minimal[i];
    write_all(screen, 3 + TITLE_MINIMAL_BYTES);

    for (;;) {
        const ssize_t count = read(STDIN_FILENO, input, sizeof input);
        size_t length = 0;
        if (count <= 0) break;
        if (input[0] == '\x1b') {
            if (count == 1) break; /* Esc alone */
            continue;              /* a key's escape sequence */
        }
        for (i = 0; i < (size_t)count; ++i)
            if ((unsigned char)input[i] >= 0x20 && input[i] != 0x7f) answer[length++] = input[i];
        if (length > 0) write_all(answer, length);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}
