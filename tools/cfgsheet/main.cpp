// bvb-cfgsheet: turns the designer sheets into the game's table assets (see docs/DATA.md).
//
//   bvb-cfgsheet SHEETS_DIR OUT_DIR           writes every asset whose content changes
//   bvb-cfgsheet --check SHEETS_DIR OUT_DIR   exits 1, listing them, when an asset differs

#include <cstdio>
#include <iostream>
#include <string_view>

#include "cfgsheet/Convert.h"

int main(int argc, char** argv) {
    CfgSheet::Mode mode = CfgSheet::Mode::Write;
    int first = 1;
    if (argc > 1 && std::string_view(argv[1]) == "--check") {
        mode = CfgSheet::Mode::Check;
        first = 2;
    }
    if (argc - first != 2 || std::string_view(argv[first]).starts_with("-")) {
        std::fprintf(stderr, "usage: bvb-cfgsheet [--check] SHEETS_DIR OUT_DIR\n");
        return 2;
    }
    return CfgSheet::ConvertFolder(argv[first], argv[first + 1], mode, std::cout, std::cerr);
}
