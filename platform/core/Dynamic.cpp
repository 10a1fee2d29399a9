/*
 * Holds the accessors of a tagged value and a small record of named fields. Each as* accessor
 * returns the held value only when its kind matches, with int32 and double converting into each
 * other; any other kind gives the caller's fallback. A Record keeps its fields in insertion order
 * in a vector and finds them by linear search, and set on an existing name replaces the value in
 * place. setField throws Error when the target refuses the field.
 */
#include "platform/core/Dynamic.h"

#include "platform/core/Number.h"

namespace plat {

bool Dynamic::asBool(bool fallback) const {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    return fallback;
}

int32_t Dynamic::asInt(int32_t fallback) const {
    if (auto* i = std::get_if<int32_t>(&value_)) return *i;
    if (auto* d = std::get_if<double>(&value_)) return toInt32(*d);
    return fallback;
}

double Dynamic::asFloat(double fallback) const {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* i = std::get_if<int32_t>(&value_)) return *i;
    return fallback;
}

String Dynamic::asString(const String& fallback) const {
    if (auto* s = std::get_if<String>(&value_)) return *s;
    return fallback;
}

RecordPtr Dynamic::asRecord() const {
    if (auto* r = std::get_if<RecordPtr>(&value_)) return *r;
    return nullptr;
}

String Dynamic::toString() const {
    // The cases follow the variant's order: null, bool, int32, double, String, then RecordPtr as
    // the default.
    switch (value_.index()) {
        case 0:
            return u"null";
        case 1:
            return std::get<bool>(value_) ? u"true" : u"false";
        case 2:
            return numberToString(std::get<int32_t>(value_));
        case 3:
            return numberToString(std::get<double>(value_));
        case 4:
            return std::get<String>(value_);
        default: {
            const RecordPtr& r = std::get<RecordPtr>(value_);
            if (!r) return u"null";
            // Strings print without quotes and nested records print recursively: a field a holding
            // "x" gives "{ a : x }", and an empty record gives "{  }".
            String out = u"{ ";
            bool first = true;
            for (const auto& [name, v] : r->fields()) {
                if (!first) out += u", ";
                first = false;
                out += name + u" : " + v.toString();
            }
            return out + u" }";
        }
    }
}

bool Dynamic::operator==(const Dynamic& other) const {
    // Numbers compare by value across kinds, so int 2 equals double 2.0; any other pair must hold
    // the same alternative, and records then compare by pointer, not by content.
    if (isNumber() && other.isNumber()) return asFloat() == other.asFloat();
    return value_ == other.value_;
}

Record::Record(std::initializer_list<std::pair<String, Dynamic>> fields) {
    // A name repeated in the list keeps its first position and takes the last value given for it.
    for (const auto& [n, v] : fields) set(n, v);
}

RecordPtr Record::make(std::initializer_list<std::pair<String, Dynamic>> fields) {
    return std::make_shared<Record>(fields);
}

const Dynamic* Record::find(StringView name) const {
    for (const auto& f : fields_)
        if (f.first == name) return &f.second;
    return nullptr;
}

bool Record::has(StringView name) const { return find(name) != nullptr; }

Dynamic Record::get(StringView name) const {
    const Dynamic* d = find(name);
    return d ? *d : Dynamic();
}

void Record::set(const String& name, Dynamic value) {
    for (auto& f : fields_) {
        if (f.first == name) {
            f.second = std::move(value);
            return;
        }
    }
    fields_.emplace_back(name, std::move(value));
}

// Only the first match is removed, which is all of them, because set never adds a name twice.
bool Record::remove(StringView name) {
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        if (it->first == name) {
            fields_.erase(it);
            return true;
        }
    }
    return false;
}

void setField(PropertyTarget& target, const String& name, const Dynamic& value) {
    if (!target.trySetField(name, value)) throw Error(u"Invalid field:" + name);
}

}  // namespace plat
