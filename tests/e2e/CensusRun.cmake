# Begins a census run in the working folder (cmake -P CensusRun.cmake): a
# fresh token in the file census-run, which every tour of the census marks
# its table with and the census check asks of every table it reads. CTest
# runs it before the tours of a run (fixture census_run), so that a table
# left by an earlier run of the same build, in the folder the tours share,
# never passes for this run's.
string(TIMESTAMP now "%Y%m%dT%H%M%S" UTC)
string(RANDOM LENGTH 12 ALPHABET 0123456789abcdef token)
file(WRITE census-run "${now}-${token}\n")
message(STATUS "census run ${now}-${token}")
