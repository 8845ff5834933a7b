/*
 * Packs sounds, buses and events into one binary bank in memory, either for callers that fill a
 * BankWriter directly or for a small command-line packer that fills one from a text list. The Put
 * helpers append little-endian fields to a byte vector, and Build uses them to write the body
 * first and then a header that carries its size and checksum. The packer parses each list line
 * into an event, checks each wave file before adding it, and writes the bank only once the whole
 * list has passed. Parse errors travel as ListError up to RunBankTool, which prints one line and
 * returns an exit code.
 */
#include "support/BankWriter.h"

#include "core/Hash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace fjtest
{
namespace
{

void Put8(std::vector<uint8_t>& out, uint8_t value)
{
    out.push_back(value);
}

// Low byte first, whatever the byte order of the host: 0x1234 goes out as 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The bits are copied through memcpy because reading a float through an integer pointer is
// undefined behaviour.
void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(out, bits);
}

void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    // Grown and copied rather than inserted: GCC 12 warns falsely about
    // inserting a few bytes into a vector that has just grown.
    size_t start = out.size();
    out.resize(start + count);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0)
        std::memcpy(out.data() + start, bytes, count);
}

// The length goes first, seven bits to a byte with the lowest group leading, and a set top bit
// means another byte follows. A text of 300 bytes (0x12C) gets the prefix AC 02; one under 128
// bytes needs a single byte. The length counts bytes, not characters, and no terminator is
// written.
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    uint32_t length = static_cast<uint32_t>(text.size());
    while (length >= 0x80)
    {
        out.push_back(static_cast<uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<uint8_t>(length));
    PutBytes(out, text.data(), text.size());
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Changes only A to Z, so the result does not depend on the locale and bytes outside ASCII stay as
// they are.
std::string Lowered(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

// Samples are taken as already interleaved when there are two channels. The RIFF size leaves out
// its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the data chunk's header
// make 36, plus the data. Three mono samples give 6 data bytes, a RIFF size of 42 and a file of 50
// bytes.
std::vector<uint8_t> MakeWave(const std::vector<int16_t>& samples, int channels, int sampleRate)
{
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    PutBytes(out, "RIFF", 4);
    Put32(out, 36 + dataBytes);
    PutBytes(out, "WAVE", 4);
    PutBytes(out, "fmt ", 4);
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    Put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    PutBytes(out, "data", 4);
    Put32(out, dataBytes);
    for (int16_t sample : samples)
        Put16(out, static_cast<uint16_t>(sample));
    return out;
}

// Returns an empty string for an acceptable file, otherwise the reason it is refused. Chunks may
// come in any order and unknown ones are skipped, but both a format and a data chunk must turn up.
std::string CheckWave(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return "not a RIFF/WAVE file";
    bool haveFormat = false, haveData = false;
    size_t offset = 12;
    // The offset never passes the end, so this unsigned subtraction cannot wrap. Fewer than 8
    // bytes left over cannot hold a chunk header and are ignored.
    while (bytes.size() - offset >= 8)
    {
        const uint8_t* chunk = bytes.data() + offset;
        size_t size = Get32(chunk + 4);
        // Compared with what is left rather than by adding to the offset, and done before any
        // payload is read, so the format fields below stay inside the buffer.
        if (size > bytes.size() - offset - 8)
            return "a chunk runs past the end of the file";
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (size < 16)
                return "short format chunk";
            uint16_t encoding = Get16(chunk + 8);
            uint16_t channels = Get16(chunk + 10);
            uint32_t rate = Get32(chunk + 12);
            uint16_t bits = Get16(chunk + 22);
            if (encoding != 1 || bits != 16)
                return "not 16-bit PCM";
            if (channels < 1 || channels > 2)
                return "neither mono nor stereo";
            if (rate < 1000 || rate > 192000)
                return "sample rate outside 1000 to 192000 Hz";
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            haveData = true;
        }
        // Chunks are padded to an even length: one of 5 bytes at offset 12 puts the next at 12 + 8
        // + 5 + 1 = 26. The minimum covers a last odd chunk whose pad byte is absent.
        offset = std::min(bytes.size(), offset + 8 + size + (size & 1));
    }
    if (!haveFormat)
        return "no format chunk";
    if (!haveData)
        return "no data chunk";
    return "";
}

// The returned index is the sound's place in the bank, which an event stores in its sound field.
// Equal sounds are not merged here.
int32_t BankWriter::AddSound(std::vector<uint8_t> waveBytes)
{
    m_sounds.push_back(std::move(waveBytes));
    return static_cast<int32_t>(m_sounds.size() - 1);
}

// Keeps the order of first addition, since Build writes a bus's position as its index. The
// comparison is exact, so paths that differ in case are two buses.
void BankWriter::AddBus(const std::string& path)
{
    if (std::find(m_buses.begin(), m_buses.end(), path) == m_buses.end())
        m_buses.push_back(path);
}

void BankWriter::AddEvent(BankEventSpec event)
{
    m_events.push_back(std::move(event));
}

// Derives the id from the path alone, so the same path gets the same id in each build. The last
// word is the path's length: a path of 10 characters ends in 0A 00 00 00.
std::array<uint8_t, 16> BankWriter::GuidForPath(const std::string& path)
{
    std::string lowered = Lowered(path);
    uint32_t words[4] = {HashLowerCase(path.c_str()),
                         Crc32(0, lowered.data(), static_cast<uint32_t>(lowered.size())),
                         HashName(("guid:" + lowered).c_str()),
                         static_cast<uint32_t>(lowered.size())};
    std::array<uint8_t, 16> guid{};
    for (int word = 0; word < 4; ++word)
    {
        for (int byte = 0; byte < 4; ++byte)
            guid[word * 4 + byte] = static_cast<uint8_t>(words[word] >> (8 * byte));
    }
    return guid;
}

// Works on a copy of the bus list, so buses named only by events enter the bank without changing
// the writer, and Build can be called again. The body comes first because the header needs its
// size and checksum.
std::vector<uint8_t> BankWriter::Build() const
{
    std::vector<std::string> buses = m_buses;
    for (const BankEventSpec& event : m_events)
    {
        // Buses named only by events follow the added ones in event order. With A added and events
        // on B and then A, the list is A, B and the events get indices 1 and 0.
        if (!event.bus.empty() && std::find(buses.begin(), buses.end(), event.bus) == buses.end())
            buses.push_back(event.bus);
    }

    std::vector<uint8_t> body;
    Put32(body, static_cast<uint32_t>(buses.size()));
    for (const std::string& bus : buses)
        PutString(body, bus);
    Put32(body, static_cast<uint32_t>(m_sounds.size()));
    for (const std::vector<uint8_t>& sound : m_sounds)
    {
        Put32(body, static_cast<uint32_t>(sound.size()));
        PutBytes(body, sound.data(), sound.size());
    }
    Put32(body, static_cast<uint32_t>(m_events.size()));
    for (const BankEventSpec& event : m_events)
    {
        PutString(body, event.path);
        // Optional fields of the event replace the derived value and are written unchecked, so a
        // caller can produce a bank whose fields disagree. The same holds for the guid, flags and
        // bus index below.
        Put32(body, event.id.value_or(HashLowerCase(event.path.c_str())));
        std::array<uint8_t, 16> guid = event.guid.value_or(GuidForPath(event.path));
        PutBytes(body, guid.data(), guid.size());
        // Bit 0 marks a one-shot and bit 1 a 3D event, so an event that is both gets 3.
        uint8_t flags = static_cast<uint8_t>((event.oneShot ? 1 : 0) | (event.is3D ? 2 : 0));
        Put8(body, event.flags.value_or(flags));
        // An event without a bus keeps -1, written as FF FF FF FF. Otherwise the search always
        // succeeds, because the loop at the top added each event's bus.
        int32_t busIndex = -1;
        if (!event.bus.empty())
            busIndex = static_cast<int32_t>(std::find(buses.begin(), buses.end(), event.bus) -
                                            buses.begin());
        Put32(body, static_cast<uint32_t>(event.busIndex.value_or(busIndex)));
        Put32(body, static_cast<uint32_t>(event.sound));
        PutFloat(body, event.minDistance);
        PutFloat(body, event.maxDistance);
        Put32(body, event.fadeOutMs);
        Put32(body, static_cast<uint32_t>(event.parameters.size()));
        for (const BankParameterSpec& parameter : event.parameters)
        {
            PutString(body, parameter.name);
            PutFloat(body, parameter.minimum);
            PutFloat(body, parameter.maximum);
            PutFloat(body, parameter.defaultValue);
            Put8(body, parameter.role);
        }
    }
    // The trailer belongs to the body, so the size and the checksum cover it too.
    PutBytes(body, m_trailer.data(), m_trailer.size());

    std::vector<uint8_t> out;
    PutBytes(out, m_magic.data(), std::min<size_t>(4, m_magic.size()));
    // A magic shorter than four bytes is filled up with zeros and a longer one was cut above, so
    // the header always takes 16 bytes.
    out.resize(4, 0);
    Put32(out, m_version);
    Put32(out, static_cast<uint32_t>(body.size()));
    Put32(out, m_checksum.value_or(Crc32(0, body.data(), static_cast<uint32_t>(body.size()))));
    PutBytes(out, body.data(), body.size());
    return out;
}

// If the file cannot be opened, the write does nothing and the result is false. Missing folders
// are not created.
bool BankWriter::WriteTo(const std::string& path) const
{
    std::vector<uint8_t> bytes = Build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

namespace
{

constexpr int kToolOk = 0;
constexpr int kToolFailed = 1;
constexpr int kToolUsage = 2;
// Longest event path, bus path or parameter name the list may hold, in bytes.
constexpr size_t kMaxText = 4095;

// Thrown inside the list parser and turned into the tool's one error line.
struct ListError
{
    std::string message;
};

// The whole text must be one finite number. For "1.5x" stof stops after 3 of 4 characters, which
// is refused, and "inf" or "nan" parse but fail the finite test. Empty text needs its own test,
// because its length equals the zero left after a failed parse.
float ParseFloat(const std::string& text, const std::string& what)
{
    size_t used = 0;
    float value = 0.0f;
    try
    {
        value = std::stof(text, &used);
    }
    catch (...)
    {
        used = 0;
    }
    if (text.empty() || used != text.size() || !std::isfinite(value))
        throw ListError{"bad " + what + " '" + text + "'"};
    return value;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // getline yields no empty last part after a closing separator, so it is added here: "a:b:"
    // gives "a", "b" and "". Empty text gives no parts at all.
    if (!text.empty() && text.back() == separator)
        parts.push_back("");
    return parts;
}

// Takes four or five parts, and the fifth can only be "volume": "gain:0:1:0.5:volume" ranges from
// 0 to 1, starts at 0.5 and gets the volume role. The default may equal either end of the range,
// and the two ends may be equal.
BankParameterSpec ParseParameter(const std::string& text)
{
    std::vector<std::string> parts = Split(text, ':');
    if (parts.size() < 4 || parts.size() > 5 || (parts.size() == 5 && parts[4] != "volume"))
        throw ListError{"bad parameter '" + text + "' (name:min:max:default[:volume])"};
    BankParameterSpec parameter;
    parameter.name = parts[0];
    if (parameter.name.empty() || parameter.name.size() > kMaxText)
        throw ListError{"bad parameter name in '" + text + "'"};
    parameter.minimum = ParseFloat(parts[1], "parameter minimum");
    parameter.maximum = ParseFloat(parts[2], "parameter maximum");
    parameter.defaultValue = ParseFloat(parts[3], "parameter default");
    if (parameter.maximum < parameter.minimum)
        throw ListError{"parameter '" + parameter.name + "' has its range reversed"};
    if (parameter.defaultValue < parameter.minimum || parameter.defaultValue > parameter.maximum)
        throw ListError{"parameter '" + parameter.name + "' has its default outside its range"};
    parameter.role = parts.size() == 5 ? BankWriter::kRoleVolume : 0;
    return parameter;
}

// An empty file counts as read, with no bytes; CheckWave then refuses it.
std::vector<uint8_t> ReadWhole(const fs::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ok = ok && !in.bad();
    return bytes;
}

// Fills the writer from the list; returns the number of events.
size_t ParseEventList(std::istream& list, const fs::path& folder, BankWriter& writer,
                      size_t& soundCount)
{
    // Maps a wave name as spelled in the list to its sound index, so events naming the same file
    // share one sound.
    std::map<std::string, int32_t> sounds;
    // Holds lower-cased paths, so two events whose paths differ only in case count as a repeat.
    std::set<std::string> paths;
    std::string line;
    size_t events = 0;
    // Skipped blank and comment lines still advance the number, so it matches what an editor
    // shows.
    for (int number = 1; std::getline(list, line); ++number)
    {
        try
        {
            std::istringstream words(line);
            std::string path, wave;
            if (!(words >> path) || path[0] == '#')
                continue;
            if (!(words >> wave))
                throw ListError{"no WAV file after the event path"};
            if (path.size() > kMaxText)
                throw ListError{"event path too long"};
            if (!paths.insert(Lowered(path)).second)
                throw ListError{"event '" + path + "' is listed twice"};
            BankEventSpec event;
            event.path = path;
            // A "-" stands for no wave file and leaves the sound at the default of BankEventSpec.
            if (wave != "-")
            {
                auto known = sounds.find(wave);
                if (known != sounds.end())
                {
                    event.sound = known->second;
                }
                else
                {
                    bool ok = false;
                    // Wave names are relative to the list's own folder, not the working directory;
                    // an absolute name replaces the folder.
                    std::vector<uint8_t> bytes = ReadWhole(folder / wave, ok);
                    if (!ok)
                        throw ListError{"cannot read '" + (folder / wave).string() + "'"};
                    std::string problem = CheckWave(bytes);
                    if (!problem.empty())
                        throw ListError{"'" + wave + "': " + problem};
                    event.sound = writer.AddSound(std::move(bytes));
                    sounds[wave] = event.sound;
                }
            }
            std::string option;
            while (words >> option)
            {
                // Splits at the first equals sign. Without one the key is the whole word and the
                // value is empty, so a bare "min" reaches ParseFloat and is refused there. A
                // repeated option overrides the earlier one, except "param", which adds another
                // parameter.
                size_t equals = option.find('=');
                std::string key = option.substr(0, equals);
                std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
                if (option == "oneshot" || option == "loop")
                    event.oneShot = option == "oneshot";
                else if (option == "2d" || option == "3d")
                    event.is3D = option == "3d";
                else if (key == "bus")
                {
                    if (value.compare(0, 5, "bus:/") != 0 || value.size() > kMaxText)
                        throw ListError{"a bus path begins with \"bus:/\""};
                    event.bus = value;
                }
                else if (key == "min")
                    event.minDistance = ParseFloat(value, "minimum distance");
                else if (key == "max")
                    event.maxDistance = ParseFloat(value, "maximum distance");
                else if (key == "fade")
                {
                    float ms = ParseFloat(value, "fade-out time");
                    // Whole values in this range are exact in a float, so the conversion below
                    // loses nothing: 250 passes, 250.5 does not.
                    if (ms < 0.0f || ms > 60000.0f || ms != std::floor(ms))
                        throw ListError{"fade-out must be whole milliseconds up to 60000"};
                    event.fadeOutMs = static_cast<uint32_t>(ms);
                }
                else if (key == "param")
                    event.parameters.push_back(ParseParameter(value));
                else
                    throw ListError{"unknown option '" + option + "'"};
            }
            // Checked after all options, so "max" may come before "min", and a single given
            // distance is tested against the other's default.
            if (event.minDistance < 0.0f || event.maxDistance <= event.minDistance)
                throw ListError{"distances must satisfy 0 <= min < max"};
            writer.AddEvent(std::move(event));
            ++events;
        }
        catch (const ListError& error)
        {
            // Puts the line number in front and leaves the loop, so the first bad line ends the
            // parse.
            throw ListError{"line " + std::to_string(number) + ": " + error.message};
        }
    }
    soundCount = sounds.size();
    return events;
}

// Returns the failure code so that callers can report and leave in one statement.
int Fail(std::ostream& err, const std::string& message)
{
    err << "fjbank: " << message << "\n";
    return kToolFailed;
}

} // namespace

// The arguments come without the program name. Returns 0 on success, 1 when reading, parsing or
// writing fails, and 2 for a wrong command line, which prints the usage instead.
int RunBankTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 3 || args[0] != "pack")
    {
        err << "usage: fjbank pack <event list> <bank>\n";
        return kToolUsage;
    }
    const std::string& listPath = args[1];
    const std::string& bankPath = args[2];
    std::ifstream list(listPath);
    if (!list)
        return Fail(err, "cannot read '" + listPath + "'");
    BankWriter writer;
    size_t events = 0, sounds = 0;
    try
    {
        events = ParseEventList(list, fs::path(listPath).parent_path(), writer, sounds);
    }
    catch (const ListError& error)
    {
        return Fail(err, listPath + ": " + error.message);
    }
    std::vector<uint8_t> bytes = writer.Build();
    // Offsets in the format are 32-bit.
    if (bytes.size() > 0x7FFFFFFF)
        return Fail(err, "the sounds do not fit in one bank (2 GiB at most)");
    // Opening truncates the target, so it waits until the list has parsed and the size is
    // accepted; a bad list leaves an existing bank as it was.
    std::ofstream file(bankPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file)
        return Fail(err, "cannot write '" + bankPath + "'");
    out << "packed " << events << " events (" << sounds << " sounds) into " << bankPath << "\n";
    return kToolOk;
}

} // namespace fjtest
