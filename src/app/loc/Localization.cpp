#include "app/loc/Localization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/loc/CountedText.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"

namespace
{
std::unique_ptr<Localization> g_instance;

char g_buffer[Localization::kBufferSize];

constexpr size_t kMaxOutput = Localization::kBufferSize - 1;
// Results are built one byte past what fits, so that Publish can see whether
// the cut falls inside a character.
constexpr size_t kBuildLimit = kMaxOutput + 1;
// The longest UTF-8 sequence has three continuation bytes.
constexpr size_t kMaxContinuationBytes = 3;

struct Language
{
    const char* name;
    const char* file;
};

constexpr Language kLanguages[Localization::kLanguageCount] = {
    {"English", "Loc/English/localize.dat"},   {"French", "Loc/French/localize.dat"},
    {"Italian", "Loc/Italian/localize.dat"},   {"German", "Loc/German/localize.dat"},
    {"Spanish", "Loc/Spanish/localize.dat"},   {"Portuguese", "Loc/Portuguese/localize.dat"},
    {"Japanese", "Loc/Japanese/localize.dat"}, {"TradChinese", "Loc/TradChinese/localize.dat"},
    {"Korean", "Loc/Korean/localize.dat"},     {"Russian", "Loc/Russian/localize.dat"},
};

constexpr const char* kFilePrefix = "DATA:";
constexpr const char* kFontPrefix = "DATA:Fonts/";

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Results are built apart and copied into the shared buffer last, so that an
// argument that is itself an earlier result is read whole before it is
// overwritten. A text too long for the buffer is cut before the character
// that would not fit whole: half a UTF-8 sequence would show as garbage.
// Bytes that are not UTF-8 are cut where the buffer ends.
const char* Publish(const std::string& text)
{
    size_t length = std::min(text.size(), kMaxOutput);
    if (text.size() > kMaxOutput)
    {
        // text[cut] is the first byte left out: step back to the lead byte.
        size_t cut = kMaxOutput;
        for (size_t back = 0; back < kMaxContinuationBytes && IsContinuationByte(text[cut]); ++back)
        {
            --cut;
        }
        if (!IsContinuationByte(text[cut]))
        {
            length = cut;
        }
    }
    std::memcpy(g_buffer, text.data(), length);
    g_buffer[length] = '\0';
    return g_buffer;
}

void AppendCapped(std::string& out, const char* text)
{
    for (; *text && out.size() < kBuildLimit; ++text)
    {
        out.push_back(*text);
    }
}

int LanguageOrEnglish(int languageIndex)
{
    return languageIndex >= 0 && languageIndex < Localization::kLanguageCount ? languageIndex : 0;
}
} // namespace

Localization::Localization() : m_pool(std::make_unique<StringPool>()) {}

bool Localization::Create(int languageIndex)
{
    if (languageIndex != LanguageOrEnglish(languageIndex))
    {
        Log(kLogAlways, kLogLoc, "Language index %d is out of range; using English", languageIndex);
        languageIndex = 0;
    }
    g_instance.reset(new Localization());
    Log(kLogAlways, kLogLoc, "Localization Language: %s", kLanguages[languageIndex].name);

    char path[kBufferSize];
    std::snprintf(path, sizeof(path), "%s%s", kFilePrefix, kLanguages[languageIndex].file);
    uint32_t fileId = 0;
    GetFilenameId(fileId, path);
    g_instance->m_pool->Load(fileId, kFontPrefix);
    return true;
}

Localization* Localization::Instance()
{
    return g_instance.get();
}

bool Localization::Destroy()
{
    g_instance.reset();
    return true;
}

const char* Localization::GetLanguageName(int languageIndex)
{
    return kLanguages[LanguageOrEnglish(languageIndex)].name;
}

const char* Localization::GetLanguageFile(int languageIndex)
{
    return kLanguages[LanguageOrEnglish(languageIndex)].file;
}

const char* Localization::GetMultilineString(int32_t id) const
{
    std::string out;
    for (const char* c = GetString(id); *c && out.size() < kBuildLimit; ++c)
    {
        if (c[0] == '\\' && c[1] == 'n')
        {
            out.push_back('\n');
            ++c;
        }
        else
        {
            out.push_back(*c);
        }
    }
    return Publish(out);
}

// A text that counts things takes its form for one where a count is one.
const char* Localization::FormatInt(int32_t id, int32_t value) const
{
    return FormatCount(*m_pool, id, value);
}

const char* Localization::FormatInt2(int32_t id, int32_t first, int32_t second) const
{
    return FormatCount(*m_pool, id, first, second);
}

const char* Localization::FormatText(int32_t id, const char* insert) const
{
    return FormatTextInsert(GetString(id), insert);
}

const char* Localization::FormatOneNumber(int32_t value) const
{
    return FormatInt(kOneNumberStringId, value);
}

const char* Localization::FormatTwoNumbers(int32_t first, int32_t second) const
{
    return FormatInt2(kTwoNumberStringId, first, second);
}

const char* FormatNumbers(const char* text, const int32_t* values, int count)
{
    std::string out;
    int used = 0;
    for (const char* c = text ? text : ""; *c && out.size() < kBuildLimit; ++c)
    {
        if (c[0] == '%' && c[1] == 'd')
        {
            if (values && used < count)
            {
                char digits[32];
                std::snprintf(digits, sizeof(digits), "%d", values[used++]);
                AppendCapped(out, digits);
            }
            ++c;
            continue;
        }
        out.push_back(*c);
    }
    return Publish(out);
}

const char* FormatNumbers(const char* text, int32_t first)
{
    return FormatNumbers(text, &first, 1);
}

const char* FormatNumbers(const char* text, int32_t first, int32_t second)
{
    const int32_t values[2] = {first, second};
    return FormatNumbers(text, values, 2);
}

const char* FormatNumbers(const char* text, int32_t first, int32_t second, int32_t third)
{
    const int32_t values[3] = {first, second, third};
    return FormatNumbers(text, values, 3);
}

const char* FormatTextInsert(const char* text, const char* insert)
{
    std::string out;
    bool inserted = false;
    for (const char* c = text ? text : ""; *c && out.size() < kBuildLimit; ++c)
    {
        if (c[0] == '%' && (c[1] == 's' || c[1] == 'S'))
        {
            if (!inserted && insert)
            {
                AppendCapped(out, insert);
            }
            inserted = true;
            ++c;
            continue;
        }
        out.push_back(*c);
    }
    return Publish(out);
}

const char* FormatTenths(int32_t value)
{
    // The sign goes in front once: "-12.5", not "-12.-5".
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    std::snprintf(g_buffer, sizeof(g_buffer), "%s%lld.%01lld", value < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 10), static_cast<long long>(magnitude % 10));
    return g_buffer;
}

const char* FormatTimeHMS(int32_t count, int32_t perSecond)
{
    if (perSecond <= 0)
    {
        return Publish("--:--:--.---");
    }
    // A time before the start (a clock that went back, a damaged record)
    // shows as zero: every field would otherwise carry its own minus sign.
    count = std::max(count, 0);
    // 64-bit throughout: perSecond * 3600 and rest * 1000 overflow 32 bits
    // for fine-grained units.
    const int64_t rate = perSecond;
    int64_t rest = count;
    const int64_t hours = rest / (rate * 3600);
    rest -= hours * rate * 3600;
    const int64_t minutes = rest / (rate * 60);
    rest -= minutes * rate * 60;
    const int64_t seconds = rest / rate;
    rest -= seconds * rate;
    const int64_t thousandths = rest * 1000 / rate;
    std::snprintf(g_buffer, sizeof(g_buffer), "%02d:%02d:%02d.%03d",
                  static_cast<int>(std::clamp<int64_t>(hours, 0, 99)), static_cast<int>(minutes),
                  static_cast<int>(seconds), static_cast<int>(thousandths));
    return g_buffer;
}

const char* FormatTimeMS(float seconds)
{
    if (!(seconds > 0.0f))
    {
        return Publish("--:--.---");
    }
    const double milliseconds = std::trunc(static_cast<double>(seconds) * 1000.0);
    const int64_t ms =
        milliseconds >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(milliseconds);
    std::snprintf(g_buffer, sizeof(g_buffer), "%02d:%02d.%03d", static_cast<int>(ms / 60000),
                  static_cast<int>((ms / 1000) % 60), static_cast<int>(ms % 1000));
    return g_buffer;
}

const char* FormatNumberedLine(int32_t number, const char* text)
{
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%d. ", number);
    std::string out(digits);
    AppendCapped(out, text ? text : "");
    return Publish(out);
}
