#pragma once
// What a played run made and ran, kind by kind: the play driver's census.
// While one is taken it listens to the game's reports (core/Census.h) and
// notes, for every kind of every category, how many were made, how many
// times one did its work in play (run), and where the run was when the
// first of each happened. Kinds the game can make are learnt from the game
// itself: its factories are asked, kind number by kind number, which ones
// they build, and the states, dialogs, panes, templates and sound events it
// registers are reported as the game sets them up. A kind that is
// registered and never run is what the census is for.
//
// One census listens at a time in a process; Begin and End run on the main
// thread while no other thread runs game code.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Census.h"

namespace e2e
{

struct CensusRow
{
    CensusCategory category = CensusCategory::Count;
    // The kind's number, or -1 for kinds known by their class.
    int64_t kind = -1;
    // A readable name: the class the factory builds, a record tag, or the
    // kind's number where nothing better is known.
    std::string name;
    bool registered = false;
    int64_t made = 0;
    // Where the run was when the first one was made ("front end" before any
    // destination, then the destination's file name).
    std::string firstPlace;
    // How many times one did its work in play, and where the first time was.
    int64_t run = 0;
    std::string firstRunPlace;

    std::string Key() const;
};

// How many of a category's registered kinds were made and run.
struct CensusTotals
{
    CensusCategory category = CensusCategory::Count;
    int32_t registered = 0;
    int32_t made = 0;
    int32_t run = 0;
};

class CensusTable
{
public:
    // Adds a row, or adds its counts to the row of the same kind.
    void Add(const CensusRow& row);
    // Every row in category order, then by kind number and name.
    std::vector<CensusRow> Rows() const;
    // The rows of kinds registered and never run.
    std::vector<CensusRow> Unrun() const;
    // Per category in category order.
    std::vector<CensusTotals> Totals() const;
    bool Empty() const { return m_rows.empty(); }

    // The census run the table belongs to (CensusRunToken); empty when it
    // was taken outside one.
    const std::string& GetRun() const { return m_run; }
    void SetRun(const std::string& run) { m_run = run; }

    // A table for people: one line a kind, and a summary per category.
    std::string Format() const;
    // Tab-separated, one row a line under a header; Read takes it back.
    std::string Serialise() const;
    // False with `error` naming the line on a malformed file.
    bool Parse(const std::string& text, std::string& error);

private:
    std::string m_run;
    std::vector<CensusRow> m_rows;
    // Each row's place in m_rows by its key.
    std::map<std::string, size_t> m_index;
};

class Census
{
public:
    // Starts listening; the place is "front end" until SetPlace.
    static void Begin();
    // Where the run is now, for the kinds first made or run from here on.
    static void SetPlace(const std::string& place);
    // Stops listening and gives what was seen, with every kind the game's
    // factories can make marked as registered.
    static CensusTable End();
    static bool Running();
};

// The category of a name as the table prints it; Count when unknown.
CensusCategory CensusCategoryFromName(const std::string& name);

// A kind left out of the check on purpose, by its row's name ("*" leaves out
// every kind of the category), with why.
struct CensusExclusion
{
    CensusCategory category;
    const char* name;
    const char* reason;
};

// Whether `row` is the kind `exclusion` names.
bool Names(const CensusExclusion& exclusion, const CensusRow& row);

// The kinds registered and never run, less the excluded ones, as
// "Category/name" lines.
std::vector<std::string> UnrunKinds(const CensusTable& table,
                                    const std::vector<CensusExclusion>& excluded);

// The "Category/name" lines of the list at `path`, less blank lines and
// comments ("#"); none when the file cannot be read.
std::set<std::string> ReadKindList(const char* path);

// The newest write time of those `files` in `folder` that are there; the
// earliest time when none is.
std::filesystem::file_time_type NewestWriteTime(const std::filesystem::path& folder,
                                                const std::vector<std::string>& files);

// The census run under way in `folder`: the token of its file census-run,
// which CTest writes afresh before the tours of a run (CensusRun.cmake);
// empty when there is none.
std::string CensusRunToken(const std::filesystem::path& folder);

// Adds the table written at `path` to `table`. Refused, with why, when the
// file is missing, was written before `built` (by an earlier build), belongs
// to another census run than `run` (several tours share one folder, and a
// table of an earlier run of the same build must not pass) or is malformed;
// an empty string when read.
std::string ReadCensusTable(const std::filesystem::path& path,
                            std::filesystem::file_time_type built, const std::string& run,
                            CensusTable& table);

// Prints the table and writes it as census-<tour>.tsv in the working folder
// (beside the test's output), marked with the census run under way there;
// false when the file cannot be written.
bool PublishCensus(const CensusTable& table, const std::string& tour);

} // namespace e2e
