#pragma once
// A font asset: a name and a font file, read whole into memory and opened through FreeType,
// and the registry of fonts that text formats name.
//
// Text asks for a font by name; a name that is not registered (or whose file does not load)
// falls back to the first registered font that loads, else to the font file the build names
// (fallbackFontFile(): a copy of the game's first font), so text is drawn even before the game
// registers anything.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/String.h"

namespace plat {

class FontFace;

class Font {
  public:
    // Names a font and its file; nothing is opened until load() or first use.
    Font(String fontName = u"", String path = u"");
    virtual ~Font();

    // The registered name; empty until set, then the file's own family name once loaded.
    const String& fontName() const;
    const String& path() const;

    // Opens path() from anywhere, through the bounded read (the build's own font files), and
    // loads its face (shared with every other font of the same file). False, and one line on
    // stderr naming the file, when the file cannot be read or is not a font; false and no
    // line for a font given no file.
    bool load();
    // Loads the face from a file its caller opened and checked (the asset library's, for the
    // game's data), taking the file's path as its own: shared with every other font of the
    // same file, its bytes read from that open file where no font holds them yet. A file not
    // open leaves the font without a file and says nothing (its opener named it); false, and
    // one line naming the file, when its bytes cannot be read or are not a font.
    bool load(OpenFile file);
    // Whether the face is open; tries load() once on first ask.
    bool loaded() const;

    // Enters the font under fontName(), loading it if it has not been loaded yet. A font
    // registered under a name already in use replaces the earlier one in its place.
    static void registerFont(std::shared_ptr<Font> font);
    template <class T>
    static void registerFont() {
        registerFont(std::make_shared<T>());
    }
    // The registered fonts in registration order (there are no device fonts).
    static std::vector<std::shared_ptr<Font>> enumerateFonts(bool deviceFonts = false);
    // The registered font of that name, or null.
    static std::shared_ptr<Font> find(const String& fontName);

    // For the text layer: the face to draw a font name with, after the fallbacks above;
    // null only when no font at all can be loaded.
    static std::shared_ptr<FontFace> faceFor(const String& fontName);
    // The loaded face, or null.
    std::shared_ptr<FontFace> face() const;

    // For tests: forget every registered font.
    static void clearRegistry();

    // The largest font file opened: CJK fonts run to tens of megabytes; a larger file, or
    // one that is not a regular file, is refused with one line naming it.
    static constexpr std::size_t kMaxFileBytes = std::size_t(64) << 20;

  protected:
    // For font asset classes that fill their name and path in their own constructor.
    void setFontName(const String& name);
    void setPath(const String& path);

  private:
    // After a load: the family name where none is set, or the error's line.
    bool took(const std::string& error);

    String fontName_;
    String path_;
    mutable std::shared_ptr<FontFace> face_;
    mutable bool tried_ = false;
};

}  // namespace plat
