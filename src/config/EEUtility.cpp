/*
 * Filters workbook paths by file name alone, without touching the disk, and looks up column
 * comments in a row type's field table.
 */
#include "config/EEUtility.h"

#include <cctype>

namespace OFramework::Cfg {

bool EEUtility::IsExcelFileSupported(std::string_view path) {
    if (path.empty()) return false;
    // Cutting at the last separator of either style keeps a dot or "~$" in a folder name from
    // affecting the result.
    auto slash = path.find_last_of("/\\");
    std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (fileName.find("~$") != std::string_view::npos) return false;
    auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    // The dot stays in the extension, so "Book.XLSX" is compared as ".xlsx".
    std::string extension(fileName.substr(dot));
    for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".xlsx" || extension == ".xls" || extension == ".xlsm";
}

std::optional<std::string> EEUtility::GetFieldComment(const RowSchema& rowType,
                                                      std::string_view fieldName) {
    const FieldInfo* field = rowType.Find(fieldName);
    if (!field || field->comments.empty()) return std::nullopt;
    return field->comments.front();
}

}  // namespace OFramework::Cfg
