#pragma once

#include "data/Value.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace varmet::data {

class DataSet;

// Type of a field, from the column's SQL type.
enum class FieldType {
    Integer,    // SMALLINT, INTEGER (held as std::int64_t)
    BigInt,     // BIGINT (std::int64_t)
    Text,       // VARCHAR (std::string, UTF-8)
    FixedChar,  // CHAR (std::string; trailing blanks removed when read and when assigned)
    Decimal,    // NUMERIC, DECIMAL: the currency fields (mdfe::Decimal, rounded to scale())
    Float,      // FLOAT, DOUBLE PRECISION (double)
    Date,       // DATE (mdfe::DateTime at midnight)
    Time,       // TIME (mdfe::DateTime on 1899-12-30)
    DateTime,   // TIMESTAMP (mdfe::DateTime)
    Memo,       // BLOB SUB_TYPE TEXT (std::string, UTF-8)
    Blob,       // other BLOB (std::string holding the bytes)
    Boolean,    // BOOLEAN (std::int64_t 0 / 1)
};

enum class FieldKind {
    Data,    // a column of the dataset's statement
    Lookup,  // computed from another dataset (see DataSet::addLookupField)
};

// A field value could not be converted or assigned: the text names the field.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One field of a dataset. The object stays the same for the life of the dataset as long as its
// column stays in the statement (reopening, changing the SQL text with the same column), so
// screens and rules may keep references to it and its settings (label, required, tag,
// handlers) survive reopening.
//
// Reading a field gives the value of the dataset's current row (null when the dataset is closed
// or empty). Assigning needs the dataset in Edit or Insert state; the value is converted to the
// field's type (text to numbers and dates, numbers to text, decimals rounded to the scale).
class Field {
public:
    Field(DataSet& dataSet, std::string name, FieldType type, FieldKind kind);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet& dataSet() const { return *dataSet_; }
    const std::string& name() const { return name_; }
    FieldType type() const { return type_; }
    FieldKind kind() const { return kind_; }
    // Position in DataSet::field(i).
    int index() const { return index_; }

    // Width in characters of text fields (the column's width; the width given to a lookup).
    int size() const { return size_; }
    // At most this many characters may be typed into the field: the column's width, or less
    // when a rule narrows it (a document layout's maximum); 0 means no limit (memos, numbers).
    // Screens limit their boxes to it; a post refuses only a text longer than the column.
    int maxLength() const;
    void setMaxLength(int characters) { maxLength_ = characters; }
    // Decimals of a Decimal field.
    int scale() const { return scale_; }
    // Initially true for NOT NULL columns; rules change it before checking a row.
    bool required() const { return required_; }
    void setRequired(bool v) { required_ = v; }
    // The name a person sees (messages, grid titles); the field name until set.
    const std::string& displayLabel() const { return displayLabel_.empty() ? name_ : displayLabel_; }
    void setDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // Read-only fields refuse assignment. Lookup fields always are.
    bool readOnly() const { return readOnly_ || kind_ == FieldKind::Lookup; }
    void setReadOnly(bool v) { readOnly_ = v; }
    // Table and column the value is written to; empty when the field is not written back
    // (expressions, joined columns, lookups).
    const std::string& originTable() const { return originTable_; }
    const std::string& originColumn() const { return originColumn_; }
    bool isText() const {
        return type_ == FieldType::Text || type_ == FieldType::FixedChar || type_ == FieldType::Memo;
    }

    // ---- value of the current row ----
    Value value() const;
    bool isNull() const;
    // Value before the current edit (the stored value); equals value() outside Edit.
    Value oldValue() const;
    std::string asString() const;  // PlainText of the value ("" for null)
    std::int64_t asInt64() const;  // 0 for null; FieldError when not a whole number
    int asInteger() const;
    mdfe::Decimal asDecimal() const;  // 0 for null
    double asFloat() const;
    mdfe::DateTime asDateTime() const;  // zero (not informed) for null
    bool asBoolean() const;           // number ≠ 0, or "S"/"T"/"1" text

    void setValue(const Value& v);
    void clear() { setValue(Value{}); }
    void setString(const std::string& s) { setValue(Value(s)); }
    void setInteger(std::int64_t v) { setValue(Value(v)); }
    void setDecimal(const mdfe::Decimal& v) { setValue(Value(v)); }
    void setFloat(double v) { setValue(Value(v)); }
    void setDateTime(const mdfe::DateTime& v) { setValue(Value(v)); }

    // ---- what a person sees and types ----
    // The display text: onGetText when set, otherwise the default form (numbers as digits,
    // decimals with "," and scale() decimals, dates "dd/mm/yyyy", date-times
    // "dd/mm/yyyy hh:nn:ss", null as "").
    std::string text() const;
    // Stores typed text: onSetText when set, otherwise the default parse (blank text gives null
    // for non-text fields; decimals take "," or "." as separator, "." as thousands separator
    // when a "," is present; dates "dd/mm/yyyy[ hh:nn[:ss]]" or "yyyy-mm-dd[ hh:nn[:ss]]").
    void setText(const std::string& text);
    // Default display text / default parse, for handlers that only adjust them.
    std::string defaultText() const;
    void setTextDefault(const std::string& text);

    // Handlers (the data-rule hooks): display text, typed text, and a change notice after every
    // assignment of this field.
    std::function<std::string(const Field&)> onGetText;
    std::function<void(Field&, const std::string&)> onSetText;
    std::function<void(Field&)> onChange;

    // Stored form of the value, for columns kept protected at rest: onLoad turns what the
    // database holds into the value the program works with (after every read of rows); onStore
    // turns that value back into what is written (every INSERT and UPDATE). Unset: stored as is.
    // An exception thrown by either aborts the read or the write.
    std::function<Value(const Field&, const Value&)> onLoad;
    std::function<Value(const Field&, const Value&)> onStore;

private:
    friend class DataSet;
    DataSet* dataSet_;
    std::string name_;
    FieldType type_;
    FieldKind kind_;
    int index_ = -1;
    int column_ = -1;  // position in the row (data fields)
    int size_ = 0;
    int maxLength_ = 0;
    int scale_ = 0;
    bool required_ = false;
    bool visible_ = true;
    bool readOnly_ = false;
    int tag_ = 0;
    std::string displayLabel_;
    std::string originTable_;
    std::string originColumn_;

    // Lookup definition (FieldKind::Lookup).
    std::vector<std::string> lookupKeyFields_;
    DataSet* lookupDataSet_ = nullptr;
    std::vector<std::string> lookupDataSetKeys_;
    std::string lookupResultField_;
    // Index of the lookup set (key text → visible row), rebuilt when its data change.
    mutable std::uint64_t lookupVersion_ = ~std::uint64_t{0};
    mutable std::unordered_map<std::string, int> lookupRows_;
};

// Characters (code points) of a UTF-8 text, as the database counts them.
std::size_t CharacterCount(const std::string& text);

// A Value converted to a field type (the conversion assignments use). Throws FieldError.
Value ConvertForField(const Value& v, FieldType type, int scale, const std::string& fieldLabel);

} // namespace varmet::data
