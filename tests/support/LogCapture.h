#pragma once
// Sends the process log to a file of its own for as long as the object
// lives, so a test can read back exactly what was logged. The log is reset
// when the capture starts and again when it ends: one capture at a time.
#include <string>

#include "core/Log.h"
#include "support/TempDir.h"

namespace fjtest
{

class LogCapture
{
public:
    explicit LogCapture(int level = 2, LogCategory mask = kLogAll);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged since the start or the last Clear.
    std::string Text() const;
    void Clear();

private:
    TempDir m_dir;
};

} // namespace fjtest
