#pragma once
// What each column of a customer's list gives a row's pager: a field, named as `qrv47ctl set`
// names it, or the pager's label.  Headers match without case or spaces and by the names a
// shop meets on customers' lists (Capcode, RIC, Pager; Name, Ward); an explicit mapping
// ("Bed=label,RIC=capcode1") names the rest.  Columns nothing matches are left out.

#include <cstddef>
#include <string>
#include <vector>

#include "common/status.h"
#include "image/field_table.h"

namespace qrv47::station {

// The target that puts a column's text on the pager's label (register, sheet, labels).
inline constexpr const char* kLabelTarget = "label";

struct ListColumn {
    std::size_t index = 0;            // in the list's header, from 0
    std::string header;               // as the list names it
    const FieldDef* field = nullptr;  // null: the pager's label
    std::string target() const { return field ? std::string(field->name) : kLabelTarget; }
};

struct ListColumns {
    std::vector<ListColumn> used;      // in the list's order
    std::vector<std::string> ignored;  // the headers nothing matched, in the list's order
};

// `map`: "COLUMN=TARGET" pairs separated by commas, empty for none.  A refusal names the
// column (or the pair) and why.
Status match_list_columns(const std::vector<std::string>& header, const std::string& map,
                          ListColumns& out);

// "columns used: Capcode → capcode1, Ward → label"
std::string columns_used_text(const ListColumns& columns);
// "columns ignored: Extension, Department"; empty when none is.
std::string columns_ignored_text(const ListColumns& columns);

}  // namespace qrv47::station
