// A step run in a child process with a deadline, so that a step that blocks for good (an open of a FIFO)
// fails the test instead of holding it: the child answers bytes through a pipe and is killed when time runs
// out.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

#include <functional>
#include <optional>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildDeadline {

// The bytes step answered in a child of this process; nothing when it did not end within ms or died.
inline std::optional<QByteArray> Run(int ms, const std::function<QByteArray()>& step)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray answer = step();
        qsizetype done = 0;
        while (done < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.constData() + done, size_t(answer.size() - done));
            if (n <= 0)
                ::_exit(2);
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    bool ended = false;
    const QDeadlineTimer deadline(ms);
    while (!ended && !deadline.hasExpired()) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            answer.append(buffer, n);
        else
            ended = true;
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

} // namespace ChildDeadline
