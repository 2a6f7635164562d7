#pragma once
/// EERowData: base of every table row. CfgRow<Self, Base> gives a row type its field table from
/// one static declaration, `static void DescribeFields(RowSchemaBuilder<Self>&)`.

#include "config/RowSchema.h"

namespace OFramework::Cfg {

class EERowData {
public:
    virtual ~EERowData() = default;

    /// Called once per row after its main table is indexed; overlay rows never get it.
    virtual void OnEntryLoad() {}

    /// The row type's field table; empty for a row type that declares none.
    virtual const RowSchema& Fields() const;

    /// The value of the row's key column; monostate when the row type has none.
    KeyValue GetKeyProtertyValue() const { return Fields().KeyOf(*this); }

protected:
    EERowData() = default;
    EERowData(const EERowData&) = default;
    EERowData& operator=(const EERowData&) = default;
};

/// A row type Self deriving (through Base) from EERowData, whose columns Self::DescribeFields
/// declares.
template <class Self, class Base = EERowData>
class CfgRow : public Base {
public:
    /// Self's field table, built on first use.
    static const RowSchema& RowFields() {
        static const RowSchema schema = [] {
            RowSchemaBuilder<Self> builder;
            Self::DescribeFields(builder);
            return std::move(builder).Build();
        }();
        return schema;
    }
    const RowSchema& Fields() const override { return RowFields(); }
};

}  // namespace OFramework::Cfg
