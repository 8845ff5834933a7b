/*
 * Turns a text list of events into a sound bank. RunBankTool reads the list, and ReadEventList
 * feeds it line by line to an EventListReader, which loads the WAV files and hands sounds and
 * events to a BankPacker. A sound must be added before the event that plays it, since the event
 * refers to it by index. The packer checks everything itself and reports a problem as a string,
 * empty on success; inside the list reader, problems travel as ListError and gain their line
 * number in ReadEventList. The bank file is written only after the finished bytes have been read
 * back by ReadBank.
 */
#include "tools/BankTool.h"

#include <climits>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>

#include "core/Hash.h"
#include "formats/BankWriter.h"
#include "platform/audio/BankReader.h"
#include "tools/ToolCommon.h"

namespace fs = std::filesystem;

namespace tools
{
namespace
{

// The body length is a 32-bit field that the reader takes as signed.
constexpr uint64_t kMaxBankBytes = INT32_MAX;

// Thrown inside the list reader and turned into the tool's one error line.
struct ListError
{
    // Holds no line number; ReadEventList puts it in front when it catches the error.
    std::string message;
};

std::string Quoted(const std::string& text)
{
    return "'" + Printable(text) + "'";
}

std::string Lowered(std::string text)
{
    for (char& c : text)
    {
        // Plain ASCII folding that does not depend on the locale. Bytes outside A to Z stay
        // unchanged.
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

float ParseFloat(const std::string& text, const std::string& what)
{
    size_t used = 0;
    float value = 0.0f;
    try
    {
        // stof stops at the first character it cannot use, so "3dB" gives 3 with used = 1. Text
        // without a number, or a number out of range, throws and leaves used at 0.
        value = std::stof(text, &used);
    }
    catch (...)
    {
        used = 0;
    }
    // The whole text must be consumed, which refuses "3dB" (1 of 3 characters). Empty text needs
    // its own test because used and size are both 0 then, and isfinite refuses "inf" and "nan",
    // which stof accepts.
    if (text.empty() || used != text.size() || !std::isfinite(value))
    {
        throw ListError{"bad " + what + " " + Quoted(text)};
    }
    return value;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
    {
        parts.push_back(part);
    }
    // getline does not yield an empty last part, so it is added here: "a:b:" gives "a", "b" and
    // "". Without it a trailing separator would go unnoticed. Empty text gives no parts at all.
    if (!text.empty() && text.back() == separator)
    {
        parts.push_back("");
    }
    return parts;
}

formats::BankParameterDesc ParseParameter(const std::string& text)
{
    std::vector<std::string> parts = Split(text, ':');
    // "pitch:0:2:1" has four parts and is a plain parameter; "gain:0:1:1:volume" has five and
    // takes the volume role. Any other fifth word is refused.
    if (parts.size() < 4 || parts.size() > 5 || (parts.size() == 5 && parts[4] != "volume"))
    {
        throw ListError{"bad parameter " + Quoted(text) + " (name:min:max:default[:volume])"};
    }
    formats::BankParameterDesc parameter;
    parameter.name = parts[0];
    if (parameter.name.empty())
    {
        throw ListError{"a parameter has no name in " + Quoted(text)};
    }
    if (const char* why = audio::CheckBankString(parameter.name))
    {
        throw ListError{"parameter name " + Quoted(parameter.name) + " " + why};
    }
    parameter.minimum = ParseFloat(parts[1], "parameter minimum");
    parameter.maximum = ParseFloat(parts[2], "parameter maximum");
    parameter.defaultValue = ParseFloat(parts[3], "parameter default");
    if (const char* why = audio::CheckParameterRange(parameter.minimum, parameter.maximum,
                                                     parameter.defaultValue))
    {
        throw ListError{"parameter " + Quoted(parameter.name) + ": " + why};
    }
    parameter.role = parts.size() == 5 ? formats::BankWriter::kRoleVolume : 0;
    return parameter;
}

// Reads one list into one bank and remembers which WAV files it has already added. It keeps only a
// reference to the bank, which must outlive it.
class EventListReader
{
public:
    EventListReader(const fs::path& folder, BankPacker& bank)
        : m_folder(folder.empty() ? fs::path(".") : folder), m_bank(bank)
    {
    }

    // Reads one line of the list; throws ListError.
    void ReadLine(const std::string& line);
    // The second number counts distinct WAV files, not the events that use them.
    EventListSummary Summary() const { return {m_events, m_sounds.size()}; }

private:
    // The index of the sound in the named WAV file, added on first use.
    int32_t Sound(const std::string& wave);

    // Never empty: a list named without a folder has an empty parent path, which the constructor
    // turns into ".".
    fs::path m_folder;
    BankPacker& m_bank;
    // Canonical WAV path -> sound index.
    std::map<fs::path, int32_t> m_sounds;
    size_t m_events = 0;
};

int32_t EventListReader::Sound(const std::string& wave)
{
    // A string can carry a zero byte, but the file system ends a name there, so the path checked
    // and the file opened could differ.
    if (wave.find('\0') != std::string::npos)
    {
        throw ListError{"WAV file name " + Quoted(wave) + " holds a zero byte"};
    }
    // Checked on the canonical paths, links resolved, so neither "..", an
    // absolute path nor a link can reach a file outside the list's folder.
    std::error_code error;
    fs::path name(wave);
    // The steps share one error code, and each runs only if the one before succeeded; the first
    // failure is the one reported.
    fs::path base = fs::absolute(m_folder, error);
    fs::path target;
    if (!error)
    {
        base = fs::weakly_canonical(base, error);
    }
    if (!error)
    {
        target = fs::weakly_canonical(base / name, error);
    }
    if (error)
    {
        throw ListError{"cannot read " + Quoted(wave) + ": " + error.message()};
    }
    fs::path inside = target.lexically_relative(base);
    // With the base "/a/list", the target "/a/other/x.wav" is "../other/x.wav" from there and is
    // refused by its first part. An empty result means that no relative path exists. A name with a
    // root is refused even if it points into the folder.
    if (name.has_root_path() || inside.empty() || *inside.begin() == "..")
    {
        throw ListError{Quoted(wave) + " is outside the list's folder"};
    }

    // The key is the canonical path, so "hit.wav" and "sub/../hit.wav" share one sound and the
    // file is read once.
    auto known = m_sounds.find(target);
    if (known != m_sounds.end())
    {
        return known->second;
    }
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!ReadWholeFile(target, kMaxBankBytes, bytes, problem))
    {
        throw ListError{"cannot read " + Quoted(wave) + ": " + problem};
    }
    int32_t index = -1;
    problem = m_bank.AddSound(std::move(bytes), index);
    if (!problem.empty())
    {
        // The message about the bank's total size starts with "the sounds" and stands alone; other
        // problems need the file name as their subject. Rewording that message in
        // BankPacker::AddSound means changing this test too.
        throw ListError{problem.rfind("the sounds", 0) == 0 ? problem
                                                            : Quoted(wave) + " " + problem};
    }
    m_sounds.emplace(target, index);
    return index;
}

// A line is an event path, then a WAV file or "-", then options in any order. A repeated option
// overrides the earlier one, except param, which adds another parameter each time.
void EventListReader::ReadLine(const std::string& line)
{
    std::istringstream words(line);
    std::string path, wave;
    // A blank line fails the first read and is skipped, and path[0] is looked at only when a word
    // was read. Only a line whose first word starts with "#" is a comment.
    if (!(words >> path) || path[0] == '#')
    {
        return;
    }
    if (!(words >> wave))
    {
        throw ListError{"no WAV file after the event path"};
    }
    if (const char* why = audio::CheckBankString(path))
    {
        throw ListError{"event path " + Quoted(path) + " " + why};
    }

    formats::BankEventDesc event;
    event.path = path;
    // With "-" the event has no WAV file, and event.sound keeps its default.
    if (wave != "-")
    {
        event.sound = Sound(wave);
    }
    std::string option;
    while (words >> option)
    {
        // Splits at the first "=". Without one the whole word becomes the key and the value is
        // empty, so a bare "min" reaches ParseFloat and is refused there.
        size_t equals = option.find('=');
        std::string key = option.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
        if (option == "oneshot" || option == "loop")
        {
            event.oneShot = option == "oneshot";
        }
        else if (option == "2d" || option == "3d")
        {
            event.is3D = option == "3d";
        }
        else if (key == "bus")
        {
            if (const char* why = audio::CheckBusPath(value))
            {
                throw ListError{"bus path " + Quoted(value) + " " + why};
            }
            event.bus = value;
        }
        else if (key == "min")
        {
            event.minDistance = ParseFloat(value, "minimum distance");
        }
        else if (key == "max")
        {
            event.maxDistance = ParseFloat(value, "maximum distance");
        }
        else if (key == "fade")
        {
            float ms = ParseFloat(value, "fade-out time");
            // Checked while still a float, because converting a negative or too large float to an
            // unsigned integer is undefined. The floor comparison refuses fractions such as 250.5.
            if (ms < 0.0f || ms > static_cast<float>(audio::kMaxFadeOutMs) || ms != std::floor(ms))
            {
                throw ListError{"fade-out must be whole milliseconds up to " +
                                std::to_string(audio::kMaxFadeOutMs)};
            }
            event.fadeOutMs = static_cast<uint32_t>(ms);
        }
        else if (key == "param")
        {
            event.parameters.push_back(ParseParameter(value));
        }
        else
        {
            throw ListError{"unknown option " + Quoted(option)};
        }
    }
    // The packer repeats the checks made above and adds those that need the whole event or the
    // other events: distances, sound index and duplicate ids.
    if (std::string problem = m_bank.AddEvent(std::move(event)); !problem.empty())
    {
        throw ListError{problem};
    }
    // Reached only when the bank has taken the event, so skipped lines do not count.
    ++m_events;
}

int BankToolFail(std::ostream& err, const std::string& message)
{
    err << "fjbank: " << message << "\n";
    return kToolFailed;
}

} // namespace

std::string BankPacker::AddSound(std::vector<uint8_t> waveBytes, int32_t& index)
{
    // Stays -1 on every error return, so a caller cannot mistake a refused sound for a valid
    // index.
    index = -1;
    audio::SoundData sound;
    std::string problem;
    if (!audio::ReadWave(waveBytes.data(), waveBytes.size(), sound, problem))
    {
        return problem;
    }
    // Compared before the sound is added, so a refusal leaves the packer as it was and earlier
    // sounds remain usable.
    if (m_soundBytes + waveBytes.size() > kMaxBankBytes)
    {
        return "the sounds do not fit in one bank (2 GiB at most)";
    }
    // Has to come before the move below, after which the size of waveBytes can no longer be relied
    // on.
    m_soundBytes += waveBytes.size();
    index = m_writer.AddSound(std::move(waveBytes));
    ++m_soundCount;
    return "";
}

std::string BankPacker::AddBus(const std::string& path)
{
    if (const char* why = audio::CheckBusPath(path))
    {
        return "bus path " + Quoted(path) + " " + why;
    }
    m_writer.AddBus(path);
    return "";
}

// Does not rely on the caller having checked anything. The id is claimed only after the other
// checks pass, so a refused event does not block a later one with the same path.
std::string BankPacker::AddEvent(formats::BankEventDesc event)
{
    // Refers into the event, so it must not be used once the event has been moved into the writer.
    const std::string& path = event.path;
    if (const char* why = audio::CheckBankString(path))
    {
        return "event path " + Quoted(path) + " " + why;
    }
    // An empty bus is allowed and skips the path check.
    if (!event.bus.empty())
    {
        if (const char* why = audio::CheckBusPath(event.bus))
        {
            return "bus path " + Quoted(event.bus) + " " + why;
        }
    }
    // -1 passes as an event without a sound. With three sounds added, 0 to 2 are valid and 3 is
    // refused.
    if (event.sound < -1 || event.sound >= static_cast<int32_t>(m_soundCount))
    {
        return "event " + Quoted(path) + " plays a sound the bank does not hold";
    }
    if (event.fadeOutMs > audio::kMaxFadeOutMs)
    {
        return "fade-out must be whole milliseconds up to " + std::to_string(audio::kMaxFadeOutMs);
    }
    for (const formats::BankParameterDesc& parameter : event.parameters)
    {
        if (parameter.name.empty())
        {
            return "a parameter of " + Quoted(path) + " has no name";
        }
        if (const char* why = audio::CheckBankString(parameter.name))
        {
            return "parameter name " + Quoted(parameter.name) + " " + why;
        }
        if (const char* why = audio::CheckParameterRange(parameter.minimum, parameter.maximum,
                                                         parameter.defaultValue))
        {
            return "parameter " + Quoted(parameter.name) + ": " + why;
        }
    }
    // Both distances are checked together here, since the list gives them as separate options and
    // either may keep its default.
    if (const char* why = audio::CheckDistances(event.minDistance, event.maxDistance))
    {
        return std::string(why) + " (0 <= min < max)";
    }
    // The id ignores letter case, so "UI/Click" and "ui/click" collide. Equal lowered paths mean
    // the same event twice; otherwise two different paths happen to share a hash and one has to be
    // renamed.
    auto [known, added] = m_ids.emplace(HashLowerCase(path.c_str()), path);
    if (!added)
    {
        if (Lowered(known->second) == Lowered(path))
        {
            return "event " + Quoted(path) + " is listed twice";
        }
        return "events " + Quoted(known->second) + " and " + Quoted(path) +
               " get the same id, so the game could play only one; rename one";
    }
    m_writer.AddEvent(std::move(event));
    return "";
}

std::string BankPacker::Build(std::vector<uint8_t>& bytes) const
{
    bytes = m_writer.Build();
    // Needed besides the limit in AddSound, which counts only WAV bytes, while the finished bank
    // holds the events as well.
    if (bytes.size() > kMaxBankBytes)
    {
        bytes.clear();
        return "the sounds do not fit in one bank (2 GiB at most)";
    }
    // The events were checked one by one; this catches whatever only the
    // whole bank shows, with the very code the game loads banks with.
    audio::BankContents contents;
    std::string problem;
    if (!audio::ReadBank(bytes.data(), bytes.size(), contents, problem))
    {
        // Every failure leaves the output empty, so a refused bank cannot be written by accident.
        bytes.clear();
        return "the game would refuse the bank: " + problem;
    }
    return "";
}

// Stops at the first bad line. Events and sounds from earlier lines are then already in the bank
// and the summary is left unset, so the caller should drop the bank.
std::string ReadEventList(const std::string& text, const fs::path& folder, BankPacker& bank,
                          EventListSummary& summary)
{
    EventListReader reader(folder, bank);
    std::istringstream list(text);
    std::string line;
    // Counts every line from 1, blank and comment lines included, so the number matches what a
    // text editor shows.
    for (int number = 1; std::getline(list, line); ++number)
    {
        try
        {
            reader.ReadLine(line);
        }
        catch (const ListError& error)
        {
            return "line " + std::to_string(number) + ": " + error.message;
        }
    }
    summary = reader.Summary();
    return "";
}

int RunBankTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // The count includes the word "pack" itself.
    if (args.size() != 3 || args[0] != "pack")
    {
        err << "usage: fjbank pack <event list> <bank>\n";
        return kToolUsage;
    }
    const std::string& listPath = args[1];
    const std::string& bankPath = args[2];
    std::vector<uint8_t> listBytes;
    std::string problem;
    if (!ReadWholeFile(listPath, kMaxBankBytes, listBytes, problem))
    {
        return BankToolFail(err, "cannot read " + Quoted(listPath) + ": " + problem);
    }

    BankPacker bank;
    EventListSummary summary;
    // WAV names are resolved against the folder of the list, not the current directory, so the
    // tool can be started from anywhere.
    std::string error = ReadEventList(std::string(listBytes.begin(), listBytes.end()),
                                      fs::path(listPath).parent_path(), bank, summary);
    if (!error.empty())
    {
        return BankToolFail(err, Printable(listPath) + ": " + error);
    }

    std::vector<uint8_t> bytes;
    // Nothing has been written up to here; a failed build leaves an existing bank file alone.
    if (std::string problem2 = bank.Build(bytes); !problem2.empty())
    {
        return BankToolFail(err, problem2);
    }
    if (!WriteWholeFile(bankPath, bytes))
    {
        return BankToolFail(err, "cannot write " + Quoted(bankPath));
    }
    out << "packed " << summary.events << " events (" << summary.sounds << " sounds) into "
        << Printable(bankPath) << "\n";
    return kToolOk;
}

} // namespace tools
