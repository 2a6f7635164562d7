#pragma once
/// Whole folders: every sheet of a folder to the assets of another.

#include <filesystem>
#include <iosfwd>

namespace CfgSheet {

enum class Mode {
    Write,  ///< write the assets whose content changes
    Check,  ///< write nothing; report assets that differ from their sheets
};

/// Converts every `<Table>.csv` of `sheetsDir` into `<Table>.json` in `outDir`. Every sheet is
/// converted before anything is written, so a bad sheet leaves the folder as it was.
/// Returns the exit status: 0 done (or, checking, everything matches), 1 (checking) some asset
/// is missing, differs from its sheet or has no sheet, 2 a sheet or file could not be read or
/// written. Progress goes to `out`, faults to `err`.
int ConvertFolder(const std::filesystem::path& sheetsDir, const std::filesystem::path& outDir,
                  Mode mode, std::ostream& out, std::ostream& err);

}  // namespace CfgSheet
