/*
 * Starts a program with pipes on its standard input and output, exchanges lines with it and
 * collects its exit status. The constructor spawns the child and keeps the parent's pipe ends;
 * ReadLine and ReadUntil share a buffer of bytes not yet handed out. IsRunning and Stop both reap
 * the child, and whichever does so first sets m_pid to -1 and stores the status for later Stop
 * calls.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fjtest
{

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
{
    int toChild[2];
    int fromChild[2];
    // Close-on-exec, so one child does not hold another's pipes open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
    {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not inherit close-on-exec, so descriptors 0 and 1 stay open in
    // the new program while the original pipe descriptors close.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
    {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    // posix_spawn finds the end of the arguments by this null pointer. The other entries point
    // into program and args, which outlive the call.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
    {
        m_pid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends: while it held a write end of the output pipe itself,
    // reading would never reach end of file.
    close(toChild[0]);
    close(fromChild[1]);
    m_input = toChild[1];
    m_output = fromChild[0];
    // A child that dies must not take the test down with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0)
    {
        Stop(SIGKILL, std::chrono::milliseconds(5000));
    }
    if (m_input >= 0)
    {
        close(m_input);
    }
    if (m_output >= 0)
    {
        close(m_output);
    }
}

bool ChildProcess::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    // With SIGPIPE ignored, writing to a dead child returns -1 and so gives false; a partial write
    // counts as failure too.
    return m_input >= 0 &&
           write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::CloseInput()
{
    if (m_input >= 0)
    {
        close(m_input);
        // Marks the pipe as closed, so WriteLine fails and the destructor does not close a
        // descriptor number that may have been reused.
        m_input = -1;
    }
}

bool ChildProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // The buffer is searched before the clock is checked, so a complete line is returned even
        // with no time left. A chunk "one\ntwo" yields "one" and leaves "two" for later.
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos)
        {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (m_output < 0 || left.count() <= 0)
        {
            return false;
        }
        pollfd watched{m_output, POLLIN, 0};
        if (poll(&watched, 1, static_cast<int>(left.count())) <= 0)
        {
            // A timeout or an interrupting signal lands here; the deadline check above decides
            // whether to go on.
            continue;
        }
        char chunk[4096];
        const ssize_t got = read(m_output, chunk, sizeof(chunk));
        if (got <= 0)
        {
            return false;
        }
        m_buffer.append(chunk, static_cast<size_t>(got));
    }
}

bool ChildProcess::ReadUntil(const std::string& prefix, std::string& line,
                             std::chrono::milliseconds timeout)
{
    // One deadline covers all the lines together; each ReadLine gets only the time that remains.
    // Lines that do not match are discarded.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())))
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            return true;
        }
    }
    return false;
}

namespace
{

int ExitStatus(int status)
{
    // Follows the shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

bool ChildProcess::IsRunning()
{
    int status = 0;
    if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
    {
        // Once reaped, the process id may be given to another process, so it must not be signalled
        // again.
        m_pid = -1;
        m_status = ExitStatus(status);
    }
    return m_pid > 0;
}

void ChildProcess::Kill()
{
    Stop(SIGKILL, std::chrono::milliseconds(5000));
}

int ChildProcess::Stop(int signal, std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
    {
        return m_status;
    }
    kill(m_pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        int status = 0;
        // waitpid has no timeout of its own, so it is polled every 5 ms without blocking.
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
        {
            m_pid = -1;
            m_status = ExitStatus(status);
            return m_status;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(m_pid, SIGKILL);
            // Blocking is acceptable here because SIGKILL cannot be caught or ignored; the
            // reported status is still -1, which tells a timeout from a normal end.
            waitpid(m_pid, &status, 0);
            m_pid = -1;
            m_status = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace fjtest
