#pragma once
// A catalogue statement whose values the reports write straight into their single bytes.
#include "catalog/RawStatement.h"
#include "report_generator/Export.h"
#include "report_generator/XmlText.h"

#include <string>

namespace vnpages {

// Exported for the test that checks it against the Qt layer's values.
class VN_PAGES_EXPORT RawQuery : public catalog::RawStatement {
public:
    using catalog::RawStatement::RawStatement;

    // Appends a value as the reports write one read from the catalogue (numbers in their
    // shortest form, text as stored; nothing for Null), in the form appendLatin1 gives.
    void append(std::string &out, int column, bool escape) const { append(out, column, escape, type(column)); }
    // The same for a value whose kind was read already.
    void append(std::string &out, int column, bool escape, Type known) const;
    // The value's text in UTF-16, as the Qt layer's value would read; empty for Null.
    void text16(int column, std::u16string &out) const;
};

} // namespace vnpages
