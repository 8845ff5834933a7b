#include "support/LogCapture.h"

#include <vector>

namespace fjtest
{

namespace
{
constexpr const char* kLogName = "Log.txt";
}

LogCapture::LogCapture(int level, LogCategory mask)
{
    ResetLogForTesting();
    OpenLogFile(m_dir.File(kLogName).c_str(), level, mask);
    // Without the log's own opening line, so a test sees only its own lines.
    Clear();
}

LogCapture::~LogCapture()
{
    ResetLogForTesting();
}

std::string LogCapture::Text() const
{
    std::vector<uint8_t> bytes = formats::ReadFile(m_dir.File(kLogName));
    return std::string(bytes.begin(), bytes.end());
}

void LogCapture::Clear()
{
    formats::WriteFile(m_dir.File(kLogName), {});
}

} // namespace fjtest
