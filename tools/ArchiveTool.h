#pragma once
// The archive tool behind `fjarchive`, a library so tests can run it in
// process:
//
//   fjarchive pack <folder> <archive>        every file under the folder, as
//                                            "DATA:" + its relative path
//   fjarchive list <archive>                 one line per entry
//   fjarchive extract <archive> <DATA:path> <output file>
//
// Packing stores names with backslashes ("UI\Textures\a.png") and compresses
// an entry with zlib when that makes it smaller; two files that the game
// would take for one (names that differ only in letter case, say), or a file
// larger than the game reads from an archive (1 GiB), refuse the pack. Listing and extracting read
// the archive through the engine's own reader, so they see what the game sees. Names are printed
// escaped (Printable). Every error prints one line to `err` and gives a non-zero result.
#include <iosfwd>
#include <string>
#include <vector>

namespace tools
{

// `args` are the words after the program name. Returns the exit status
// (kToolOk, kToolFailed or kToolUsage).
int RunArchiveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tools
