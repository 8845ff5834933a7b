#pragma once
// A program the test starts, with a pipe to its standard input and one from
// its standard output (standard error goes to the test's own). The
// destructor kills it if it still runs, so a failed test leaves nothing
// behind.
#include <chrono>
#include <string>
#include <vector>

namespace fjtest
{

class ChildProcess
{
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool IsStarted() const { return m_pid > 0; }
    bool WriteLine(const std::string& line);
    // Closes the pipe to its standard input, as a test that goes away does.
    void CloseInput();
    // The next line of its output; false at its end or after `timeout`.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);
    // Reads lines until one starts with `prefix` (which lands in `line`).
    bool ReadUntil(const std::string& prefix, std::string& line, std::chrono::milliseconds timeout);
    // False once it has ended (it is then reaped, and Stop gives its status
    // at once).
    bool IsRunning();
    // Ends it at once, as a crash would.
    void Kill();
    // Sends `signal` and waits for the end: the exit status, or -1 when it
    // did not end within `timeout` (it is then killed).
    int Stop(int signal, std::chrono::milliseconds timeout);

private:
    int m_pid = -1;
    int m_status = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
};

} // namespace fjtest
