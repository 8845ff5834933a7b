#pragma once
// One user's social calls: persona names and their changes, the lobby
// membership test, the overlay's invite dialog and join requests, and rich
// presence.
//
// In this stand-in every user is every other user's friend, so persona
// changes reach everyone: the hub's users, and in remote mode every user of
// the lobby service.
//
// There is no overlay. OpenInviteDialog only records (and logs) that the
// dialog was asked for; a test plays the user's choice with LobbyService::
// InviteUser. AcceptInvite plays the invitee pressing "join" on an invite or
// on a friend's game in the overlay: it posts LobbyJoinRequested to this
// user, which is how the game learns where to go.
//
// Rich presence: at most kMaxPresenceKeys keys of at most kMaxPresenceKey
// bytes, values of at most kMaxPresenceValue bytes; an empty value removes
// the key.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace online
{

class Hub;
class User;

class FriendsService
{
public:
    static constexpr size_t kMaxPresenceKeys = 20;
    static constexpr size_t kMaxPresenceKey = 64;
    static constexpr size_t kMaxPresenceValue = 256;

    FriendsService(Hub& hub, User& user);

    const std::string& GetPersonaName() const;
    // Another user's persona name; "" for a user the hub does not know.
    std::string GetPersonaNameOf(uint64_t userId) const;
    // Renames this user (control characters dropped, length cut as for the
    // settings) and posts PersonaChanged (kPersonaChangedName) to everyone.
    // False when nothing would change.
    bool SetPersonaName(const std::string& name);

    // Whether `userId` is a member of `lobbyId`.
    bool IsUserInLobby(uint64_t userId, uint64_t lobbyId) const;

    void OpenInviteDialog(uint64_t lobbyId);
    int32_t GetInviteDialogCount() const { return m_inviteDialogs; }
    uint64_t GetInviteDialogLobby() const { return m_inviteDialogLobby; }
    // Posts LobbyJoinRequested{lobbyId, friendId} to this user. False for a
    // lobby id of 0.
    bool AcceptInvite(uint64_t lobbyId, uint64_t friendId);

    // False when a bound is exceeded or a key is null or empty.
    bool SetRichPresence(const char* key, const char* value);
    // A user's value for `key`, "" when unset.
    std::string GetRichPresence(uint64_t userId, const char* key) const;
    // This user's own value for `key`, "" when unset.
    std::string GetOwnPresence(const std::string& key) const;

private:
    Hub& m_hub;
    User& m_user;
    std::map<std::string, std::string> m_presence;
    int32_t m_inviteDialogs = 0;
    uint64_t m_inviteDialogLobby = 0;
};

} // namespace online
