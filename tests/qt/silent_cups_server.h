#pragma once
// A print server for tests of what the program does when CUPS never answers.
#ifndef _WIN32
#include <QByteArray>
#include <QtGlobal>
#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ksef::test {

// A CUPS server that takes every connection and never answers: a Unix socket
// that listens and accepts nobody. CUPS_SERVER names it while it lives.
class SilentCupsServer {
  public:
    explicit SilentCupsServer(const std::string& path) : path_(path) {
        previous_ = qgetenv("CUPS_SERVER");
        hadPrevious_ = qEnvironmentVariableIsSet("CUPS_SERVER");
        listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ok_ = listening_ >= 0 && path.size() < sizeof(address.sun_path);
        if (ok_) {
            path.copy(address.sun_path, path.size());
            ok_ = ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::listen(listening_, 8) == 0;
        }
        qputenv("CUPS_SERVER", QByteArray::fromStdString(path));
    }
    ~SilentCupsServer() {
        if (hadPrevious_)
            qputenv("CUPS_SERVER", previous_);
        else
            qunsetenv("CUPS_SERVER");
        if (taken_ >= 0) ::close(taken_);
        if (listening_ >= 0) ::close(listening_);
        ::unlink(path_.c_str());
    }
    SilentCupsServer(const SilentCupsServer&) = delete;
    SilentCupsServer& operator=(const SilentCupsServer&) = delete;

    bool ok() const { return ok_; }
    // A client has connected: it waits to be taken, which never happens.
    bool asked() const {
        pollfd waiting{listening_, POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 1;
    }
    // Whether the client that asked still holds its connection: it is taken
    // now and what it sent is read; an end of file means it has given up.
    bool clientStillWaits() {
        taken_ = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (taken_ < 0) return false;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(taken_, buffer, sizeof buffer, 0);
            if (n > 0) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

  private:
    std::string path_;
    QByteArray previous_;
    bool hadPrevious_ = false;
    int listening_ = -1;
    int taken_ = -1;
    bool ok_ = false;
};

} // namespace ksef::test
#endif
