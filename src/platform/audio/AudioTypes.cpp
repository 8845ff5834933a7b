/*
 * Turns a result code into fixed English text for logs. The texts are string literals, so callers
 * may keep the pointer and must not free it.
 */
#include "platform/audio/AudioTypes.h"

namespace audio
{

const char* DescribeResult(Result result)
{
    // Without a default label, compilers can warn when a new Result has no text here.
    switch (result)
    {
    case Result::kOk:
        return "no error";
    case Result::kInvalidHandle:
        return "the handle names no live object";
    case Result::kInvalidArgument:
        return "an argument is out of range";
    case Result::kNotInitialized:
        return "the sound system is not initialised";
    case Result::kAlreadyInitialized:
        return "the sound system is already initialised";
    case Result::kVersionMismatch:
        return "the caller was built for another version of the sound system";
    case Result::kFileNotFound:
        return "the file cannot be opened";
    case Result::kBadBank:
        return "the bank file is damaged or not a bank";
    case Result::kNotFound:
        return "no such event or bus";
    case Result::kTruncated:
        return "the text did not fit the buffer";
    case Result::kWrongOutput:
        return "the call does not suit the chosen output";
    }
    // Reached when an integer outside the listed codes was cast to Result, so the answer is never
    // null.
    return "unknown result";
}

} // namespace audio
