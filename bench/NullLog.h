// A log that discards every line: for the log lines and connection chatter a benchmark does
// not read.
#pragma once
#include <ostream>
#include <streambuf>

namespace Dravo::Bench {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};

// An output stream over its own NullBuffer.
class NullLog : public std::ostream {
public:
    NullLog() : std::ostream(&buffer_) {}

private:
    NullBuffer buffer_;
};

} // namespace Dravo::Bench
