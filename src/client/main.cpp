// Entry point of the game client: command line, the Client's run, and the error report.
#include "client/Client.h"
#include "app/CommandLine.h"
#include "net/ClientNetworkManager.h"

#include <exception>
#include <iostream>

namespace {

// The fatal-error report: one line on standard error; the run still ends normally.
void ShowErrorBox(const char* caption, const std::string& text)
{
    std::cout.flush(); // the progress lines before it come first when both streams share a file
    std::cerr << caption << ": " << text << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    const Dravo::CommandLine options = Dravo::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    // -console needs nothing here: standard output and error are already attached.

    std::cout << "Starting Vantrel's MOBA Game..." << std::endl;
    if (options.features)
        Dravo::ClientNetworkManager::LimitFeatures(*options.features);
    try {
        Dravo::Client client;
        client.SetPlaybackOptions(options.replayPath, options.frameStepMs, options.replayPauseAtMs);
        // A replay to play comes first: the connection would otherwise start a match instead.
        client.Run(options.replayPath.empty() ? options.connectAddress : std::string());
    } catch (const std::exception& error) {
        const std::string message = error.what() ? error.what() : "";
        ShowErrorBox("error :(", message.empty() ? "Unknown exception" : message);
    } catch (...) {
        ShowErrorBox("error :(", "Unknown exception");
    }
    std::cout << "Stopping Vantrel's MOBA Game." << std::endl;
    return 0;
}
