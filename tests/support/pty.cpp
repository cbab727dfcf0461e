// gor on a pseudo-terminal of our own: the process, the master side of its
// terminal and everything gor wrote to it, kept until the test clears it.
#include "tests/support/pty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

PtyProcess::PtyProcess(const std::filesystem::path& directory, int columns, int rows,
                       const std::vector<std::string>& environment) {
    struct winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        if (chdir(directory.c_str()) != 0) _exit(99);
        for (const std::string& word : environment) putenv(const_cast<char*>(word.c_str()));
        execl(GOR_BINARY, "gor", static_cast<char*>(nullptr));
        _exit(98);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtyProcess::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            read_for(std::chrono::milliseconds(1));  // let the program drain its input
        }
    }
}

bool PtyProcess::read_until(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        read_for(std::min(left, std::chrono::milliseconds(20)));
    }
    return true;
}

std::string PtyProcess::read_for(std::chrono::milliseconds duration) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (master_ < 0 || left.count() < 0) break;
        struct pollfd watched = {master_, POLLIN, 0};
        if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[65536];
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0) break;
        got.append(buffer, static_cast<std::size_t>(count));
    }
    output_ += got;
    return got;
}

void PtyProcess::resize(int columns, int rows) {
    struct winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::close_terminal() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

int PtyProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            return status;
        }
        if (master_ >= 0) read_for(std::chrono::milliseconds(10));
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}
