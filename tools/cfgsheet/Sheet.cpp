/*
 * Turns the text of one sheet into the text of one JSON asset. `ConvertSheet` parses the records,
 * skips comments and blank rows, takes the first one left as the header, and formats each later
 * row by the column types that header declares. The helpers below it know nothing of position:
 * they throw `CellFault`, and `ConvertSheet` adds file, row and column and rethrows it as
 * `SheetError`. The first fault ends the conversion, so no partial JSON is returned.
 */
#include "cfgsheet/Sheet.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "cfgsheet/Csv.h"

namespace CfgSheet {

namespace {

/// A fault in one cell; turned into a SheetError with the cell's place by the caller.
struct CellFault {
    std::string reason;
};

std::string Where(std::string_view file, int row, int line) {
    std::string out = std::string(file) + ", row " + std::to_string(row);
    if (line != row) out += " (line " + std::to_string(line) + ")";
    return out;
}

// Strips spaces and tabs but not line breaks. The result points into the argument's text, which
// must outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// For messages only, as it escapes nothing; JSON strings go through `FormatString`.
std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// `from_chars` ignores the locale but does not accept a leading plus, so that is removed first.
std::int32_t ParseInt(std::string_view text) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Tested before the general failure below, which would otherwise call `3000000000` "not an
    // integer".
    if (ec == std::errc::result_out_of_range)
        throw CellFault{Quoted(text) + " is outside the 32-bit integer range"};
    // `end` must reach the end of the text, or `12abc` would pass as 12 and `1.5` as 1.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw CellFault{Quoted(text) + " is not an integer"};
    return value;
}

float ParseFloat(std::string_view text) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range)
        throw CellFault{Quoted(text) + " is outside the single-precision range"};
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw CellFault{Quoted(text) + " is not a number"};
    // `from_chars` accepts `inf` and `nan`, which JSON numbers cannot express.
    if (!std::isfinite(value)) throw CellFault{Quoted(text) + " is not a finite number"};
    return value;
}

// An empty cell means false. Letter case is ignored, so `TRUE` is accepted, but `1` and `yes` are
// faults.
bool ParseBool(std::string_view text) {
    const std::string_view s = Trim(text);
    std::string lower;
    for (char c : s) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower.empty() || lower == "false") return false;
    if (lower == "true") return true;
    throw CellFault{Quoted(text) + " is not true or false"};
}

// Expects a finite value, which `ParseFloat` ensures. `to_chars` gives the shortest text that
// reads back as the same float, so 0.1 stays `0.1`. It writes no terminating null, hence the use
// of `result.ptr`.
std::string FormatFloat(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, result.ptr);
    // Always a JSON floating-point number, so a reader that checks member types sees a float.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

std::string FormatString(std::string_view text) {
    try {
        // Adds the quotes and escapes, and leaves non-ASCII characters unescaped. The text is not
        // trimmed, so spaces around a string are kept. By default `dump` throws on invalid UTF-8,
        // which becomes a cell fault below.
        return nlohmann::json(std::string(text)).dump(-1, ' ', false);
    } catch (const nlohmann::json::type_error&) {
        throw CellFault{"the text is not valid UTF-8"};
    }
}

// A scalar type comes back unchanged, which is how `FormatCell` tells scalars from arrays.
CellType ElementType(CellType type) {
    switch (type) {
        case CellType::IntArray:
            return CellType::Int;
        case CellType::FloatArray:
            return CellType::Float;
        case CellType::StringArray:
            return CellType::String;
        default:
            return type;
    }
}

/// One value of a scalar type (a cell, or an element of an array cell).
std::string FormatScalar(CellType type, std::string_view text) {
    // Expects a scalar type; an array type would fall to the default and be written as a string.
    // Empty numbers are faults here, so `FormatCell` deals with empty cells before calling.
    switch (type) {
        case CellType::Int:
            return std::to_string(ParseInt(text));
        case CellType::Float:
            return FormatFloat(ParseFloat(text));
        case CellType::Bool:
            return ParseBool(text) ? "true" : "false";
        default:
            return FormatString(text);
    }
}

// Returns JSON text for a whole cell. Empty cells get the default of their type: `0`, `0.0`,
// `false`, `""` or `[]`.
std::string FormatCell(CellType type, const std::string& text) {
    const CellType element = ElementType(type);
    if (element == type) {
        if (type == CellType::Int && Trim(text).empty()) return "0";
        if (type == CellType::Float && Trim(text).empty()) return "0.0";
        return FormatScalar(type, text);
    }
    if (Trim(text).empty()) return "[]";
    std::string out = "[";
    size_t start = 0;
    int index = 0;
    for (;;) {
        // Splits at each `;`, with no way to escape one, so a string element cannot contain it.
        // `1; 2;3` as `int[]` gives `[1, 2, 3]`. String elements keep their spaces: `a; b` gives
        // `["a", " b"]`.
        const size_t end = text.find(';', start);
        const std::string_view value =
            std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
        ++index;
        // Also catches a separator at the end: in `1;2;` element 3 is empty.
        if (Trim(value).empty())
            throw CellFault{"element " + std::to_string(index) +
                            " of the array is empty (separate values with single ';')"};
        try {
            if (index > 1) out += ", ";
            out += FormatScalar(element, value);
        } catch (const CellFault& fault) {
            // Adds the element's number to the reason; the new fault leaves this function for
            // `ConvertSheet` to complete with the cell's place.
            throw CellFault{"element " + std::to_string(index) + ": " + fault.reason};
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out + "]";
}

// A lone underscore is refused. Names that pass are plain ASCII, so `FormatString` cannot fail on
// them later.
bool IsFieldName(std::string_view name) {
    if (name.size() < 2 || name[0] != '_') return false;
    for (char c : name)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Also true for a row of nothing but commas, which a spreadsheet may save for an empty row.
bool IsBlank(const CsvRecord& record) {
    for (const auto& cell : record.cells)
        if (!Trim(cell).empty()) return false;
    return true;
}

// Looks at the parsed text without trimming. A quoted first cell that starts with `#` therefore
// counts too, and its whole record is skipped.
bool IsComment(const CsvRecord& record) {
    return !record.cells.empty() && !record.cells[0].empty() && record.cells[0][0] == '#';
}

/// The columns a header row declares; `where` names the file and row for errors.
std::vector<Column> ParseHeader(const std::vector<std::string>& cells, std::string_view where) {
    // `std::less<>` lets `find` take a `string_view` without building a string. Type names must
    // match exactly, including case.
    static const std::map<std::string, CellType, std::less<>> kTypes = {
        {"int", CellType::Int},
        {"float", CellType::Float},
        {"bool", CellType::Bool},
        {"string", CellType::String},
        {"int[]", CellType::IntArray},
        {"float[]", CellType::FloatArray},
        {"string[]", CellType::StringArray}};

    // Spreadsheet programs pad short rows with empty cells: trailing ones are not columns.
    size_t count = cells.size();
    while (count > 0 && Trim(cells[count - 1]).empty()) --count;

    std::vector<Column> columns;
    std::set<std::string, std::less<>> names;
    // A cell's index is also its column's index in the data rows, so a gap cannot be skipped: an
    // empty cell between two columns fails for want of a colon.
    for (size_t i = 0; i < count; ++i) {
        const std::string place = std::string(where) + ", column " + std::to_string(i + 1);
        const std::string_view cell = Trim(cells[i]);
        const size_t colon = cell.find(':');
        if (colon == std::string_view::npos)
            throw SheetError(place + ": header cell " + Quoted(cell) +
                             " is not name:type (e.g. _id:int)");
        // Both halves are trimmed, so `_id : int` is accepted.
        const std::string_view name = Trim(cell.substr(0, colon));
        const std::string_view typeName = Trim(cell.substr(colon + 1));
        if (!IsFieldName(name))
            throw SheetError(place + ": " + Quoted(name) +
                             " is not a field name (an underscore, then letters and digits)");
        const auto type = kTypes.find(typeName);
        if (type == kTypes.end())
            throw SheetError(place + ": unknown type " + Quoted(typeName) +
                             " (int, float, bool, string, int[], float[], string[])");
        if (!names.insert(std::string(name)).second)
            throw SheetError(place + ": column " + Quoted(name) + " is declared twice");
        columns.push_back({std::string(name), type->second});
    }
    // Must come before `columns[0]` is read below.
    if (columns.empty())
        throw SheetError(std::string(where) + ": the header row declares no columns");
    if (columns[0].name != "_id" ||
        (columns[0].type != CellType::Int && columns[0].type != CellType::String))
        throw SheetError(std::string(where) +
                         ", column 1: the first column must be the key, _id:int or _id:string");
    return columns;
}

}  // namespace

std::string ConvertSheet(std::string_view table, std::string_view csv) {
    const std::string file = std::string(table) + ".csv";
    std::vector<CsvRecord> records;
    try {
        records = ParseCsv(csv);
    } catch (const CsvError& e) {
        throw SheetError(Where(file, e.row(), e.line()) + ": " + e.what());
    }

    std::vector<Column> columns;
    bool haveHeader = false;
    // Maps each formatted key to the row that first used it. Comparing the formatted value makes
    // `1`, `+1` and `01` the same int key.
    std::map<std::string, int> keyRows;
    std::vector<std::string> rows;

    for (const auto& record : records) {
        // Skipped records keep their row numbers, so later messages still match the spreadsheet.
        if (IsComment(record) || IsBlank(record)) continue;
        if (!haveHeader) {
            columns = ParseHeader(record.cells, Where(file, record.row, record.line));
            haveHeader = true;
            continue;
        }
        // Extra empty cells are padding and pass; a value there belongs to no column and would
        // otherwise be lost silently.
        for (size_t i = columns.size(); i < record.cells.size(); ++i)
            if (!Trim(record.cells[i]).empty())
                throw SheetError(Where(file, record.row, record.line) + ", column " +
                                 std::to_string(i + 1) + ": a value beyond the last column (" +
                                 std::to_string(columns.size()) + " columns)");

        std::string out = "{ ";
        for (size_t c = 0; c < columns.size(); ++c) {
            const Column& column = columns[c];
            const std::string empty;
            // A row shorter than the header reads its missing cells as empty, so they get the
            // defaults of their types.
            const std::string& text = c < record.cells.size() ? record.cells[c] : empty;
            std::string value;
            try {
                // Must precede `FormatCell`, which would turn an empty int key into 0.
                if (c == 0 && Trim(text).empty()) throw CellFault{"the key is empty"};
                value = FormatCell(column.type, text);
            } catch (const CellFault& fault) {
                throw SheetError(Where(file, record.row, record.line) + ", column " +
                                 std::to_string(c + 1) + " (" + column.name + "): " + fault.reason);
            }
            if (c == 0) {
                // `emplace` leaves an existing entry alone, so `it->second` is the earlier row
                // that the message names.
                const auto [it, inserted] = keyRows.emplace(value, record.row);
                if (!inserted)
                    throw SheetError(Where(file, record.row, record.line) +
                                     ", column 1 (_id): key " + value + " is already used by row " +
                                     std::to_string(it->second));
            } else {
                out += ", ";
            }
            // Members follow the column order, giving for example `{ "_id": 1, "_name": "A" }`.
            out += FormatString(column.name) + ": " + value;
        }
        rows.push_back(out + " }");
    }
    if (!haveHeader) throw SheetError(file + ": no header row");

    // The layout is built by hand, one entry per line. `ConvertFolder` compares assets byte for
    // byte, so any change in spacing here makes every existing asset differ.
    std::string json = "{\n";
    json += "  \"ExcelFileName\": " + FormatString(file) + ",\n";
    json += "  \"ExcelSheetName\": " + FormatString(table) + ",\n";
    // A constant, independent of the header, where `ParseHeader` requires the key column to be
    // called `_id`.
    json += "  \"KeyFieldName\": \"Id\",\n";
    // A sheet with a header but no data rows is valid and gets an empty list on one line.
    if (rows.empty()) {
        json += "  \"_entryList\": []\n";
    } else {
        json += "  \"_entryList\": [\n";
        // The last entry gets no comma, as JSON forbids a trailing one.
        for (size_t i = 0; i < rows.size(); ++i)
            json += "    " + rows[i] + (i + 1 < rows.size() ? ",\n" : "\n");
        json += "  ]\n";
    }
    json += "}\n";
    return json;
}

}  // namespace CfgSheet
