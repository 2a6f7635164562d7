#pragma once
/// One designer sheet to one table asset.
///
/// Row 1 (after any comment lines) names the columns with their types,
/// `_id:int,_level:string,_weights:int[]`; types are int, float, bool, string, int[], float[]
/// and string[]. The first column is the key, `_id`, of type int or string; keys are unique and
/// never empty. Array cells hold `;`-separated values (an empty cell is an empty array). Empty
/// cells of other types take the zero value. Lines whose first cell starts with `#` are
/// comments; blank lines are skipped.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace CfgSheet {

enum class CellType { Int, Float, Bool, String, IntArray, FloatArray, StringArray };

struct Column {
    std::string name;
    CellType type = CellType::String;
};

/// A sheet that cannot be converted. The message names the file, and for a bad cell its row
/// (and the line, when a multi-line cell above moves it), column number and column name.
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The JSON text of the asset of sheet `table` (the sheet's file name without ".csv").
/// The output is deterministic: one row per line, members in column order, floats written as
/// the shortest text that reads back as the same single-precision value. Throws SheetError.
std::string ConvertSheet(std::string_view table, std::string_view csv);

}  // namespace CfgSheet
