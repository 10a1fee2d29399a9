/*
 * Keeps a process-wide list of fonts by name and resolves a name to a face: the named font if it
 * loads, else the first registered font that loads, else a fallback face opened on first use. A
 * Font opens its face lazily on the first loaded() or face() call; setPath clears it so the next
 * call reopens.
 */
#include "platform/text/Font.h"

#include <cstdio>

#include "platform/text/FallbackFont.h"
#include "platform/text/FontFace.h"

namespace plat {

namespace {

std::vector<std::shared_ptr<Font>>& registry() {
    static std::vector<std::shared_ptr<Font>> fonts;
    return fonts;
}

std::shared_ptr<FontFace> fallbackFace() {
    // Opened once; a machine without the file simply draws no glyphs.
    static const std::shared_ptr<FontFace> face = [] {
        std::string error;
        auto f = FontFace::open(fallbackFontFile(), &error);
        if (!f && !error.empty()) std::fprintf(stderr, "Font: %s\n", error.c_str());
        return f;
    }();
    return face;
}

}  // namespace

Font::Font(String fontName, String path) : fontName_(std::move(fontName)), path_(std::move(path)) {}

Font::~Font() = default;

const String& Font::fontName() const { return fontName_; }
const String& Font::path() const { return path_; }
void Font::setFontName(const String& name) { fontName_ = name; }
// The same path keeps the opened face; a new path forgets the face and the earlier attempt.
void Font::setPath(const String& path) {
    if (path == path_) return;
    path_ = path;
    face_.reset();
    tried_ = false;
}

bool Font::load() {
    tried_ = true;
    std::string error;
    face_ = path_.empty() ? nullptr : FontFace::open(toUtf8(path_), &error);
    // A font given no file was refused where its file was looked for, and named there.
    return took(error);
}

// The file's path replaces path_ even when opening fails, and a null file leaves the font without
// a face.
bool Font::load(OpenFile file) {
    tried_ = true;
    path_ = file ? fromUtf8(file.path()) : String();
    std::string error;
    face_ = file ? FontFace::open(file, &error) : nullptr;
    return took(error);
}

bool Font::took(const std::string& error) {
    if (!face_) {
        if (!error.empty()) std::fprintf(stderr, "Font: %s\n", error.c_str());
        return false;
    }
    // Only an unnamed font takes the face's family name, so a name already given is kept.
    if (fontName_.empty()) fontName_ = fromUtf8(face_->familyName());
    return true;
}

bool Font::loaded() const {
    // Loading from a const method: the first check opens the face and sets tried_, so a failed
    // open is not retried until a new path is set.
    if (!tried_) const_cast<Font*>(this)->load();
    return face_ != nullptr;
}

std::shared_ptr<FontFace> Font::face() const { return loaded() ? face_ : nullptr; }

void Font::registerFont(std::shared_ptr<Font> font) {
    if (!font) return;
    // Loaded before the name comparison because loading may supply the family name; a font with
    // the same name replaces the earlier entry in place, keeping its position.
    font->loaded();
    auto& fonts = registry();
    for (auto& f : fonts) {
        if (f->fontName() == font->fontName()) {
            f = std::move(font);
            return;
        }
    }
    fonts.push_back(std::move(font));
}

std::vector<std::shared_ptr<Font>> Font::enumerateFonts(bool) { return registry(); }

std::shared_ptr<Font> Font::find(const String& fontName) {
    for (const auto& f : registry()) {
        if (f->fontName() == fontName) return f;
    }
    return nullptr;
}

std::shared_ptr<FontFace> Font::faceFor(const String& fontName) {
    if (auto f = find(fontName)) {
        if (auto face = f->face()) return face;
    }
    for (const auto& f : registry()) {
        if (auto face = f->face()) return face;
    }
    return fallbackFace();
}

void Font::clearRegistry() { registry().clear(); }

}  // namespace plat
