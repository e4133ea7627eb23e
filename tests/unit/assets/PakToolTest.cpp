// The pak command line: create keeps argument order and backslashes, list and extract
// read the result back, and bad arguments or inputs end with a non-zero exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "support/TempFolder.h"

namespace {

struct ToolRun {
    int status;
    std::string out;
};

// Runs the pak tool with the given (already shell-quoted) arguments.
ToolRun Pak(const std::string& arguments)
{
    const std::string command = std::string(PAK_TOOL) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, ""};
    char buffer[256];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A file in the program's own temporary folder (removed when it ends), written when `content`
// is not empty; returns its path.
std::string Temp(const std::string& name, const std::string& content = "")
{
    static const Dravo::Testing::TempFolder folder("pak_tool_test");
    const std::string path = folder / name;
    if (!content.empty())
        std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(PakTool, CreateListExtractRoundTrip)
{
    const std::string model = Temp("model.bin", "glTF");
    const std::string lines = Temp("lines=with=equals.txt", "v 1 2 3\n");
    const std::string archive = Temp("tool.pak");
    ASSERT_EQ(Pak("create '" + archive + "' 'Maps/map1\\map1.glb=" + model + "' 'Maps/map1\\map1.nvm=" + lines + "'").status, 0);

    const ToolRun list = Pak("list '" + archive + "'");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "Maps/map1\\map1.glb\t0\t4\nMaps/map1\\map1.nvm\t4\t8\n");

    const std::string extracted = Temp("extracted.txt");
    EXPECT_EQ(Pak("extract '" + archive + "' 'Maps/map1\\map1.nvm' '" + extracted + "'").status, 0);
    EXPECT_EQ(FileText(extracted), "v 1 2 3\n");
    EXPECT_EQ(Pak("extract '" + archive + "' 'Maps/map1/map1.nvm' '" + extracted + "'").status, 1);
}

TEST(PakTool, BadArgumentsAndInputsFail)
{
    const std::string archive = Temp("refused.pak");
    const std::pair<std::string, int> cases[] = {
        {"", 2},
        {"frobnicate x", 2},
        {"list", 2},
        {"create '" + archive + "' 'no-equals-sign'", 1},
        {"create '" + archive + "' '=file'", 1},
        {"create '" + archive + "' 'a=/no/such/input'", 1},
        {"list '/no/such/archive.pak'", 1},
        {"list '" + Temp("short.pak", "PAK") + "'", 1},
    };
    for (const auto& [arguments, status] : cases)
        EXPECT_EQ(Pak(arguments).status, status) << arguments;
}
