/*
 * Turns one field's text into positioned lines and glyphs, and rasterises them. run cleans the
 * parameters and takes the ascent, descent and line gap from the face, or from fixed fractions of
 * the size when there is no face. It then splits the text at CR, LF and CRLF and hands each
 * paragraph to layoutParagraph. layoutParagraph shapes the paragraph, groups its glyphs into
 * clusters, breaks lines and appends to the shared lines_ and glyphs_ while moving a running top
 * downwards. render reads only what the last run stored, placing each line through lineX.
 */
#include "platform/text/TextLayout.h"

#include <linebreak.h>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

// Replaces NaN and infinities, so one bad parameter cannot spread into every position computed
// from it.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// A pixel coordinate as an int, far values pinned well outside any buffer.
int toPixel(double v) {
    // The tests are negated comparisons so that NaN fails both and lands on the low pin instead of
    // reaching lround.
    if (!(v > -1e7)) return -10000000;
    if (!(v < 1e7)) return 10000000;
    return static_cast<int>(std::lround(v));
}

// Only space and tab hang; any other character, whitespace or not, is measured like the rest.
bool hangs(char16_t c) { return c == u' ' || c == u'\t'; }

// The library tables are set up once, on first use, through a function-local static whose
// initialisation C++ makes thread-safe.
void initBreaks() {
    static const bool done = [] {
        init_linebreak();
        return true;
    }();
    (void)done;
}

struct Cluster {
    size_t begin, end;            // UTF-16 units of the paragraph
    size_t glyphBegin, glyphEnd;  // into the shaped run
    double advance;               // letter spacing included
    bool space;
    bool breakAfter;
};

}  // namespace

void TextLayout::run(FontFace* face, StringView text, const Params& p) {
    params_ = p;
    // A size that is not positive, or is NaN or infinite, becomes 0, which makes every paragraph a
    // single empty line and makes render draw nothing.
    params_.size = std::isfinite(p.size) && p.size > 0 ? p.size : 0;
    params_.letterSpacing = finiteOr(p.letterSpacing, 0);
    params_.leading = finiteOr(p.leading, 0);
    params_.leftMargin = finiteOr(p.leftMargin, 0);
    params_.rightMargin = finiteOr(p.rightMargin, 0);
    params_.indent = finiteOr(p.indent, 0);
    params_.boxWidth = finiteOr(p.boxWidth, 0);
    lines_.clear();
    glyphs_.clear();
    textWidth_ = textHeight_ = 0;

    if (face) {
        // Font units become pixels through size / unitsPerEm; for example, 12 px on a 2048-unit
        // face gives k of about 0.00586.
        const double k = params_.size / face->unitsPerEm();
        ascent_ = face->metrics().ascent * k;
        descent_ = face->metrics().descent * k;
        lineGap_ = face->metrics().lineGap * k;
    } else {
        // Without a face, lines still get a height: at size 12 the ascent is 10.56 and the descent
        // 1.44, so each line is 12 px tall.
        ascent_ = params_.size * 0.88;
        descent_ = params_.size * 0.12;
        lineGap_ = 0;
    }

    double top = kGutter;
    size_t start = 0;
    // The loop runs one past the end so that the last paragraph is laid out too; an empty text, or
    // one that ends in a line break, adds a final empty paragraph, so every run yields at least
    // one line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
        layoutParagraph(face, text.substr(start, i - start), start, top);
        // A CR directly followed by LF counts as a single break, so "a\r\nb" gives two lines, not
        // three.
        if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }

    // An empty text keeps width and height at 0 even though it has one line.
    if (!text.empty()) {
        for (const Line& line : lines_) {
            const double indent = line.firstOfParagraph ? params_.indent : 0;
            textWidth_ = std::max(textWidth_,
                                  params_.leftMargin + indent + line.width + params_.rightMargin);
        }
        // The last line adds only its own height, not the gap and leading; for example, three
        // lines of height 12 with gap 0 and leading 2 give 12 + 2 × 14 = 40.
        const double step = lineHeight() + lineGap_ + params_.leading;
        textHeight_ = std::max(0.0, lineHeight() + (numLines() - 1) * step);
    }
}

void TextLayout::layoutParagraph(FontFace* face, StringView text, size_t offset, double& top) {
    const double step = lineHeight() + lineGap_ + params_.leading;
    // Every line, empty ones included, moves the shared top down by one step.
    auto addLine = [&](size_t gBegin, size_t gEnd, size_t tBegin, size_t tEnd, double width,
                       bool first) {
        Line line;
        line.glyphBegin = gBegin;
        line.glyphEnd = gEnd;
        line.textBegin = offset + tBegin;
        line.textEnd = offset + tEnd;
        line.width = width;
        line.top = top;
        line.firstOfParagraph = first;
        lines_.push_back(line);
        top += step;
    };
    // An empty paragraph, a missing face or a zero size gives one zero-width line with no glyphs.
    if (text.empty() || !face || params_.size <= 0) {
        addLine(glyphs_.size(), glyphs_.size(), 0, text.size(), 0, true);
        return;
    }

    const double k = params_.size / face->unitsPerEm();
    const std::vector<FontFace::ShapedGlyph>& shaped = face->shape(text);

    std::vector<char> breaks;
    // Break opportunities are computed only when word wrap is on; otherwise breaks stays empty and
    // no cluster gets breakAfter.
    if (params_.wordWrap) {
        initBreaks();
        breaks.resize(text.size());
        set_linebreaks_utf16(reinterpret_cast<const utf16_t*>(text.data()), text.size(), nullptr,
                             breaks.data());
    }

    // Characters (clusters) in visual order with their advances.
    std::vector<Cluster> clusters;
    // Consecutive glyphs with the same cluster index form one cluster, whose advance is their
    // scaled advances summed plus one letter spacing.
    for (size_t g = 0; g < shaped.size();) {
        const uint32_t c = shaped[g].cluster;
        size_t h = g;
        double advance = 0;
        while (h < shaped.size() && shaped[h].cluster == c) advance += shaped[h].advance * k, ++h;
        Cluster cl{c, text.size(), g, h, advance + params_.letterSpacing, hangs(text[c]), false};
        clusters.push_back(cl);
        g = h;
    }
    for (size_t i = 0; i < clusters.size(); ++i) {
        // Clusters are sorted for left-to-right text; the next start ends this one.
        size_t end = text.size();
        // A cluster ends where the first later cluster that starts after it begins; the last
        // cluster ends at the paragraph's end.
        for (size_t j = i + 1; j < clusters.size(); ++j) {
            if (clusters[j].begin > clusters[i].begin) {
                end = std::min(end, clusters[j].begin);
                break;
            }
        }
        clusters[i].end = end;
        // The flag is read at the cluster's last UTF-16 unit, so a break inside a multi-unit
        // cluster is never taken.
        if (!breaks.empty() && end > 0)
            clusters[i].breakAfter = breaks[end - 1] == LINEBREAK_ALLOWBREAK;
    }

    // Glyph x values are pen positions from the line start. last is one past the final non-space
    // cluster, and the width is the pen just after it, letter spacing included, so for "ab  " the
    // width stops after b.
    auto emit = [&](size_t from, size_t to, bool first) {
        // Trailing spaces hang past the line's end and do not count in its width.
        double width = 0, pen = 0;
        size_t last = from;
        for (size_t i = from; i < to; ++i) {
            if (!clusters[i].space) last = i + 1;
        }
        const size_t gBegin = glyphs_.size();
        for (size_t i = from; i < to; ++i) {
            const Cluster& cl = clusters[i];
            for (size_t g = cl.glyphBegin; g < cl.glyphEnd; ++g) {
                glyphs_.push_back(
                    {shaped[g].glyph, pen, shaped[g].xOffset * k, shaped[g].yOffset * k});
                pen += shaped[g].advance * k;
            }
            pen += params_.letterSpacing;
            if (i + 1 == last) width = pen;
        }
        const size_t tBegin = from < to ? clusters[from].begin : 0;
        const size_t tEnd = from < to ? clusters[to - 1].end : 0;
        addLine(gBegin, glyphs_.size(), tBegin, tEnd, width, first);
    };

    // The wrap width is the box less both gutters and both margins; a 100-px box with margins of 5
    // and 5 leaves 86 px, and the first line also loses the indent.
    const double inner = params_.boxWidth - 2 * kGutter - params_.leftMargin - params_.rightMargin;
    size_t from = 0;
    bool first = true;
    while (from < clusters.size()) {
        const double avail = inner - (first ? params_.indent : 0);
        size_t to = from, opportunity = from;
        double width = 0;
        while (to < clusters.size()) {
            const Cluster& cl = clusters[to];
            // A space always fits because it hangs, and the first cluster of a line always fits,
            // so a cluster wider than the box still makes progress instead of looping forever.
            const bool fits =
                !params_.wordWrap || cl.space || to == from || width + cl.advance <= avail + 1e-9;
            if (!fits) break;
            width += cl.advance;
            if (cl.breakAfter) opportunity = to + 1;
            ++to;
        }
        // A line that ran out of room is cut back to its last break opportunity; with none it
        // breaks at the first cluster that did not fit, splitting the word.
        if (to < clusters.size() && opportunity > from) to = opportunity;
        emit(from, to, first);
        from = to;
        first = false;
    }
}

// Right alignment ignores the indent, and justify falls to the left case. Centring uses the room
// left after gutters, margins and indent: in a 100-px box a 40-px line gets 2 + (96 − 40) / 2 =
// 30.
double TextLayout::lineX(const Line& line, double boxWidth) const {
    const double indent = line.firstOfParagraph ? params_.indent : 0;
    const double left = kGutter + params_.leftMargin + indent;
    switch (params_.align) {
        case TextFormatAlign::RIGHT:
            return boxWidth - kGutter - params_.rightMargin - line.width;
        case TextFormatAlign::CENTER: {
            const double avail =
                boxWidth - 2 * kGutter - params_.leftMargin - params_.rightMargin - indent;
            return left + (avail - line.width) / 2;
        }
        default:
            return left;
    }
}

void TextLayout::render(FontFace& face, uint32_t* pixels, int stride, int width, int height,
                        double scale, double boxWidth, uint32_t rgb) const {
    // Nothing is drawn at zero size, or at a scale that is not positive or is NaN.
    if (params_.size <= 0 || !(scale > 0)) return;
    const double pixelSize = params_.size * scale;
    // A pen position as a whole pixel and the quarter pixels past it: glyphs keep their
    // places to a quarter of a pixel, so a line shrunk to a few pixels a character keeps
    // its spacing instead of every glyph jumping to the nearest pixel.
    auto split = [](double v, int& whole, int& quarter) {
        // For v = 10.6: q = floor(42.9) = 42, w = 10 and quarter = 2, so the glyph sits at pixel
        // 10 with a half-pixel offset; for v = −0.3: w = −1 and quarter = 3.
        const double q = std::floor(v * 4 + 0.5);
        const double w = std::floor(q / 4);
        whole = toPixel(w);
        quarter = static_cast<int>(q - w * 4);
    };
    for (const Line& line : lines_) {
        const double x0 = lineX(line, boxWidth);
        const double baseline = (line.top + ascent_) * scale;
        // Lines whose baseline lies more than two pixel sizes outside the buffer are skipped.
        if (baseline - pixelSize * 2 > height || baseline + pixelSize * 2 < 0) continue;
        for (size_t g = line.glyphBegin; g < line.glyphEnd; ++g) {
            const Glyph& gl = glyphs_[g];
            const double px = (x0 + gl.x + gl.xOffset) * scale;
            const double py = baseline - gl.yOffset * scale;
            // Glyphs at far-off or NaN positions are dropped before they are converted to pixels.
            if (!(std::abs(px) < 1e7) || !(std::abs(py) < 1e7)) continue;
            int x = 0, y = 0, qx = 0, qy = 0;
            split(px, x, qx);
            split(py, y, qy);
            auto image = face.glyph(gl.glyph, pixelSize, qx, qy);
            if (image->width == 0) continue;
            // The image's left and top bearings place it from the pen and the baseline; the
            // colour's alpha byte is stripped.
            blitGlyph(pixels, stride, width, height, *image, x + image->left, y - image->top,
                      rgb & 0xFFFFFF);
        }
    }
}

}  // namespace plat
