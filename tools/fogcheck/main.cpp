// fogcheck: reads a replay and checks that the recording client was told of no enemy unit and
// no effect outside its team's sight. Exit 0 when nothing was, 1 when something was, 2 when the
// file cannot be read.
#include <cstdio>
#include <exception>
#include <iostream>

#include "FogCheck.h"
#include "replay/ReplayFile.h"

int main(int argc, char** argv)
{
    using namespace Dravo;
    if (argc != 2) {
        std::cerr << "usage: fogcheck REPLAY.vrp\n";
        return 2;
    }
    try {
        ReplayReader reader(ReadReplayFile(argv[1]));
        std::vector<ReplayRecord> replayRecords;
        while (reader.NextFrame(replayRecords)) {
        }
        std::vector<FogCheck::Record> records;
        records.reserve(replayRecords.size());
        for (const ReplayRecord& record : replayRecords)
            records.push_back({record.timeMs, record.packet});
        const FogCheck::Result result = FogCheck::Check(records, reader.Header().ownUnitId);
        std::cout << FogCheck::Describe(result);
        return result.findingCount == 0 && result.ownTeam >= 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "fogcheck: " << error.what() << '\n';
        return 2;
    }
}
