/*
 * Failures come back as return values: the file functions use the error_code forms of the
 * filesystem calls and test stream state, and a failed buffer allocation is caught. The signal
 * handler and StopOnSignals share one file-level pointer, which has to be set before the handlers
 * are installed. Printable walks its text byte by byte and asks PrintableUtf8Length how much of a
 * non-ASCII sequence may pass unescaped.
 */
#include "tools/ToolCommon.h"

#include <csignal>
#include <fstream>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace tools
{
namespace
{
// A signal handler receives only the signal number, so it finds the flag here. Null until
// StopOnSignals runs; a later call redirects both signals to its own flag.
std::atomic<bool>* g_stop = nullptr;

void OnStopSignal(int)
{
    g_stop->store(true);
}
} // namespace

void StopOnSignals(std::atomic<bool>& stop)
{
    // A handler may only touch lock-free atomics: one with a lock could deadlock if the signal
    // interrupted its holder.
    static_assert(std::atomic<bool>::is_always_lock_free);
    g_stop = &stop;
    // Zeroed flags leave SA_RESTART off, so a blocking call can return with EINTR instead of
    // resuming.
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
namespace
{

// The length of the well-formed UTF-8 sequence at `at` when it encodes a
// character that is not a control, else 0.
size_t PrintableUtf8Length(std::string_view text, size_t at)
{
    uint8_t lead = static_cast<uint8_t>(text[at]);
    size_t length = 0;
    uint32_t code = 0, minimum = 0;
    // C0 and C1 could only begin overlong forms, and bytes from F5 up would exceed Unicode, so
    // neither counts as a lead.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        code = lead & 0x1Fu;
        minimum = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        code = lead & 0x0Fu;
        minimum = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        code = lead & 0x07u;
        minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    if (text.size() - at < length)
    {
        return 0;
    }
    for (size_t k = 1; k < length; ++k)
    {
        uint8_t next = static_cast<uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80)
        {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past Unicode are not
    // well-formed; U+0080 to U+009F are the C1 controls.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0)
    {
        return 0;
    }
    return length;
}

} // namespace

bool ReadWholeFile(const fs::path& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error)
{
    bytes.clear();
    std::error_code code;
    fs::file_status status = fs::status(path, code);
    // Tested before the error code, which a missing path may also set.
    if (status.type() == fs::file_type::not_found)
    {
        error = "no such file";
        return false;
    }
    if (code)
    {
        error = code.message();
        return false;
    }
    if (status.type() == fs::file_type::directory)
    {
        error = "a folder, not a file";
        return false;
    }
    if (status.type() != fs::file_type::regular)
    {
        error = "not a regular file";
        return false;
    }
    uint64_t size = fs::file_size(path, code);
    if (code)
    {
        error = code.message();
        return false;
    }
    // Checked before the buffer is sized, so the limit also bounds the allocation.
    if (size > maxBytes)
    {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    // Unformatted reads turn a failing read into a failed stream rather than
    // an exception, which the stream iterators would let escape.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open it";
        return false;
    }
    try
    {
        bytes.resize(static_cast<size_t>(size));
    }
    catch (const std::bad_alloc&)
    {
        error = "not enough memory";
        return false;
    }
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank since it was measured ends up here too; bytes added since then are not
    // read.
    if (static_cast<uint64_t>(in.gcount()) != size)
    {
        bytes.clear();
        error = "the read failed";
        return false;
    }
    return true;
}

bool WriteWholeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream)
    {
        return false;
    }
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state only after this.
    stream.close();
    if (stream)
    {
        return true;
    }
    // Only a file: the path may name a device that merely refused the bytes.
    std::error_code ignored;
    if (fs::is_regular_file(path, ignored))
    {
        fs::remove(path, ignored);
    }
    return false;
}

std::string Printable(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        uint8_t byte = static_cast<uint8_t>(text[at]);
        if (byte >= 0x20 && byte < 0x7F)
        {
            out += static_cast<char>(byte);
            ++at;
        }
        else if (size_t length = PrintableUtf8Length(text, at))
        {
            out.append(text.substr(at, length));
            at += length;
        }
        else
        {
            // Only one byte is escaped before scanning resumes: C2 9B, a C1 control, becomes
            // \xC2\x9B in two passes.
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
            ++at;
        }
    }
    return out;
}

} // namespace tools
