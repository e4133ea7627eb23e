// The running match a player may return to, kept in a small file beside the settings: the
// server's host and port and the slot's secret in hex. The secret is a credential: the file is
// the user's alone (mode 0600). Bad contents read as no record.
#pragma once
#include "net/Packets.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Dravo {

inline constexpr const char* kRejoinRecordPath = "./rejoin.cfg";

struct RejoinRecord {
    std::string host;
    std::uint16_t port = 0;
    Networking::RejoinKey secret{};
};

// The record in the file at `path`; none when there is no file or its contents are not a
// record (unknown or missing lines, a bad host, port or secret, more than a few hundred bytes).
std::optional<RejoinRecord> FindRejoinRecord(const std::string& path);
// Writes `record` to `path`, readable and writable by the user only. False when it cannot.
bool SaveRejoinRecord(const std::string& path, const RejoinRecord& record);
// Deletes the file at `path`, if there is one.
void ForgetRejoinRecord(const std::string& path);

} // namespace Dravo
