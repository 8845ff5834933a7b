/*
 * Checks persona names, lobby invites and rich presence as three users of one hub see them. A test
 * calls the FriendsService or lobby service of one user, then pumps, and looks at the inboxes to
 * see who was told. State read back through a getter is expected at once, while notifications are
 * expected only after Pump. The fixture builds the hub on the backend given as the test parameter.
 */
#include "platform/online/FriendsService.h"

#include <string>

#include <gtest/gtest.h>

#include "HubFixture.h"

namespace
{
using namespace online;

// Every test runs twice: names and invites in process, and in a lobby
// service.
class FriendsServiceTest : public testing::WithParamInterface<fjtest::Backend>,
                           public fjtest::HubFixture
{
protected:
    // HubFixture starts the hub in its own constructor, so the backend has to be passed on here;
    // it cannot be chosen later in a test.
    FriendsServiceTest() : HubFixture(GetParam()) {}
};

TEST_P(FriendsServiceTest, PersonaNamesAndTheirChangesReachEveryone)
{
    FriendsService& friends = b->GetFriends();
    EXPECT_EQ(friends.GetPersonaName(), "Bjorn");
    EXPECT_EQ(friends.GetPersonaNameOf(kA), "Astrid");
    EXPECT_EQ(friends.GetPersonaNameOf(kNobody), "");
    EXPECT_EQ(hub->GetPersonaName(kC), "Cecilie");

    // Control characters are dropped, not replaced by spaces: \x01 and \n vanish, which leaves
    // "Bjorn theBold".
    EXPECT_TRUE(friends.SetPersonaName("Bj\x01orn the\nBold"));
    EXPECT_EQ(a->GetFriends().GetPersonaNameOf(kB), "Bjorn theBold");
    EXPECT_FALSE(friends.SetPersonaName(friends.GetPersonaName())); // nothing changes
    EXPECT_FALSE(friends.SetPersonaName("\n"));                     // nothing left
    EXPECT_TRUE(inboxA->persona.empty());
    Pump();
    for (fjtest::Inbox* inbox : {inboxA.get(), inboxB.get(), inboxC.get()})
    {
        // Exactly one record each, B's own inbox included, shows that the two refused changes
        // above announced nothing.
        ASSERT_EQ(inbox->persona.size(), 1u);
        EXPECT_EQ(inbox->persona[0].userId, kB);
        EXPECT_EQ(inbox->persona[0].changes, kPersonaChangedName);
    }
}

TEST_P(FriendsServiceTest, InvitesAndJoinRequestsGoToTheInviteeOnly)
{
    const uint64_t lobby = Create(*a, *inboxA, kLobbyPrivate);
    EXPECT_TRUE(a->GetFriends().IsUserInLobby(kA, lobby));
    EXPECT_FALSE(a->GetFriends().IsUserInLobby(kB, lobby));
    EXPECT_FALSE(a->GetFriends().IsUserInLobby(kA, lobby + 1));

    a->GetFriends().OpenInviteDialog(lobby);
    EXPECT_EQ(a->GetFriends().GetInviteDialogCount(), 1);
    EXPECT_EQ(a->GetFriends().GetInviteDialogLobby(), lobby);

    // Three refusals: the inviter is outside the lobby, the invitee is unknown, and the invitee is
    // the inviter. The single invite counted below shows that none of them sent anything.
    EXPECT_FALSE(c->GetLobbies().InviteUser(lobby, kB)); // C is not a member
    EXPECT_FALSE(a->GetLobbies().InviteUser(lobby, kNobody));
    EXPECT_FALSE(a->GetLobbies().InviteUser(lobby, kA));
    EXPECT_TRUE(a->GetLobbies().InviteUser(lobby, kB));
    Pump();
    ASSERT_EQ(inboxB->invites.size(), 1u);
    EXPECT_EQ(inboxB->invites[0].inviterId, kA);
    EXPECT_EQ(inboxB->invites[0].lobbyId, lobby);
    EXPECT_TRUE(inboxC->invites.empty());

    // B accepts in the overlay: the game hears where to go, and may go.
    EXPECT_FALSE(b->GetFriends().AcceptInvite(0, kA));
    // Accepting only queues a join request for B; entering the lobby remains a separate JoinLobby
    // call, made through Join below.
    EXPECT_TRUE(b->GetFriends().AcceptInvite(lobby, kA));
    EXPECT_TRUE(inboxB->joinRequests.empty());
    Pump();
    ASSERT_EQ(inboxB->joinRequests.size(), 1u);
    EXPECT_EQ(inboxB->joinRequests[0].lobbyId, lobby);
    EXPECT_EQ(inboxB->joinRequests[0].friendId, kA);
    EXPECT_TRUE(inboxA->joinRequests.empty());
    // The lobby is private, so the invite is what lets B in, while C, who was never invited, is
    // turned away.
    EXPECT_EQ(Join(*b, *inboxB, lobby), kEnterOk);
    EXPECT_EQ(Join(*c, *inboxC, lobby), kEnterNotAllowed);
}

TEST_P(FriendsServiceTest, RichPresenceKeepsItsBounds)
{
    FriendsService& friends = a->GetFriends();
    EXPECT_TRUE(friends.SetRichPresence("status", "In the overworld"));
    EXPECT_EQ(b->GetFriends().GetRichPresence(kA, "status"), "In the overworld");
    EXPECT_EQ(b->GetFriends().GetRichPresence(kNobody, "status"), "");
    EXPECT_EQ(b->GetFriends().GetRichPresence(kA, nullptr), "");
    EXPECT_TRUE(friends.SetRichPresence("status", ""));
    EXPECT_EQ(b->GetFriends().GetRichPresence(kA, "status"), "");

    // Both strings are one character over their limit, so only the length can be the reason for
    // the refusal.
    const std::string longKey(FriendsService::kMaxPresenceKey + 1, 'k');
    const std::string longValue(FriendsService::kMaxPresenceValue + 1, 'v');
    EXPECT_FALSE(friends.SetRichPresence(nullptr, "v"));
    EXPECT_FALSE(friends.SetRichPresence("", "v"));
    EXPECT_FALSE(friends.SetRichPresence("k", nullptr));
    EXPECT_FALSE(friends.SetRichPresence(longKey.c_str(), "v"));
    EXPECT_FALSE(friends.SetRichPresence("k", longValue.c_str()));
    // Every slot can still be filled, so the refused calls above did not use any up.
    for (size_t i = 0; i < FriendsService::kMaxPresenceKeys; ++i)
    {
        EXPECT_TRUE(friends.SetRichPresence(("k" + std::to_string(i)).c_str(), "v"));
    }
    EXPECT_FALSE(friends.SetRichPresence("one more", "v"));
    // Changing a key that already exists needs no new slot, so it works even when the table is
    // full.
    EXPECT_TRUE(friends.SetRichPresence("k0", "changed"));
}

// BackendName supplies the last part of each test's name, as in
// Backends/FriendsServiceTest.RichPresenceKeepsItsBounds/Remote, so a failure shows its backend.
INSTANTIATE_TEST_SUITE_P(Backends, FriendsServiceTest,
                         testing::Values(fjtest::Backend::InProcess, fjtest::Backend::Remote),
                         fjtest::BackendName());

} // namespace
