#pragma once
// Dynamic values and ordered records: the layout loops' data, the start-up configuration,
// the window attribute records, and writing a property by name.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/String.h"

namespace plat {

class Record;
using RecordPtr = std::shared_ptr<Record>;

class Dynamic {
  public:
    Dynamic() = default;
    Dynamic(std::nullptr_t) {}
    Dynamic(bool v) : value_(v) {}
    Dynamic(int v) : value_(static_cast<int32_t>(v)) {}
    Dynamic(double v) : value_(v) {}
    Dynamic(String v) : value_(std::move(v)) {}
    Dynamic(const char16_t* v) : value_(String(v)) {}
    // A narrow literal would otherwise convert to bool; strings are UTF-16 (u"...").
    Dynamic(const char*) = delete;
    Dynamic(RecordPtr v) : value_(std::move(v)) {}

    bool isNull() const { return value_.index() == 0; }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    bool isInt() const { return std::holds_alternative<int32_t>(value_); }
    bool isFloat() const { return std::holds_alternative<double>(value_); }
    bool isNumber() const { return isInt() || isFloat(); }
    bool isString() const { return std::holds_alternative<String>(value_); }
    bool isRecord() const { return std::holds_alternative<RecordPtr>(value_); }

    // Typed reads; a read of another kind gives the fallback.
    bool asBool(bool fallback = false) const;
    int32_t asInt(int32_t fallback = 0) const;           // a Float truncates by toInt32
    double asFloat(double fallback = 0.0) const;         // an Int widens
    String asString(const String& fallback = {}) const;  // only a String
    RecordPtr asRecord() const;                          // null unless a record

    // The text of the value as the script runtime prints it: "null", "true", "12", "1.5",
    // a string as is, a record as "{ a : 1, b : x }".
    String toString() const;

    bool operator==(const Dynamic& other) const;

  private:
    std::variant<std::monostate, bool, int32_t, double, String, RecordPtr> value_;
};

// Named fields in the order they were first set.
class Record {
  public:
    Record() = default;
    Record(std::initializer_list<std::pair<String, Dynamic>> fields);
    static RecordPtr make(std::initializer_list<std::pair<String, Dynamic>> fields = {});

    bool has(StringView name) const;
    // The field's value, or null when absent.
    Dynamic get(StringView name) const;
    const Dynamic* find(StringView name) const;
    // Replaces in place, or appends a new field at the end.
    void set(const String& name, Dynamic value);
    bool remove(StringView name);
    const std::vector<std::pair<String, Dynamic>>& fields() const { return fields_; }
    size_t size() const { return fields_.size(); }

  private:
    std::vector<std::pair<String, Dynamic>> fields_;
};

// An object whose properties can be written by name (the layout builder's attribute
// writes). trySetField returns false when the object has no such property.
class PropertyTarget {
  public:
    virtual ~PropertyTarget() = default;
    virtual bool trySetField(const String& name, const Dynamic& value) = 0;
};

// Writes a property by name; raises "Invalid field:" + name where the object has none.
void setField(PropertyTarget& target, const String& name, const Dynamic& value);

}  // namespace plat
