#pragma once
// How far the read of one scenery file has got. The element, scene element
// and layer records of these files carry no length, so the bytes of a record
// that is refused (a record version out of range, a type id outside the
// table, a tree nested deeper than kMaxDepth) cannot be skipped. Rather than
// read the rest of the file from the middle of that record, the readers stop:
// what was read before the refused record is kept, nothing after it is read,
// and one log line names the file.
//
// A read past the end is another matter: the reader fails and the template
// loader refuses the whole file. One state per file being read.
#include <cstdint>
#include <string>
#include <utility>

class RecordReadState
{
public:
    // Nesting of element records beyond which a tree is refused.
    static constexpr int32_t kMaxDepth = 64;

    // `source` names the file in the log line.
    explicit RecordReadState(std::string source) : m_source(std::move(source)) {}

    bool Stopped() const { return m_stopped; }
    // Stops the read and logs once: "<source>: <what> <value> refused ...".
    void Stop(const char* what, int64_t value);
    const std::string& GetSource() const { return m_source; }

    // Counts a record's nesting for as long as it lives; a record nested
    // deeper than kMaxDepth stops the read.
    class Nesting
    {
    public:
        explicit Nesting(RecordReadState& state);
        ~Nesting() { --m_state.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        // False when this record lies too deep (the read has stopped).
        bool Allowed() const { return m_allowed; }

    private:
        RecordReadState& m_state;
        bool m_allowed;
    };

private:
    std::string m_source;
    int32_t m_depth = 0;
    bool m_stopped = false;
};
