#pragma once
/// A strict RFC 4180 reader for the designer sheets: comma-separated cells, records ended by
/// LF or CRLF, quoted cells that may hold commas, doubled quotes and line breaks. A UTF-8 byte
/// order mark at the start is skipped (spreadsheet programs write one).

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace CfgSheet {

struct CsvRecord {
    int row = 0;   ///< 1-based record number, as a spreadsheet numbers its rows
    int line = 0;  ///< 1-based line of the file on which the record starts
    std::vector<std::string> cells;
};

/// A malformed file: `row` and `line` name the record the fault is in.
class CsvError : public std::runtime_error {
public:
    CsvError(int row, int line, const std::string& what)
        : std::runtime_error(what), row_(row), line_(line) {}
    int row() const { return row_; }
    int line() const { return line_; }

private:
    int row_;
    int line_;
};

/// Every record of `text`, blank lines included. A line that starts with `#` is a comment: read
/// raw to its end, whatever it holds, as a record of one cell (the caller skips it). A final
/// line break does not start a record. Throws CsvError for a quote inside an unquoted cell,
/// text after a closing quote, or a quote left open at the end of the file.
std::vector<CsvRecord> ParseCsv(std::string_view text);

}  // namespace CfgSheet
