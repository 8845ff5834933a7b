#pragma once
// The last line of defence: a handler of the fatal signals (segmentation
// fault, bus error, illegal instruction, arithmetic fault, abort) and of
// std::terminate, which runs the program's crash report once and then lets
// the process end as it would have: the handler that was installed before
// (a sanitizer's, say, which then prints its own report) or the signal's
// default action.
//
// The report of a fatal signal runs inside the signal handler, on the
// crashing thread while the others go on, on an alternate signal stack so
// that a stack overflow can still be reported. The crash may have struck
// inside the allocator or while any lock was held, so that report must be
// async-signal-safe: write, open and close of what was prepared beforehand,
// no locks, no allocation, no buffered output. std::terminate is ordinary
// code on a healthy stack and may run a fuller report of its own.
namespace window
{

using CrashReport = void (*)(int signalNumber);

// Installs the handlers; a second call replaces the reports. `onSignal` must
// not be null and must be async-signal-safe; `onTerminate` (SIGABRT passed)
// runs when std::terminate is reached, `onSignal` when it is null.
void InstallCrashHandler(CrashReport onSignal, CrashReport onTerminate = nullptr);

// Puts back the handlers found at installation (tests).
void UninstallCrashHandler();

} // namespace window
