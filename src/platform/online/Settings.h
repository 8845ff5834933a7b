#pragma once
// Who the online stand-in says is logged on, and whether its client runs.
//
// These are settings, not secrets. They come from, in order of precedence:
//   1. environment variables FJ_ONLINE_CLIENT_RUNNING, FJ_ONLINE_LOGGED_ON
//      ("0" or "1"), FJ_ONLINE_USER_ID (decimal), FJ_ONLINE_PERSONA_NAME,
//      FJ_ONLINE_APP_ID (decimal) and FJ_ONLINE_SERVICE (host:port);
//   2. the file "online_user.cfg" in the preference directory, one
//      "key = value" per line with the keys client_running, logged_on,
//      user_id, persona_name, app_id and service ('#' starts a comment);
//   3. defaults: running, logged on, an id derived from the operating
//      system's user name (stable across runs; an individual account id of
//      the shape the networking code accepts), that name as the persona name.
// A user id must be 1 to 20 digits, fit 64 bits and not be 0; anything else
// is logged and ignored. The id names the user's folder, so only digits ever
// reach a path. Persona names lose control characters and keep at most 64
// bytes. A service is an IPv4 address in dotted digits or "localhost", a
// colon and a port of 1 to 65535; an empty value means none (the hub then
// serves its users in process).
#include <cstdint>
#include <string>

namespace online
{

struct Settings
{
    static constexpr uint32_t kDefaultAppId = 0x0F1E1B;
    static constexpr size_t kMaxPersonaName = 64;

    bool clientRunning = true;
    bool loggedOn = true;
    uint64_t userId = 0;
    std::string personaName;
    uint32_t appId = kDefaultAppId;
    // The lobby service to use ("127.0.0.1:27100"), empty for none.
    std::string service;
    // Where the users' statistics are kept (ending with '/'); empty keeps
    // them in memory only.
    std::string preferenceDirectory;
};

// The settings for a run whose preference directory is `preferenceDirectory`
// (which ends with '/', or is empty for none).
Settings LoadSettings(const std::string& preferenceDirectory);

// Applies one "key = value" setting; false for an unknown key or a value
// that is refused. `source` names where it came from, for the log.
bool ApplySetting(Settings& settings, const std::string& key, const std::string& value,
                  const char* source);

// A decimal user id of 1-20 digits that fits 64 bits and is not 0.
bool ParseUserId(const std::string& text, uint64_t& out);

// The stable id and name used when no setting gives them.
uint64_t DeriveUserId(const std::string& osUserName);
std::string GetOsUserName();
// The name a player is shown under when no setting names them: the
// account's real name (the first field of `realName`, as the password
// database keeps it) when it has one that is not just the login, else
// "Viking" (a login such as "root" says nothing about who plays).
std::string DefaultPersonaName(const std::string& login, const std::string& realName);

// Splits "host:port" as the service setting takes it: `address` is the IPv4
// address in network byte order, `port` in host order.
bool ParseServiceAddress(const std::string& text, uint32_t& address, uint16_t& port);

// Control characters dropped, cut to kMaxPersonaName bytes.
std::string SanitisePersonaName(const std::string& name);

} // namespace online
