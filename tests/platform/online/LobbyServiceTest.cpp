/*
 * Checks lobbies from the side of the users in them and outside: creating, searching, joining,
 * leaving, handing over ownership, and reading and writing data. Create, join and search requests
 * are answered in the pump, so a test hands the call to an inbox, pumps, and then looks at the
 * records the inbox collected. Changes made by an owner or a leaving member can be read back at
 * once, while the notices to the members wait for the next pump. Tests therefore clear the inboxes
 * after their setup, so that the counts cover only the step being checked.
 */
#include "platform/online/LobbyService.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HubFixture.h"
#include "platform/online/FriendsService.h"
#include "platform/online/LobbyDirectory.h"

namespace
{
using namespace online;

// Every test runs twice: lobbies in process, and in a lobby service.
class LobbyServiceTest : public testing::WithParamInterface<fjtest::Backend>,
                         public fjtest::HubFixture
{
protected:
    // GetParam can be used this early because GoogleTest sets the parameter before it constructs
    // the fixture.
    LobbyServiceTest() : HubFixture(GetParam()) {}

    // One more user for each further lobby a test needs: a user is in one
    // lobby at a time, so creating another would take it out of the first.
    User& Owner(size_t index)
    {
        // Adds all owners up to the index, so Owner(2) on a fresh fixture creates three users,
        // with ids kOwnerBase, kOwnerBase + 1 and kOwnerBase + 2. Later calls return the same
        // users.
        while (m_owners.size() <= index)
        {
            const uint64_t id = kOwnerBase + m_owners.size();
            m_owners.push_back({hub->AddUser(id, "Owner"), std::make_unique<fjtest::Inbox>(id)});
        }
        return *m_owners[index].user;
    }
    fjtest::Inbox& OwnerInbox(size_t index)
    {
        // Called for its side effect: it makes sure the entry exists before the inbox is read.
        Owner(index);
        return *m_owners[index].inbox;
    }
    uint64_t CreateBy(size_t index, int32_t type = kLobbyPublic, int32_t limit = 4)
    {
        // The two arguments may be evaluated in either order, as each of them creates the owner if
        // it is missing.
        return Create(Owner(index), OwnerInbox(index), type, limit);
    }

    // A public lobby of further owner `index` with the given data.
    uint64_t Make(size_t index, const std::vector<std::pair<std::string, std::string>>& data,
                  int32_t limit = 4)
    {
        const uint64_t lobby = CreateBy(index, kLobbyPublic, limit);
        for (const auto& [key, value] : data)
        {
            // Only a lobby's owner may write its data, so the write goes through the user that
            // created it.
            EXPECT_TRUE(Owner(index).GetLobbies().SetLobbyData(lobby, key.c_str(), value.c_str()));
        }
        return lobby;
    }
    // Runs the filters `add` sets on C and answers the lobbies found, in order.
    template <typename AddFilters> std::vector<uint64_t> Search(AddFilters add)
    {
        LobbyService& lobbies = c->GetLobbies();
        add(lobbies);
        // Old answers are dropped so that the count below covers this search alone; a test may
        // search many times.
        inboxC->lists.clear();
        inboxC->listFailures.clear();
        // The call is watched before the pump, since the answer is delivered inside it.
        inboxC->WatchList(lobbies.RequestLobbyList());
        Pump();
        EXPECT_EQ(inboxC->lists.size(), 1u);
        std::vector<uint64_t> found;
        // Id 0 marks the end of the results, so the loop needs no count; the count from the answer
        // is compared afterwards.
        for (int32_t i = 0; lobbies.GetLobbyByIndex(i) != 0; ++i)
        {
            found.push_back(lobbies.GetLobbyByIndex(i));
        }
        // The expectation above doesn't end the test, so the first list is read only if there is
        // one.
        EXPECT_EQ(found.size(), inboxC->lists.empty() ? 0u : inboxC->lists[0].count);
        return found;
    }

private:
    static constexpr uint64_t kOwnerBase = 0x0110000100001000ull;
    struct ExtraOwner
    {
        User* user;
        // Held by pointer so that a reference from OwnerInbox stays valid when the vector grows
        // and moves its entries.
        std::unique_ptr<fjtest::Inbox> inbox;
    };
    std::vector<ExtraOwner> m_owners;
};

TEST_P(LobbyServiceTest, CreationIsAnsweredInsideThePumpWithTheCreatorAsOwner)
{
    LobbyService& lobbies = a->GetLobbies();
    inboxA->WatchCreate(lobbies.CreateLobby(kLobbyFriendsOnly, 3));
    // The request alone creates nothing; both the lobby and its answer come with the pump.
    EXPECT_EQ(LobbyCount(), 0u);
    EXPECT_TRUE(inboxA->creates.empty());

    Pump();
    ASSERT_EQ(inboxA->creates.size(), 1u);
    EXPECT_EQ(inboxA->creates[0].result, kResultOk);
    const uint64_t lobby = inboxA->creates[0].lobbyId;
    // The upper 32 bits of a lobby id are the directory's base; the lower half tells the lobbies
    // apart.
    EXPECT_EQ(lobby & 0xFFFFFFFF00000000ull, LobbyDirectory::kLobbyIdBase);
    EXPECT_EQ(lobbies.GetOwner(lobby), kA);
    EXPECT_EQ(lobbies.GetMemberCount(lobby), 1);
    EXPECT_EQ(lobbies.GetMemberByIndex(lobby, 0), kA);
    // An index at or past the member count gives 0 instead of an id.
    EXPECT_EQ(lobbies.GetMemberByIndex(lobby, 1), 0u);
    EXPECT_EQ(lobbies.GetMemberLimit(lobby), 3);
    // Members only: B is not in it.
    EXPECT_EQ(b->GetLobbies().GetOwner(lobby), 0u);
    EXPECT_EQ(b->GetLobbies().GetMemberCount(lobby), 0);
    EXPECT_EQ(inboxB->Count(), 0u);
}

TEST_P(LobbyServiceTest, CreationFailuresCarryTheirCodes)
{
    User* offline = hub->AddUser(fjtest::HubFixture::kNobody, "Offline", false);
    fjtest::Inbox inboxOffline(kNobody);
    struct Case
    {
        User* user;
        fjtest::Inbox* inbox;
        int32_t type;
        int32_t limit;
        // The result the hub is told to give. With kResultOk the request's own checks decide.
        int32_t scripted;
        int32_t expected;
    };
    // The first row fails for want of a logon, the next three for an unknown type and for limits
    // just outside 1 to kMaxMembers. The last four are valid requests that fail only because the
    // script says so.
    const Case cases[] = {
        {offline, &inboxOffline, kLobbyPublic, 4, kResultOk, kResultNoConnection},
        {a, inboxA.get(), 3, 4, kResultOk, kResultInvalidParam},
        {a, inboxA.get(), kLobbyPublic, 0, kResultOk, kResultInvalidParam},
        {a, inboxA.get(), kLobbyPublic, LobbyService::kMaxMembers + 1, kResultOk,
         kResultInvalidParam},
        {a, inboxA.get(), kLobbyPublic, 4, kResultFail, kResultFail},
        {a, inboxA.get(), kLobbyPublic, 4, kResultTimeout, kResultTimeout},
        {a, inboxA.get(), kLobbyPublic, 4, kResultLimitExceeded, kResultLimitExceeded},
        {a, inboxA.get(), kLobbyPublic, 4, kResultAccessDenied, kResultAccessDenied},
    };
    for (const Case& test : cases)
    {
        // Set anew for each row, since the script keeps its value between requests.
        hub->GetScript().createLobbyResult = test.scripted;
        test.inbox->creates.clear();
        test.inbox->WatchCreate(test.user->GetLobbies().CreateLobby(test.type, test.limit));
        Pump();
        ASSERT_EQ(test.inbox->creates.size(), 1u);
        EXPECT_EQ(test.inbox->creates[0].result, test.expected) << test.limit;
        EXPECT_EQ(test.inbox->creates[0].lobbyId, 0u);
    }
    // None of the failed requests leaves a lobby behind.
    EXPECT_EQ(LobbyCount(), 0u);
}

// A user is in one lobby at a time: a lobby of its own takes it out of the
// one it was in, whose other members hear it leave and get a new owner; so
// one user cannot hold more than one lobby however many it asks for.
TEST_P(LobbyServiceTest, ALobbyOfItsOwnTakesTheCreatorOutOfThePreviousOne)
{
    const uint64_t first = Create(*a, *inboxA, kLobbyPublic, 4);
    ASSERT_EQ(Join(*b, *inboxB, first), kEnterOk);
    // Drops the records of the setup, so that the first member change seen below is the creator's
    // departure.
    inboxB->Clear();
    const uint64_t second = Create(*a, *inboxA, kLobbyPublic, 4);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(a->GetLobbies().GetOwner(second), kA);
    // The creator is no longer a member of the first lobby, and outsiders read a count of 0,
    // whereas the remaining member reads 1 below.
    EXPECT_EQ(a->GetLobbies().GetMemberCount(first), 0);
    EXPECT_EQ(b->GetLobbies().GetOwner(first), kB);
    EXPECT_EQ(b->GetLobbies().GetMemberCount(first), 1);
    Pump();
    ASSERT_FALSE(inboxB->members.empty());
    EXPECT_EQ(inboxB->members[0].userChanged, kA);
    EXPECT_EQ(inboxB->members[0].changes, kMemberLeft);

    // All forty requests are waiting when the pump runs. Each new lobby takes the creator out of
    // the one before, which is then empty and closes, so only the last remains.
    for (int32_t i = 0; i < 40; ++i)
    {
        inboxA->WatchCreate(a->GetLobbies().CreateLobby(kLobbyPublic, 4));
    }
    Pump();
    // B's lobby and A's newest.
    EXPECT_EQ(LobbyCount(), 2u);
}

TEST_P(LobbyServiceTest, SearchFindsPublicJoinableLobbiesWithRoomOnly)
{
    // The only lobby that meets every condition at first. Each of the others misses one: it is not
    // public, not joinable or has no free slot.
    const uint64_t open = Create(*a, *inboxA, kLobbyPublic, 4);
    CreateBy(0, kLobbyFriendsOnly, 4);
    CreateBy(1, kLobbyPrivate, 4);
    const uint64_t closed = CreateBy(2, kLobbyPublic, 4);
    EXPECT_TRUE(Owner(2).GetLobbies().SetJoinable(closed, false));
    // A limit of 1 is used up by the creator, so this lobby is full from the start.
    const uint64_t full = Create(*b, *inboxB, kLobbyPublic, 1);
    const uint64_t later = CreateBy(3, kLobbyFriendsOnly, 4);

    EXPECT_EQ(Search([](LobbyService&) {}), std::vector<uint64_t>{open});

    // Type and joinable changes move lobbies in and out of the results.
    EXPECT_TRUE(Owner(3).GetLobbies().SetLobbyType(later, kLobbyPublic));
    EXPECT_TRUE(Owner(2).GetLobbies().SetJoinable(closed, true));
    EXPECT_TRUE(b->GetLobbies().SetMemberLimit(full, 2));
    // Results come in order of creation, not in the order in which the lobbies became eligible:
    // the last one was made public before the other two changed.
    EXPECT_EQ(Search([](LobbyService&) {}), (std::vector<uint64_t>{open, closed, full, later}));
}

TEST_P(LobbyServiceTest, SearchFiltersCompareTheLobbysValueWithTheFilters)
{
    // The values cover a match, a higher version, a level that is not a number, missing keys and a
    // version that differs only in case.
    const uint64_t l1 = Make(0, {{"version", "Build 1.2"}, {"level", "3"}});
    const uint64_t l2 = Make(1, {{"version", "Build 1.3"}, {"level", "7"}});
    const uint64_t l3 = Make(2, {{"version", "Build 1.2"}, {"level", "10"}});
    const uint64_t l4 = Make(3, {{"level", "x7"}});
    const uint64_t l5 = Make(4, {{"version", "build 1.2"}});
    using Ids = std::vector<uint64_t>;
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, because none of the lambdas captures anything.
        void (*add)(LobbyService&);
        Ids expected;
    };
    // The comparison codes are 0 for equal, 3 for not equal, 1 and -1 for above and below, 2 and
    // -2 for at least and at most. Strings compare by character code, so "build 1.2" counts as
    // above "Build 1.2". Levels compare as numbers, which puts 10 above 7. With a near value of 6
    // the distances are 3, 1 and 4 for the first three lobbies, so the second comes first.
    const Case cases[] = {
        {"string equal",
         [](LobbyService& s) { s.AddStringFilter("version", "Build 1.2", 0); },
         {l1, l3}},
        {"string not equal: a missing key compares as empty",
         [](LobbyService& s) { s.AddStringFilter("version", "Build 1.2", 3); },
         {l2, l4, l5}},
        {"string above",
         [](LobbyService& s) { s.AddStringFilter("version", "Build 1.2", 1); },
         {l2, l5}},
        {"number at most", [](LobbyService& s) { s.AddNumberFilter("level", 7, -2); }, {l1, l2}},
        {"number below", [](LobbyService& s) { s.AddNumberFilter("level", 7, -1); }, {l1}},
        {"number equal", [](LobbyService& s) { s.AddNumberFilter("level", 7, 0); }, {l2}},
        {"number above", [](LobbyService& s) { s.AddNumberFilter("level", 7, 1); }, {l3}},
        {"number at least", [](LobbyService& s) { s.AddNumberFilter("level", 7, 2); }, {l2, l3}},
        {"number not equal: no number, no match",
         [](LobbyService& s) { s.AddNumberFilter("level", 7, 3); },
         {l1, l3}},
        {"two filters",
         [](LobbyService& s)
         {
             // Both filters must hold: the version leaves the first and third lobby, and of these
             // only level 10 is at least 5.
             s.AddStringFilter("version", "Build 1.2", 0);
             s.AddNumberFilter("level", 5, 2);
         },
         {l3}},
        {"unknown comparison is ignored",
         [](LobbyService& s) { s.AddNumberFilter("level", 7, 4); },
         {l1, l2, l3, l4, l5}},
        {"near value sorts, missing numbers last",
         [](LobbyService& s) { s.AddNearValueFilter("level", 6); },
         {l2, l1, l3, l4, l5}},
        {"second near value breaks ties",
         [](LobbyService& s)
         {
             // Levels 3 and 7 are both 2 away from 5. The second value decides: 7 is 3 away from
             // 10 and 3 is 7 away, so the second lobby goes first. The two without a number keep
             // their order of creation at the end.
             s.AddNearValueFilter("level", 5);
             s.AddNearValueFilter("level", 10);
         },
         {l2, l1, l3, l4, l5}},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Search(test.add), test.expected) << test.name;
    }

    // Filters are used up by the request they went with.
    EXPECT_EQ(Search([](LobbyService&) {}), (Ids{l1, l2, l3, l4, l5}));
}

TEST_P(LobbyServiceTest, SlotsAvailableCountsFreeMemberSlots)
{
    // One of four slots is taken here and, after the join, two of three in the other lobby. That
    // leaves 3 and 1 free, so a filter for 2 finds only this one and a filter for 1 finds both.
    const uint64_t roomy = Create(*a, *inboxA, kLobbyPublic, 4);
    const uint64_t tight = Create(*b, *inboxB, kLobbyPublic, 3);
    EXPECT_EQ(Join(*c, *inboxC, tight), kEnterOk);
    EXPECT_EQ(Search([](LobbyService& s) { s.AddSlotsAvailableFilter(2); }),
              std::vector<uint64_t>{roomy});
    EXPECT_EQ(Search([](LobbyService& s) { s.AddSlotsAvailableFilter(1); }),
              (std::vector<uint64_t>{roomy, tight}));
}

TEST_P(LobbyServiceTest, SearchResultsAreCappedAndOnlyReadableAfterTheAnswer)
{
    // Five more lobbies than a search may return, each by an owner of its own.
    for (uint32_t i = 0; i < LobbyService::kMaxResults + 5; ++i)
    {
        CreateBy(i, kLobbyPublic, 4);
    }

    LobbyService& lobbies = c->GetLobbies();
    inboxC->WatchList(lobbies.RequestLobbyList());
    // The request has gone out but is unanswered, so no result can be read yet.
    EXPECT_EQ(lobbies.GetLobbyByIndex(0), 0u);
    Pump();
    ASSERT_EQ(inboxC->lists.size(), 1u);
    EXPECT_EQ(inboxC->lists[0].count, LobbyService::kMaxResults);
    EXPECT_NE(lobbies.GetLobbyByIndex(LobbyService::kMaxResults - 1), 0u);
    EXPECT_EQ(lobbies.GetLobbyByIndex(LobbyService::kMaxResults), 0u);
    // A negative index is answered with 0, just like one past the end.
    EXPECT_EQ(lobbies.GetLobbyByIndex(-1), 0u);

    hub->GetScript().lobbySearchFails = true;
    inboxC->WatchList(lobbies.RequestLobbyList());
    Pump();
    ASSERT_EQ(inboxC->lists.size(), 2u);
    EXPECT_TRUE(inboxC->listFailures[1]);
    EXPECT_EQ(inboxC->lists[1].count, 0u);
    // A failed search also discards the results of the earlier one; index 0 held a lobby before.
    EXPECT_EQ(lobbies.GetLobbyByIndex(0), 0u);
}

TEST_P(LobbyServiceTest, JoinAnswersByTheLobbysState)
{
    const uint64_t open = Create(*a, *inboxA, kLobbyPublic, 2);
    const uint64_t friends = CreateBy(0, kLobbyFriendsOnly, 4);
    const uint64_t secret = CreateBy(1, kLobbyPrivate, 4);
    const uint64_t closed = CreateBy(2, kLobbyPublic, 4);
    Owner(2).GetLobbies().SetJoinable(closed, false);

    EXPECT_EQ(Join(*b, *inboxB, open), kEnterOk);
    // The lobby is full by now, with two members of two, yet a member asking again gets kEnterOk
    // and not kEnterFull.
    EXPECT_EQ(Join(*b, *inboxB, open), kEnterOk); // already in: nothing changes
    EXPECT_EQ(b->GetLobbies().GetMemberCount(open), 2);
    EXPECT_EQ(Join(*c, *inboxC, open), kEnterFull);
    // Friends-only keeps a lobby out of the searches, but this join by id succeeds.
    EXPECT_EQ(Join(*c, *inboxC, friends), kEnterOk);
    EXPECT_EQ(Join(*c, *inboxC, secret), kEnterNotAllowed);
    EXPECT_EQ(Join(*c, *inboxC, closed), kEnterNotAllowed);
    // The id has the right upper half but belongs to no lobby, which gives a different answer from
    // a refusal.
    EXPECT_EQ(Join(*c, *inboxC, LobbyDirectory::kLobbyIdBase | 999), kEnterNoSuchLobby);
    User* offline = hub->AddUser(kNobody, "Offline", false);
    fjtest::Inbox inboxOffline(kNobody);
    EXPECT_EQ(Join(*offline, inboxOffline, friends), kEnterError);

    // An invite opens a private lobby.
    EXPECT_TRUE(Owner(1).GetLobbies().InviteUser(secret, kC));
    EXPECT_EQ(Join(*c, *inboxC, secret), kEnterOk);

    // Each owner heard the entries into its lobby, and nobody else's.
    const struct
    {
        // One row per lobby owner: the inbox to read and the users it should have seen enter. The
        // last list is empty because the closed lobby turned its only caller away.
        fjtest::Inbox* inbox;
        std::vector<uint64_t> entered;
    } owners[] = {
        {inboxA.get(), {kB}},
        {&OwnerInbox(0), {kC}},
        {&OwnerInbox(1), {kC}},
        {&OwnerInbox(2), {}},
    };
    for (const auto& owner : owners)
    {
        std::vector<uint64_t> entered;
        for (const LobbyMembersChanged& change : owner.inbox->members)
        {
            EXPECT_EQ(change.changes, kMemberEntered);
            entered.push_back(change.userChanged);
        }
        EXPECT_EQ(entered, owner.entered);
    }
    // The user that joined gets no member record about its own entry, and the refused join caused
    // none either.
    EXPECT_TRUE(inboxB->members.empty());
}

TEST_P(LobbyServiceTest, RequestsAreServedInTheOrderTheyWereMade)
{
    // The limit of 2 leaves a single slot beside the creator.
    const uint64_t lobby = Create(*a, *inboxA, kLobbyPublic, 2);
    // Both ask for the last slot before the pump; the earlier asker gets it.
    inboxC->WatchEnter(c->GetLobbies().JoinLobby(lobby));
    inboxB->WatchEnter(b->GetLobbies().JoinLobby(lobby));
    // One pump serves both requests, so the order of the calls alone decides who gets in.
    Pump();
    ASSERT_EQ(inboxC->enters.size(), 1u);
    ASSERT_EQ(inboxB->enters.size(), 1u);
    EXPECT_EQ(inboxC->enters[0].response, kEnterOk);
    EXPECT_EQ(inboxB->enters[0].response, kEnterFull);
}

TEST_P(LobbyServiceTest, WhenTheOwnerLeavesTheEarliestMemberTakesOver)
{
    const uint64_t lobby = Create(*a, *inboxA);
    Join(*b, *inboxB, lobby);
    Join(*c, *inboxC, lobby);
    ClearInboxes();

    a->GetLobbies().LeaveLobby(lobby);
    EXPECT_EQ(b->GetLobbies().GetOwner(lobby), kB); // at once
    // Someone who has left reads the owner as 0, like any other outsider.
    EXPECT_EQ(a->GetLobbies().GetOwner(lobby), 0u);
    EXPECT_FALSE(a->GetFriends().IsUserInLobby(kA, lobby));
    EXPECT_TRUE(inboxB->members.empty()); // until the pump
    Pump();
    for (fjtest::Inbox* inbox : {inboxB.get(), inboxC.get()})
    {
        ASSERT_EQ(inbox->members.size(), 1u);
        EXPECT_EQ(inbox->members[0].userChanged, kA);
        EXPECT_EQ(inbox->members[0].changes, kMemberLeft);
        ASSERT_EQ(inbox->data.size(), 1u);
        // A lobby id in the member field marks the record as being about the lobby itself, here
        // its new owner, and not about one member's data.
        EXPECT_EQ(inbox->data[0].memberId, lobby);
    }
    // The user that left hears nothing about its own departure.
    EXPECT_EQ(inboxA->Count(), 0u);
    // The right to write moves with the ownership.
    EXPECT_FALSE(a->GetLobbies().SetLobbyData(lobby, "k", "v"));
    EXPECT_TRUE(b->GetLobbies().SetLobbyData(lobby, "k", "v"));

    // The last one out closes the lobby.
    b->GetLobbies().LeaveLobby(lobby);
    c->GetLobbies().LeaveLobby(lobby);
    EXPECT_EQ(LobbyCount(), 0u);
    Pump();
    ClearInboxes();
    // The request is accepted although the lobby is gone; the failure shows only in the record, as
    // success 0.
    EXPECT_TRUE(c->GetLobbies().RequestLobbyData(lobby));
    Pump();
    ASSERT_EQ(inboxC->data.size(), 1u);
    EXPECT_EQ(inboxC->data[0].success, 0);
}

TEST_P(LobbyServiceTest, AUserLeavingTheHubLeavesItsLobbiesAsDisconnected)
{
    const uint64_t lobby = Create(*b, *inboxB);
    Join(*a, *inboxA, lobby);
    ClearInboxes();
    // The inbox is released before its user is removed, so none is left listening for a user that
    // is gone. The pointer is then cleared for the same reason.
    inboxB.reset();
    ASSERT_TRUE(hub->RemoveUser(kB));
    b = nullptr;
    Pump();
    ASSERT_EQ(inboxA->members.size(), 1u);
    // Both flags are set together, which tells this case from an ordinary departure with
    // kMemberLeft alone.
    EXPECT_EQ(inboxA->members[0].changes, kMemberLeft | kMemberDisconnected);
    EXPECT_EQ(a->GetLobbies().GetOwner(lobby), kA);
}

TEST_P(LobbyServiceTest, ARemovedMemberIsToldSo)
{
    const uint64_t lobby = Create(*a, *inboxA);
    Join(*b, *inboxB, lobby);
    ClearInboxes();
    EXPECT_TRUE(RemoveMember(lobby, kB));
    // The user is no longer a member, so a second removal finds nobody.
    EXPECT_FALSE(RemoveMember(lobby, kB));
    Pump();
    // The removed user gets a record of its own kind, while the remaining member sees a member
    // change with kMemberRemoved in place of kMemberLeft.
    ASSERT_EQ(inboxB->removed.size(), 1u);
    EXPECT_EQ(inboxB->removed[0].lobbyId, lobby);
    ASSERT_EQ(inboxA->members.size(), 1u);
    EXPECT_EQ(inboxA->members[0].changes, kMemberRemoved);
}

TEST_P(LobbyServiceTest, LobbyDataIsTheOwnersToWriteAndAnyonesToRead)
{
    const uint64_t lobby = Create(*a, *inboxA);
    Join(*b, *inboxB, lobby);
    ClearInboxes();
    LobbyService& owner = a->GetLobbies();

    EXPECT_TRUE(owner.SetLobbyData(lobby, "name", "Astrid"));
    EXPECT_TRUE(owner.SetLobbyData(lobby, "name", "Astrid")); // unchanged: no callback
    EXPECT_TRUE(owner.SetLobbyData(lobby, "empty", ""));
    EXPECT_FALSE(b->GetLobbies().SetLobbyData(lobby, "name", "Bjorn"));
    Pump();
    for (fjtest::Inbox* inbox : {inboxA.get(), inboxB.get()})
    {
        // Four writes give two records: the repeated value and the refused write add none. The
        // writer is told as well as the other member.
        ASSERT_EQ(inbox->data.size(), 2u);
        EXPECT_EQ(inbox->data[0].lobbyId, lobby);
        EXPECT_EQ(inbox->data[0].memberId, lobby);
        EXPECT_EQ(inbox->data[0].success, 1);
    }
    EXPECT_TRUE(inboxC->data.empty());

    std::string value = "unchanged";
    EXPECT_TRUE(c->GetLobbies().GetLobbyData(lobby, "name", value)); // not a member
    EXPECT_EQ(value, "Astrid");
    // A key with an empty value still exists, so the read succeeds; a missing key makes it fail.
    EXPECT_TRUE(c->GetLobbies().GetLobbyData(lobby, "empty", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(c->GetLobbies().GetLobbyData(lobby, "missing", value));
    EXPECT_FALSE(c->GetLobbies().GetLobbyData(lobby, nullptr, value));
    // No lobby has the next id, so there is nothing to read from.
    EXPECT_FALSE(c->GetLobbies().GetLobbyData(lobby + 1, "name", value));

    // Bounds.
    const std::string longKey(LobbyService::kMaxKeyLength + 1, 'k');
    // One character over the limit, to be refused; the value of exactly the maximum length must
    // pass.
    const std::string longValue(LobbyService::kMaxValueLength + 1, 'v');
    const std::string maxValue(LobbyService::kMaxValueLength, 'v');
    EXPECT_FALSE(owner.SetLobbyData(lobby, "", "v"));
    EXPECT_FALSE(owner.SetLobbyData(lobby, nullptr, "v"));
    EXPECT_FALSE(owner.SetLobbyData(lobby, "k", nullptr));
    EXPECT_FALSE(owner.SetLobbyData(lobby, longKey.c_str(), "v"));
    EXPECT_FALSE(owner.SetLobbyData(lobby, "k", longValue.c_str()));
    // Dropping one character brings the key down to exactly kMaxKeyLength.
    EXPECT_TRUE(owner.SetLobbyData(lobby, longKey.substr(1).c_str(), maxValue.c_str()));
    // Starts at 3 because "name", "empty" and the long key are already stored; the loop then fills
    // the lobby up to kMaxKeys.
    for (size_t i = 3; i < LobbyService::kMaxKeys; ++i)
    {
        EXPECT_TRUE(owner.SetLobbyData(lobby, ("key" + std::to_string(i)).c_str(), "1"));
    }
    EXPECT_FALSE(owner.SetLobbyData(lobby, "one too many", "1"));
    // The limit applies to new keys only, so a full lobby can still change the ones it has.
    EXPECT_TRUE(owner.SetLobbyData(lobby, "key3", "2")); // existing keys still change
}

TEST_P(LobbyServiceTest, MemberDataIsEachMembersOwn)
{
    const uint64_t lobby = Create(*a, *inboxA);
    Join(*b, *inboxB, lobby);
    ClearInboxes();

    EXPECT_TRUE(b->GetLobbies().SetMemberData(lobby, "class", "axe"));
    EXPECT_FALSE(c->GetLobbies().SetMemberData(lobby, "class", "bow")); // not a member
    Pump();
    for (fjtest::Inbox* inbox : {inboxA.get(), inboxB.get()})
    {
        ASSERT_EQ(inbox->data.size(), 1u);
        // The record names the member whose data changed, unlike a change of the lobby's own data,
        // which carries the lobby id.
        EXPECT_EQ(inbox->data[0].memberId, kB);
    }
    std::string value;
    EXPECT_TRUE(a->GetLobbies().GetMemberData(lobby, kB, "class", value));
    EXPECT_EQ(value, "axe");
    // The same key under another member is missing, since each member has a separate set.
    EXPECT_FALSE(a->GetLobbies().GetMemberData(lobby, kA, "class", value));

    // Leaving takes the member's data along.
    b->GetLobbies().LeaveLobby(lobby);
    EXPECT_FALSE(a->GetLobbies().GetMemberData(lobby, kB, "class", value));
}

TEST_P(LobbyServiceTest, OnlyTheOwnerChangesLimitTypeAndJoinable)
{
    const uint64_t lobby = Create(*a, *inboxA, kLobbyPublic, 3);
    Join(*b, *inboxB, lobby);
    LobbyService& member = b->GetLobbies();
    EXPECT_FALSE(member.SetMemberLimit(lobby, 4));
    EXPECT_FALSE(member.SetLobbyType(lobby, kLobbyPrivate));
    EXPECT_FALSE(member.SetJoinable(lobby, false));

    LobbyService& owner = a->GetLobbies();
    // The owner is held to the same bounds as at creation: 0 and one above the maximum are
    // refused, and so is an unknown type.
    EXPECT_FALSE(owner.SetMemberLimit(lobby, 0));
    EXPECT_FALSE(owner.SetMemberLimit(lobby, LobbyService::kMaxMembers + 1));
    EXPECT_FALSE(owner.SetLobbyType(lobby, 7));
    // A limit below the member count keeps the members and turns newcomers away.
    EXPECT_TRUE(owner.SetMemberLimit(lobby, 1));
    EXPECT_EQ(owner.GetMemberLimit(lobby), 1);
    EXPECT_EQ(owner.GetMemberCount(lobby), 2);
    EXPECT_EQ(Join(*c, *inboxC, lobby), kEnterFull);
    // With two members of three there is room again, so the next refusal can come only from the
    // joinable flag.
    EXPECT_TRUE(owner.SetMemberLimit(lobby, 3));
    EXPECT_TRUE(owner.SetJoinable(lobby, false));
    EXPECT_EQ(Join(*c, *inboxC, lobby), kEnterNotAllowed);
    EXPECT_TRUE(owner.SetJoinable(lobby, true));
    // The same user enters once the flag is set back, which shows that the refusals left nothing
    // behind.
    EXPECT_EQ(Join(*c, *inboxC, lobby), kEnterOk);
}

TEST_P(LobbyServiceTest, NothingIsAskedOfAUserWhoIsNotLoggedOn)
{
    User* offline = hub->AddUser(kNobody, "Offline", false);
    // kNoCall means that no request was made, so there is no answer to watch or pump for.
    EXPECT_EQ(offline->GetLobbies().RequestLobbyList(), kNoCall);
    EXPECT_FALSE(offline->GetLobbies().RequestLobbyData(LobbyDirectory::kLobbyIdBase | 1));
    // Here the user is logged on, and it is the lobby id of 0 that is refused.
    EXPECT_FALSE(a->GetLobbies().RequestLobbyData(0));
}

// Creates one run of each test above per backend; BackendName supplies the names that tell the two
// runs apart.
INSTANTIATE_TEST_SUITE_P(Backends, LobbyServiceTest,
                         testing::Values(fjtest::Backend::InProcess, fjtest::Backend::Remote),
                         fjtest::BackendName());

} // namespace
