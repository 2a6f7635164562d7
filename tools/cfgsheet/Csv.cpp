/*
 * Reads the text in one forward pass, with the index `i` as the only position. Each turn of the
 * outer loop starts a record at `i`, takes it as a raw comment or cell by cell, and leaves `i`
 * after its line end. Line breaks are consumed through `skipLineEnd`, which keeps `line` in step
 * with the file.
 */
#include "cfgsheet/Csv.h"

namespace CfgSheet {

std::vector<CsvRecord> ParseCsv(std::string_view text) {
    // Must come first, or the mark would become part of the first cell and hide a leading `#` or
    // quote.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::vector<CsvRecord> records;
    size_t i = 0;
    int line = 1;
    int row = 0;
    const size_t n = text.size();

    auto atLineEnd = [&](size_t at) { return at < n && (text[at] == '\n' || text[at] == '\r'); };
    // Call only with `at` on a CR or LF. CRLF is passed as one break, and a lone CR counts as one
    // too.
    auto skipLineEnd = [&](size_t& at) {
        if (text[at] == '\r' && at + 1 < n && text[at + 1] == '\n') ++at;
        ++at;
        ++line;
    };

    while (i < n) {
        CsvRecord record;
        record.row = ++row;
        record.line = line;
        // Tested before any quote handling, so an unbalanced quote in a comment is harmless.
        if (text[i] == '#') {
            std::string comment;
            while (i < n && !atLineEnd(i)) comment += text[i++];
            if (i < n) skipLineEnd(i);
            record.cells.push_back(std::move(comment));
            records.push_back(std::move(record));
            continue;
        }
        // One cell per turn. A comma always leads to another cell, so `a,b,` gives three cells,
        // the last empty, and a blank line gives one empty cell.
        for (;;) {
            std::string cell;
            if (i < n && text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= n)
                        throw CsvError(record.row, record.line,
                                       "a quoted cell is not closed before the end of the file");
                    const char c = text[i];
                    if (c == '"') {
                        // A pair must be recognised before a closing quote: `"a""b"` reads as
                        // `a"b`.
                        if (i + 1 < n && text[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\r' || c == '\n') {
                        // Line breaks inside a cell are kept as LF, whatever the file uses.
                        skipLineEnd(i);
                        cell += '\n';
                        continue;
                    }
                    cell += c;
                    ++i;
                }
                // Even a space after the closing quote is refused.
                if (i < n && text[i] != ',' && !atLineEnd(i))
                    throw CsvError(record.row, record.line,
                                   "text after the closing quote of cell " +
                                       std::to_string(record.cells.size() + 1));
            } else {
                while (i < n && text[i] != ',' && !atLineEnd(i)) {
                    if (text[i] == '"')
                        throw CsvError(record.row, record.line,
                                       "a quote inside unquoted cell " +
                                           std::to_string(record.cells.size() + 1) +
                                           " (quote the whole cell and double the quote)");
                    cell += text[i++];
                }
            }
            record.cells.push_back(std::move(cell));
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            // If this line end was the last text, `i` equals `n` and the outer loop stops without
            // an extra record.
            if (i < n) skipLineEnd(i);
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace CfgSheet
