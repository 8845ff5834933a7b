/*
 * Logs a lobby-search filter, with the comparison kind choosing the form of the line.
 */
#include "net/ConnectionSettings.h"

#include "core/Log.h"

void MatchMakingVariable::WriteToLog() const
{
    // Indexed by the comparison itself, so the order must match enum values 0 to 5: kGreater is 3
    // and gives ">". The two later kinds have no entry here and need their own cases.
    static const char* const kOperators[] = {"<=", "<", "==", ">", ">=", "!="};
    const char* keyText = key.c_str();
    switch (comparison)
    {
    case kAtMost:
    case kLess:
    case kEqual:
    case kGreater:
    case kAtLeast:
    case kNotEqual:
        if (!textValue.empty())
        {
            Log(kLogVerbose, kLogSteam, "MatchMakingVariable %s %s %s", keyText,
                kOperators[comparison], textValue.c_str());
        }
        else
        {
            Log(kLogVerbose, kLogSteam, "MatchMakingVariable %s %s %d", keyText,
                kOperators[comparison], intValue);
        }
        break;
    case kNearestTo:
        Log(kLogVerbose, kLogSteam, "MatchMakingVariable %s near %d", keyText, intValue);
        break;
    case kFreeSlotsAtLeast:
        Log(kLogVerbose, kLogSteam, "MatchMakingVariable NrSlots >= %d", intValue);
        break;
    default:
        break;
    }
}
