/*
 * Catches fatal signals and std::terminate, runs a crash report once, then hands over to whatever
 * handled them before. Both paths meet in RunReportOnce, whose flag keeps the SIGABRT that follows
 * a terminate from reporting again. Installation saves the previous handlers, which the crash path
 * chains to and UninstallCrashHandler puts back.
 */
#include "platform/window/CrashHandler.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <vector>

#include <unistd.h>

namespace window
{

namespace
{

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

std::atomic<CrashReport> g_report{nullptr};
std::atomic<CrashReport> g_terminateReport{nullptr};
std::atomic_flag g_reported = ATOMIC_FLAG_INIT;
// Holds the previous action for the signal at the same index in kSignals.
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
std::terminate_handler g_previousTerminate = nullptr;
std::vector<char> g_alternateStack;

int IndexOf(int signalNumber)
{
    for (int i = 0; i < kSignalCount; ++i)
    {
        if (kSignals[i] == signalNumber)
        {
            return i;
        }
    }
    return -1;
}

void RunReportOnce(int signalNumber, bool fromTerminate)
{
    if (g_reported.test_and_set())
    {
        return;
    }
    // Without a terminate report of its own, std::terminate falls back to the signal report.
    CrashReport report = fromTerminate ? g_terminateReport.load() : nullptr;
    if (report == nullptr)
    {
        report = g_report.load();
    }
    if (report != nullptr)
    {
        report(signalNumber);
    }
}

void OnFatalSignal(int signalNumber, siginfo_t* info, void* context)
{
    RunReportOnce(signalNumber, false);
    const int index = IndexOf(signalNumber);
    if (index >= 0)
    {
        const struct sigaction& previous = g_previous[index];
        // Put back before it is called, so that a fault whose instruction runs again on return
        // reaches the previous handler and not this one.
        sigaction(signalNumber, &previous, nullptr);
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
        {
            previous.sa_sigaction(signalNumber, info, context);
            return;
        }
        if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
            previous.sa_handler != nullptr)
        {
            previous.sa_handler(signalNumber);
            return;
        }
    }
    // The default action: re-raised now for signals sent by raise or kill;
    // a fault re-runs its instruction on return and meets the default then.
    signal(signalNumber, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending and takes the
    // default action on return.
    raise(signalNumber);
}

void OnTerminate()
{
    RunReportOnce(SIGABRT, true);
    // abort() raises SIGABRT, which finds the report already made.
    if (g_previousTerminate != nullptr)
    {
        g_previousTerminate();
    }
    // Reached when there was no previous terminate handler, or when it returned.
    std::abort();
}

} // namespace

void InstallCrashHandler(CrashReport onSignal, CrashReport onTerminate)
{
    g_report.store(onSignal);
    g_terminateReport.store(onTerminate);
    // A second call must stop here: installing again would save OnFatalSignal as its own
    // predecessor, and a crash would chain back to itself.
    if (g_installed)
    {
        return;
    }
    g_installed = true;
    // At least 64 KiB, or SIGSTKSZ where that is larger. The vector is global because the kernel
    // keeps using this memory after the function returns.
    g_alternateStack.resize(static_cast<size_t>(SIGSTKSZ) < 65536 ? 65536 : SIGSTKSZ);
    stack_t stack{};
    stack.ss_sp = g_alternateStack.data();
    stack.ss_size = g_alternateStack.size();
    sigaltstack(&stack, nullptr);
    for (int i = 0; i < kSignalCount; ++i)
    {
        struct sigaction action
        {
        };
        action.sa_sigaction = OnFatalSignal;
        // SA_SIGINFO selects the three-argument handler, and SA_ONSTACK moves it to the alternate
        // stack, as an overflowed stack has no room for it.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &g_previous[i]);
    }
    g_previousTerminate = std::set_terminate(OnTerminate);
}

void UninstallCrashHandler()
{
    if (!g_installed)
    {
        return;
    }
    for (int i = 0; i < kSignalCount; ++i)
    {
        sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
    g_report.store(nullptr);
    g_terminateReport.store(nullptr);
    // Lets a later installation report a crash again.
    g_reported.clear();
    g_installed = false;
}

} // namespace window
