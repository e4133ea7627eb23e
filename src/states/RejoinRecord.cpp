// rejoin.cfg: three lines, "host <name or address>", "port <1..65535>", "secret <32 hex digits>".
#include "states/RejoinRecord.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Dravo {

namespace {

// Far more than a record needs; a bigger file is not one.
constexpr std::size_t kMaxRecordBytes = 512;
constexpr std::size_t kMaxHostBytes = 253;

// Lets through only letters, digits and the four signs below, which is enough for host names and
// plain IPv4 or IPv6 addresses. A space or line break would upset the line format, so
// SaveRejoinRecord applies this test before writing, just as FindRejoinRecord does after reading.
bool IsHostName(const std::string& host)
{
    if (host.empty() || host.size() > kMaxHostBytes)
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_';
    });
}

std::optional<int> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

std::optional<Networking::RejoinKey> ParseSecret(const std::string& hex)
{
    Networking::RejoinKey key{};
    // Checking the exact length first keeps hex[2 * i + 1] inside the string.
    if (hex.size() != 2 * key.size())
        return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const std::optional<int> high = HexDigit(hex[2 * i]);
        const std::optional<int> low = HexDigit(hex[2 * i + 1]);
        if (!high || !low)
            return std::nullopt;
        // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
        key[i] = static_cast<std::uint8_t>(*high * 16 + *low);
    }
    return key;
}

std::optional<std::uint16_t> ParsePort(const std::string& text)
{
    // With at most five digits std::stoi can neither overflow nor throw: "99999" gets through here
    // and fails the range test below. Signs and blanks are refused as well.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    const int port = std::stoi(text);
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

} // namespace

std::optional<RejoinRecord> FindRejoinRecord(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Asks for one byte more than a record may have: getting 513 bytes shows that the file is too
    // big without loading the rest of it.
    std::string text(kMaxRecordBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxRecordBytes)
        return std::nullopt;

    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::optional<Networking::RejoinKey> secret;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            return std::nullopt;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        // A key that already has its value, an unknown key or a bad host ends the reading at once.
        // A bad port or secret leaves its optional empty instead, and the check after the loop
        // then finds no record unless a later line supplied it.
        if (key == "host" && !host && IsHostName(value))
            host = value;
        else if (key == "port" && !port)
            port = ParsePort(value);
        else if (key == "secret" && !secret)
            secret = ParseSecret(value);
        else
            return std::nullopt;
    }
    if (!host || !port || !secret)
        return std::nullopt;
    return RejoinRecord{*host, *port, *secret};
}

bool SaveRejoinRecord(const std::string& path, const RejoinRecord& record)
{
    // Refuses before the file is opened, so an existing record stays as it was.
    if (!IsHostName(record.host) || record.port == 0)
        return false;
    std::string text = "host " + record.host + "\nport " + std::to_string(record.port) + "\nsecret ";
    for (std::uint8_t byte : record.secret) {
        char hex[3];
        // Two digits and the closing null fill the three bytes. The padding turns 7 into "07",
        // which keeps the secret at the length ParseSecret demands.
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    text += '\n';
    // Made with the user's permissions only, and kept so should an older file have others.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    ok = ok && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first in the condition so that the descriptor is released even when an earlier
    // step failed.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

void ForgetRejoinRecord(const std::string& path)
{
    std::remove(path.c_str());
}

} // namespace Dravo
