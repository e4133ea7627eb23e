#include "app/CommandLine.h"

namespace Dravo {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-console")
            result.console = true;
        else if (arguments[i] == "-connect" && i + 1 < arguments.size())
            result.connectAddress += arguments[i + 1]; // the next argument is still examined
    }
    return result;
}

} // namespace Dravo
