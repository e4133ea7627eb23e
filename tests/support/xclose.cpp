// xclose PID [TITLE]: sends WM_DELETE_WINDOW to the process's window; exit 1 when there is none.
#include "support/X11Helpers.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: xclose PID [TITLE]" << std::endl;
        return 2;
    }
    const std::string title = argc > 2 ? argv[2] : "Vantrel's MOBA Game";
    const unsigned long window = Dravo::Desktop::FindWindowByTitle(title, std::atol(argv[1]));
    if (!window || !Dravo::Desktop::SendCloseRequest(window)) {
        std::cerr << "xclose: no window \"" << title << "\" of process " << argv[1] << std::endl;
        return 1;
    }
    return 0;
}
