#pragma once
// The last line of defence: a handler of the fatal signals (segmentation
// fault, bus error, illegal instruction, arithmetic fault, abort) and of
// std::terminate, which runs the program's crash report once and then lets
// the process end as it would have: the handler that was installed before
// (a sanitizer's, say, which then prints its own report) or the signal's
// default action.
//
// The report runs on the crashing thread while the others go on, on an
// alternate signal stack so that a stack overflow can still be reported. It
// should do little: the process is in an unknown state.
namespace window
{

using CrashReport = void (*)(int signalNumber);

// Installs the handlers; a second call replaces the report. `report` must
// not be null.
void InstallCrashHandler(CrashReport report);

// Puts back the handlers found at installation (tests).
void UninstallCrashHandler();

} // namespace window
