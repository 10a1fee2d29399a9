/*
 * Opens font files into shared faces and serves shaping and rasterising from them. open() looks
 * the file's identity up in a process-wide table of weak references, so a face lives only while
 * some caller holds it; otherwise it reads the whole file, hands the same bytes to FreeType and
 * HarfBuzz, and works out vertical metrics. shape() and glyph() then fill per-face caches, keyed
 * by text and by size, subpixel offset and glyph. blitGlyph() composites a finished glyph image
 * into a caller's ARGB buffer.
 */
#include "platform/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/core/File.h"
#include "platform/text/Font.h"

namespace plat {

namespace {

// One FreeType library for the process; every face keeps it alive, so it goes last.
struct FtLibrary {
    FT_Library lib = nullptr;
    // If FT_Init_FreeType fails, lib stays null; open() checks for that and refuses every font
    // rather than passing a null library on.
    FtLibrary() { FT_Init_FreeType(&lib); }
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};

std::shared_ptr<FtLibrary> ftLibrary() {
    static std::shared_ptr<FtLibrary> lib = std::make_shared<FtLibrary>();
    return lib;
}

// Holds weak references only, so the table never keeps a face alive; expired entries are swept in
// open() each time a new face is added.
std::map<FileId, std::weak_ptr<FontFace>>& openFaces() {
    static std::map<FileId, std::weak_ptr<FontFace>> faces;
    return faces;
}

// Files found to be no font, so that each is read and named once.
std::set<FileId>& notFonts() {
    static std::set<FileId> files;
    return files;
}

// Caches are dropped whole when they grow past these; the game uses a few hundred
// distinct characters at two or three sizes.
constexpr size_t kMaxShapes = 4096;
constexpr size_t kMaxGlyphs = 8192;

// Pixel sizes are kept in 26.6 fixed point, which is also FreeType's own resolution.
int64_t toFixed(double pixelSize) { return std::llround(pixelSize * 64.0); }

}  // namespace

struct FontFace::Impl {
    std::string path;
    std::string family;
    // The whole file: FreeType and HarfBuzz both read from this one copy (the blob is a view
    // of it), which lives as long as they do.
    std::string bytes;
    hb_blob_t* blob = nullptr;
    std::shared_ptr<FtLibrary> library;
    FT_Face face = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    hb_buffer_t* buffer = nullptr;
    // Replaced by the face's units_per_EM once open; open() refuses a face whose value is 0, so it
    // is positive for every face open() returns.
    double upem = 1000;
    Metrics metrics;
    // One FreeType size object per 26.6 pixel size, kept for the face's life; unlike the two
    // caches below, it is never emptied.
    std::map<int64_t, FT_Size> sizes;
    // Keyed by the exact UTF-16 text and emptied whole at kMaxShapes.
    std::unordered_map<String, std::vector<ShapedGlyph>> shapes;
    // Keyed by size, quarter offsets and glyph id packed as in glyph(). Failed loads are stored
    // too, as empty images, so a glyph that cannot be drawn is not tried again.
    std::unordered_map<uint64_t, std::shared_ptr<const GlyphImage>> glyphs;

    ~Impl() {
        if (buffer) hb_buffer_destroy(buffer);
        if (hbFont) hb_font_destroy(hbFont);
        if (hbFace) hb_face_destroy(hbFace);
        if (face) FT_Done_Face(face);     // also frees its FT_Size objects
        if (blob) hb_blob_destroy(blob);  // after the faces that read from it
    }

    // Returns the FT_Size for a 26.6 size, making it on first use. A new size must be active
    // before FT_Set_Char_Size sets it. At 72 dpi a point equals a pixel, so 12 px is fixed 768 and
    // gives a 12-pixel em. A size that cannot be set is freed and null is returned without
    // caching, so a later call tries again.
    FT_Size sizeFor(int64_t fixed) {
        auto it = sizes.find(fixed);
        if (it != sizes.end()) return it->second;
        FT_Size size = nullptr;
        if (FT_New_Size(face, &size) != 0) return nullptr;
        FT_Activate_Size(size);
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(fixed), 72, 72) != 0) {
            FT_Done_Size(size);
            return nullptr;
        }
        sizes.emplace(fixed, size);
        return size;
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FontFace::~FontFace() = default;

// Opens the path under Font's size bound. A missing file gets only the "cannot open" part; any
// other refusal has whyNotRead's reason appended.
std::shared_ptr<FontFace> FontFace::open(const std::string& path, std::string* error) {
    FileRead found;
    OpenFile file = openRegularFile(path, Font::kMaxFileBytes, {}, found);
    if (!file) {
        if (error) {
            *error = "cannot open font file \"" + nameForMessage(path) + "\"";
            if (found.refusal != FileRead::Refusal::missing) *error += ": " + whyNotRead(found);
        }
        return nullptr;
    }
    return open(file, error);
}

std::shared_ptr<FontFace> FontFace::open(OpenFile& file, std::string* error) {
    auto& faces = openFaces();
    const FileId id = file.id();
    // A live face for the same file identity is returned before anything is read, so a file
    // reached under two paths yields one face.
    if (auto it = faces.find(id); it != faces.end()) {
        if (auto shared = it->second.lock()) return shared;
    }
    const std::string named = "\"" + nameForMessage(file.path()) + "\"";
    auto fail = [&](const std::string& why) -> std::shared_ptr<FontFace> {
        if (error) *error = why;
        return nullptr;
    };
    auto notFont = [&](const char* what) {
        notFonts().insert(id);
        return fail(named + what);
    };
    // A file already found to be no font fails with an empty error, so its name is reported once
    // and its bytes are not read again.
    if (notFonts().count(id)) return fail("");
    FileRead read = file.readAll();
    // Read failures are not recorded in notFonts, so a file that could not be read is tried again
    // on the next open.
    if (!read.bytes) return fail("cannot read font file " + named + ": " + whyNotRead(read));
    auto impl = std::make_unique<Impl>();
    impl->path = file.path();
    impl->bytes = std::move(*read.bytes);
    // An empty file is no font rather than unreadable.
    if (impl->bytes.empty()) return notFont(" is not a font file");
    impl->library = ftLibrary();
    if (!impl->library->lib) return fail("no font engine for " + named);
    const auto length = static_cast<unsigned int>(impl->bytes.size());
    if (FT_New_Memory_Face(impl->library->lib, reinterpret_cast<const FT_Byte*>(impl->bytes.data()),
                           static_cast<FT_Long>(length), 0, &impl->face) != 0) {
        // Reset so Impl's destructor never calls FT_Done_Face on a face that was not made.
        impl->face = nullptr;
        return notFont(" is not a font file");
    }
    // Bitmap-only fonts, and any with a zero em, are marked as no font, because shaping and
    // rendering both scale outlines by the em.
    if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0)
        return notFont(" is not a scalable font");
    // The blob is a read-only view with no destroy callback: it neither owns nor copies the bytes.
    impl->blob =
        hb_blob_create(impl->bytes.data(), length, HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    impl->upem = impl->face->units_per_EM;
    if (impl->face->family_name) impl->family = impl->face->family_name;

    impl->hbFace = hb_face_create(impl->blob, 0);
    impl->hbFont = hb_font_create(impl->hbFace);
    // Shape in font units; callers scale linearly to their pixel size.
    hb_font_set_scale(impl->hbFont, static_cast<int>(impl->upem), static_cast<int>(impl->upem));
    // One reusable buffer per face, cleared at the start of each shape().
    impl->buffer = hb_buffer_create();

    // The "with fallback" calls let HarfBuzz derive a value when the font's tables lack one. The
    // descender comes back negative below the baseline, hence the sign flip; each value is clamped
    // to zero.
    hb_position_t ascender = 0, descender = 0, gap = 0;
    hb_ot_metrics_get_position_with_fallback(impl->hbFont, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER,
                                             &ascender);
    hb_ot_metrics_get_position_with_fallback(impl->hbFont, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER,
                                             &descender);
    hb_ot_metrics_get_position_with_fallback(impl->hbFont, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP,
                                             &gap);
    impl->metrics.ascent = std::max<double>(0, ascender);
    impl->metrics.descent = std::max<double>(0, -static_cast<double>(descender));
    impl->metrics.lineGap = std::max<double>(0, gap);
    // A font that reports no height at all gets 0.88 and 0.12 of the em (880 and 120 units for an
    // em of 1000), so its lines never collapse to zero height.
    if (impl->metrics.ascent + impl->metrics.descent <= 0) {
        impl->metrics.ascent = impl->upem * 0.88;
        impl->metrics.descent = impl->upem * 0.12;
    }

    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<FontFace> face(new FontFace(std::move(impl)));
    // Sweeping only when a face is added keeps the table to the live faces plus those dropped
    // since the last open.
    std::erase_if(faces, [](const auto& f) { return f.second.expired(); });
    faces[id] = face;
    return face;
}

const std::string& FontFace::path() const { return impl_->path; }
const std::string& FontFace::familyName() const { return impl_->family; }
double FontFace::unitsPerEm() const { return impl_->upem; }
const FontFace::Metrics& FontFace::metrics() const { return impl_->metrics; }

// Identical text returns the cached run. Otherwise a full cache is emptied whole before the new
// entry is added.
const std::vector<FontFace::ShapedGlyph>& FontFace::shape(StringView text) {
    Impl& m = *impl_;
    String key(text);
    if (auto it = m.shapes.find(key); it != m.shapes.end()) return it->second;
    if (m.shapes.size() >= kMaxShapes) m.shapes.clear();

    hb_buffer_clear_contents(m.buffer);
    // The whole text is one item, so clusters are UTF-16 indices from its start: for "ab", the
    // clusters are 0 and 1.
    hb_buffer_add_utf16(m.buffer, reinterpret_cast<const uint16_t*>(text.data()),
                        static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Direction is forced left to right; script and language are guessed from the text itself.
    hb_buffer_set_direction(m.buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(m.buffer);
    hb_shape(m.hbFont, m.buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m.buffer, &count);
    // Infos and positions share one count, the number of output glyphs, which can differ from the
    // text length once ligatures form.
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m.buffer, &count);
    std::vector<ShapedGlyph> out;
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        out.push_back({info[i].codepoint, info[i].cluster, static_cast<double>(pos[i].x_advance),
                       static_cast<double>(pos[i].x_offset), static_cast<double>(pos[i].y_offset)});
    }
    return m.shapes.emplace(std::move(key), std::move(out)).first->second;
}

std::shared_ptr<const FontFace::GlyphImage> FontFace::glyph(uint32_t glyphId, double pixelSize,
                                                            int quarterX, int quarterY) {
    static const auto empty = std::make_shared<const GlyphImage>();
    Impl& m = *impl_;
    // NaN fails the first test, and sizes above 4096 px are refused so that the size fits the
    // key's top bits. Both cases return one shared empty image, which is not cached.
    if (!(pixelSize > 0) || pixelSize > 4096) return empty;
    const int64_t fixed = toFixed(pixelSize);
    // llround still gives 0 for sizes under 1/128 px.
    if (fixed <= 0) return empty;
    // Quarters are taken modulo 4, so 5 acts as 1 and -1 as 3.
    quarterX &= 3;
    quarterY &= 3;
    // Sizes are below 2^19 in 26.6 (4096 px at most): size, quarters and glyph id share a key.
    const uint64_t key = (static_cast<uint64_t>(fixed) << 36) |
                         (static_cast<uint64_t>(quarterX) << 34) |
                         (static_cast<uint64_t>(quarterY) << 32) | glyphId;
    // Example: 12 px, quarters (1, 2) and glyph 40 give the key 768<<36 | 1<<34 | 2<<32 | 40.
    if (auto it = m.glyphs.find(key); it != m.glyphs.end()) return it->second;
    // Emptying the cache leaves images already handed out valid, since each shared_ptr owns its
    // image.
    if (m.glyphs.size() >= kMaxGlyphs) m.glyphs.clear();

    auto image = std::make_shared<GlyphImage>();
    // The size is activated here even when it already exists, because another size may have been
    // made active by an earlier call.
    FT_Size size = m.sizeFor(fixed);
    // Unhinted outlines: hinting snaps edges to whole pixels, which would undo the quarter
    // pixel pen and, at a few pixels per em, change a glyph's size against its text.
    const bool loaded =
        size && FT_Activate_Size(size) == 0 &&
        FT_Load_Glyph(m.face, glyphId, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        m.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    // FreeType's y axis points up: a pen below the whole pixel moves the outline down.
    if (loaded) FT_Outline_Translate(&m.face->glyph->outline, quarterX * 16, -quarterY * 16);
    // The translation is in 26.6 units, so 16 is a quarter pixel. Any pixel mode other than 8-bit
    // grey, or an empty bitmap such as a space, leaves the image at zero size.
    if (loaded && FT_Render_Glyph(m.face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = m.face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
            image->left = slot->bitmap_left;
            image->top = slot->bitmap_top;
            image->width = static_cast<int>(bm.width);
            image->height = static_cast<int>(bm.rows);
            image->coverage.resize(static_cast<size_t>(image->width) * image->height);
            for (int y = 0; y < image->height; ++y) {
                // Rows are copied one at a time through pitch, since FreeType's rows can be wider
                // than the glyph; coverage is packed tightly.
                const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                std::copy(row, row + image->width, image->coverage.begin() + y * image->width);
            }
        }
    }
    // Cached whether or not rendering succeeded.
    std::shared_ptr<const GlyphImage> result = std::move(image);
    m.glyphs.emplace(key, result);
    return result;
}

// Looks up the font's character map through HarfBuzz, without shaping.
uint32_t FontFace::glyphFor(char32_t codePoint) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(impl_->hbFont, codePoint, &glyph)) return 0;
    return glyph;
}

void blitGlyph(uint32_t* pixels, int stride, int width, int height, const FontFace::GlyphImage& g,
               int x, int y, uint32_t rgb) {
    // Clips the image rectangle to the buffer and draws nothing when they do not overlap. For
    // example, an image 8 wide placed at x = -10 ends at -2 and is skipped.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width, x + g.width), y1 = std::min(height, y + g.height);
    if (x0 >= x1 || y0 >= y1) return;
    // Channels are read from 0xRRGGBB; any alpha bits in rgb are ignored.
    const uint32_t r = (rgb >> 16) & 0xFF, gr = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // a * c / 255, rounded
    auto mul = [](uint32_t a, uint32_t c) {
        uint32_t t = a * c + 128;
        // Examples: 255 × 255 gives t = 65153, and (65153 + 254) >> 8 = 255; 128 × 255 gives 128.
        return (t + (t >> 8)) >> 8;
    };
    for (int py = y0; py < y1; ++py) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(pixels) +
                                                    static_cast<ptrdiff_t>(py) * stride);
        // Offset by the image's position, so cov[px] is the coverage for buffer column px in this
        // row.
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(py - y) * g.width - x;
        for (int px = x0; px < x1; ++px) {
            const uint32_t c = cov[px];
            if (c == 0) continue;
            // The source is the colour premultiplied by coverage, with the coverage as its alpha.
            const uint32_t sa = c, sr = mul(r, c), sg = mul(gr, c), sb = mul(b, c);
            const uint32_t d = row[px];
            // Full coverage, or an empty destination, needs no blending.
            if (c == 255 || d == 0) {
                row[px] = (sa << 24) | (sr << 16) | (sg << 8) | sb;
                continue;
            }
            // Premultiplied source-over: each channel is the source plus the old value scaled by
            // 255 minus the coverage.
            const uint32_t inv = 255 - c;
            const uint32_t da = sa + mul((d >> 24) & 0xFF, inv);
            const uint32_t dr = sr + mul((d >> 16) & 0xFF, inv);
            const uint32_t dg = sg + mul((d >> 8) & 0xFF, inv);
            const uint32_t db = sb + mul(d & 0xFF, inv);
            row[px] = (da << 24) | (dr << 16) | (dg << 8) | db;
        }
    }
}

}  // namespace plat
