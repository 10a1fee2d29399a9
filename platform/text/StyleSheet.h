#pragma once
// Plain CSS rules ("p { color: #ff0000; font-size: 24px }"), read into named styles.
//
// Selectors are kept lowercased; property names are kept in camel case ("font-size" ->
// "fontSize") with their values as written. A text field holds plain text, so it takes the
// style of the selectors that match any paragraph: "*", then "body", then "p", each
// overriding the one before (see fieldFormat()).
#include <optional>
#include <vector>

#include "platform/core/Dynamic.h"
#include "platform/core/String.h"
#include "platform/text/TextFormat.h"

namespace plat {

class StyleSheet {
  public:
    // Adds the rules of a CSS text; a selector seen before gets its properties merged.
    // Comments are skipped; a malformed rule is dropped without stopping the rest.
    void parseCSS(const String& css);
    // The style of a selector (any case), or nothing.
    std::optional<Record> getStyle(const String& name) const;
    void setStyle(const String& name, const Record& style);
    std::vector<String> styleNames() const;
    void clear();

    // The properties a style sets, as a text format: color, fontSize, fontFamily,
    // letterSpacing, textAlign, marginLeft. Values that do not read are ignored.
    static TextFormat toTextFormat(const Record& style);
    // What a plain-text field with this sheet draws with ("*" < "body" < "p").
    TextFormat fieldFormat() const;

    // Changes whenever the rules change, so fields can tell that their style is stale.
    uint64_t version() const { return version_; }

  private:
    std::vector<std::pair<String, Record>> styles_;
    uint64_t version_ = 0;
};

}  // namespace plat
