#pragma once
// What the command-line tools share: exit statuses, whole-file reads and
// writes that report failures instead of throwing, and the escaping of
// outside text before it is printed.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tools
{

constexpr int kToolOk = 0;
constexpr int kToolFailed = 1;
constexpr int kToolUsage = 2;

// Reads a whole regular file of at most `maxBytes`. On failure returns false
// and sets `error` to why, in a few words ("a folder, not a file"), to follow
// "cannot read '<file>': ". Never throws.
bool ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes,
                   std::vector<uint8_t>& bytes, std::string& error);

// Writes the file, replacing any old one. Creates no missing folders: a
// mistyped output path is an error. A write that fails part way removes what
// it wrote, so a failed run leaves no half file behind.
bool WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// `text` made safe to print on one line of a terminal: control characters
// (C0, DEL, C1) and bytes that are not well-formed UTF-8 are written as
// \xNN. Names read from files can then neither break the output's lines and
// columns nor drive the terminal; other UTF-8 text, backslashes included, is
// kept as it is, so Windows-style paths stay readable.
std::string Printable(std::string_view text);

// Sets `stop` when the process gets SIGINT or SIGTERM (for tools that run
// until stopped). `stop` must live as long as the process.
void StopOnSignals(std::atomic<bool>& stop);

} // namespace tools
