#pragma once
// Fixed-buffer text formatting of the session flow: the text is cut at N - 1
// characters and always terminated.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

template <size_t N> class FormatString
{
public:
    static_assert(N > 0);
    // The format is ours, never text from outside.
    explicit FormatString(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(m_text, N, format, args);
        va_end(args);
        m_text[N - 1] = '\0';
    }
    const char* c_str() const { return m_text; }
    operator const char*() const { return m_text; }

private:
    char m_text[N];
};

inline std::string IntToString(int32_t value)
{
    return std::to_string(value);
}
