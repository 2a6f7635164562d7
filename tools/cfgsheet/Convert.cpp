/*
 * Runs a folder of sheets through three passes that share the in-memory `assets` list. The first
 * reads and converts the sheets, and ends the run if one of them failed. The second compares each
 * result byte for byte with the file in `outDir`, then replaces that file or, when checking,
 * records it in `stale`. The third looks for `.json` files that no sheet accounts for. The passes
 * must stay in this order, since the later two rely on `assets` being complete.
 */
#include "cfgsheet/Convert.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cfgsheet/Sheet.h"

namespace fs = std::filesystem;

namespace CfgSheet {

namespace {

// Binary mode keeps line ends as they are on disk, which the byte comparison with an asset needs.
// An empty file succeeds with empty text.
bool ReadFile(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

// ASCII only, whatever the locale: `Skill_2` passes, `2Skill` and `my-skill` do not.
bool IsTableName(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9');
    });
}

/// The regular files of `dir` with extension `ext`, sorted by name.
std::vector<fs::path> FilesWithExtension(const fs::path& dir, const std::string& ext,
                                         std::error_code& ec) {
    std::vector<fs::path> files;
    // Does not enter subfolders. On an error the loop stops and `ec` stays set, with the files
    // found so far still returned. The extension match is case-sensitive.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ext) files.push_back(it->path());
    // Directory order is unspecified; sorting keeps the order of messages and writes the same from
    // run to run.
    std::sort(files.begin(), files.end());
    return files;
}

struct Asset {
    std::string table;
    std::string json;
};

}  // namespace

int ConvertFolder(const fs::path& sheetsDir, const fs::path& outDir, Mode mode, std::ostream& out,
                  std::ostream& err) {
    std::error_code ec;
    const std::vector<fs::path> sheets = FilesWithExtension(sheetsDir, ".csv", ec);
    if (ec) {
        err << "cannot read the sheets folder " << sheetsDir << ": " << ec.message() << '\n';
        return 2;
    }

    std::vector<Asset> assets;
    // A bad sheet does not end the loop, so one run reports the faults of several sheets.
    bool failed = false;
    for (const fs::path& sheet : sheets) {
        const std::string table = sheet.stem().string();
        if (!IsTableName(table)) {
            err << sheet.filename().string()
                << ": a sheet's name is its table's class name (letters, digits, '_')\n";
            failed = true;
            continue;
        }
        std::string csv;
        if (!ReadFile(sheet, csv)) {
            err << "cannot read " << sheet << '\n';
            failed = true;
            continue;
        }
        try {
            assets.push_back({table, ConvertSheet(table, csv)});
        } catch (const SheetError& e) {
            err << e.what() << '\n';
            failed = true;
        }
    }
    if (failed) return 2;

    std::vector<std::string> stale;
    for (const Asset& asset : assets) {
        const fs::path file = outDir / (asset.table + ".json");
        std::string current;
        const bool exists = ReadFile(file, current);
        // An unchanged asset is not rewritten, so its timestamp stays and no "updated" line
        // appears.
        if (exists && current == asset.json) continue;
        if (mode == Mode::Check) {
            stale.push_back(file.filename().string() +
                            (exists ? " differs from " : " is missing for ") + asset.table +
                            ".csv");
            continue;
        }
        // The result in `ec` is not examined here: if the folder is missing, opening the temporary
        // file fails and ends the run.
        fs::create_directories(outDir, ec);
        // Written beside its target so that the rename stays within one file system. Its extension
        // is `.tmp`, so the `.json` scan below does not pick it up.
        const fs::path temp = outDir / (asset.table + ".json.tmp");
        {
            // The inner scope closes the stream before the rename, which Windows may refuse for an
            // open file.
            std::ofstream o(temp, std::ios::binary | std::ios::trunc);
            o << asset.json;
            // The flush brings out errors still hidden by buffering; a failed open is caught here
            // too.
            if (!o.flush()) {
                err << "cannot write " << temp << '\n';
                return 2;
            }
        }
        fs::rename(temp, file, ec);
        if (ec) {
            err << "cannot write " << file << ": " << ec.message() << '\n';
            // Reuses `ec`, so it must come after the message that prints the rename error.
            fs::remove(temp, ec);
            return 2;
        }
        out << "updated " << file.filename().string() << '\n';
    }

    std::vector<fs::path> existing = FilesWithExtension(outDir, ".json", ec);
    for (const fs::path& file : existing) {
        const std::string table = file.stem().string();
        const bool hasSheet = std::any_of(assets.begin(), assets.end(),
                                          [&](const Asset& a) { return a.table == table; });
        if (hasSheet) continue;
        if (mode == Mode::Check)
            stale.push_back(file.filename().string() + " has no sheet");
        else
            out << "note: " << file.filename().string() << " has no sheet; left as it is\n";
    }

    // Only Check mode fills `stale`, so a Write run that gets this far returns 0.
    if (stale.empty()) return 0;
    for (const std::string& s : stale) err << s << '\n';
    err << "regenerate with: bvb-cfgsheet " << sheetsDir.string() << ' ' << outDir.string() << '\n';
    return 1;
}

}  // namespace CfgSheet
