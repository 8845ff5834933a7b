// Hands arbitrary bytes to the lobby service, as a hostile user would.
//
// The first byte chooses how: 0 sends the rest as they are on a fresh
// connection (framing and the handshake); anything else first admits the
// user properly and then reads the rest as requests, [kind, length (two
// bytes), body], each sealed as a genuine user would seal it, so the bodies
// reach every request's reader. Whatever happens to the attacker's
// connection, a second user must still be served afterwards.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "platform/online/ServiceCore.h"
#include "platform/online/ServiceCoreClient.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_platform_online_service_frames
{

FJ_FUZZ_TARGET(platform_online_service_frames)
{
    if (size == 0)
    {
        return 0;
    }
    uint64_t now = 1'000'000;
    online::ServiceCore core(online::ServiceLimits(), [&now] { return now; });
    fjtest::ServiceCoreClient bystander(core, 1);
    fjtest::FuzzCheck(bystander.Admit(0x0110000100000101ull));
    fjtest::ServiceCoreClient attacker(core, 2);
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    if (data[0] == 0)
    {
        attacker.Raw(std::vector<uint8_t>(at, end));
    }
    else if (attacker.Admit(0x0110000100000202ull))
    {
        while (end - at >= 3 && !attacker.IsClosed())
        {
            const uint8_t kind = at[0];
            const size_t length = static_cast<size_t>(at[1] | (at[2] << 8));
            at += 3;
            const size_t taken =
                length < static_cast<size_t>(end - at) ? length : static_cast<size_t>(end - at);
            attacker.Request(kind, std::vector<uint8_t>(at, at + taken));
            at += taken;
            attacker.Kinds();
        }
    }
    now += 1'000'000;
    core.Tick();
    bystander.Request(online::wire::kSync);
    const std::vector<uint8_t> kinds = bystander.Kinds();
    fjtest::FuzzCheck(!bystander.IsClosed());
    fjtest::FuzzCheck(!kinds.empty() && kinds.back() == online::wire::kSyncDone);
    return 0;
}

} // namespace fjfuzz_platform_online_service_frames
