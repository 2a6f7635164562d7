#pragma once
/// EEUtility: helpers of the spreadsheet import (authoring side; the game never calls them).

#include <optional>
#include <string>
#include <string_view>

#include "config/RowSchema.h"

namespace OFramework::Cfg {

class EEUtility {
public:
    /// Whether `path` names a workbook the import reads: not empty, not an editor's lock file
    /// (a file name containing "~$"), extension ".xlsx", ".xls" or ".xlsm" in any case.
    static bool IsExcelFileSupported(std::string_view path);

    /// The content of the first EECommentAttribute of column `fieldName`, or nothing (also for
    /// an unknown column).
    static std::optional<std::string> GetFieldComment(const RowSchema& rowType,
                                                      std::string_view fieldName);
    template <class Row>
    static std::optional<std::string> GetFieldComment(std::string_view fieldName) {
        return GetFieldComment(Row::RowFields(), fieldName);
    }

    /// The key column of a row type, or null.
    static const FieldInfo* GetRowDataKeyProperty(const RowSchema& rowType) {
        return rowType.KeyField();
    }
    template <class Row>
    static const FieldInfo* GetRowDataKeyProperty() {
        return Row::RowFields().KeyField();
    }
};

}  // namespace OFramework::Cfg
