/*
 * Rasterises font glyphs with FreeType on demand and packs them into square A8 pages that become
 * textures. get() shares one atlas per font name and size; a glyph request looks in the glyph
 * cache and, on a miss, runs render(), which finds room through place() and copies the pixels into
 * a page. That only marks the page dirty: the texture is brought up to date later by pageTexture()
 * or uploadDirtyPages(), so many new glyphs can share one upload. Pixels stay in memory, which
 * allows a page to be uploaded again.
 */
#include "engine/label/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/gl/GLContext.h"

namespace engine {

namespace {

// FreeType is started once, on first use. A failure is remembered as null, so every later open()
// fails too.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            log("FontAtlas: FreeType does not start");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

std::string g_defaultFont;

// Regular files only: a directory of that name does not count.
bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

using AtlasKey = std::pair<std::string, int>;  // font name, pixel size in 1/64
std::map<AtlasKey, RefPtr<FontAtlas>>& atlases() {
    static std::map<AtlasKey, RefPtr<FontAtlas>> cache;
    return cache;
}

// Empty pixels kept around each glyph, so that filtered sampling at its edge does not pick up a
// neighbour.
constexpr int kPadding = 1;

}  // namespace

// Owns the FreeType objects of one font. The destructor body runs before the members are
// destroyed, so the face is closed while `data` still exists.
struct FontAtlas::Face {
    std::vector<unsigned char> data;  // FreeType reads the face from here
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    ~Face() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
    }
};

void FontAtlas::setDefaultFontFile(const std::string& path) { g_defaultFont = path; }

std::string FontAtlas::defaultFontFile() {
    if (!g_defaultFont.empty()) return g_defaultFont;
    static const char* const candidates[] = {
        "/system/fonts/DroidSans.ttf",
        "/system/fonts/Roboto-Regular.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    for (const char* c : candidates)
        if (fileExists(c)) return c;
    // Nothing was found: a path is still returned, so that open() fails on it and the log can name
    // it.
    return candidates[2];
}

// Defined here because destroying a Face needs its complete type.
FontAtlas::~FontAtlas() = default;

// Returns the shared atlas, or null when neither the font nor the default can be opened. The
// caller gets no reference of its own and must retain the atlas to keep it past purgeUnused().
FontAtlas* FontAtlas::get(const std::string& fontFile, float pixelSize) {
    // Written as a negation so that NaN also becomes 1.
    if (!(pixelSize > 0)) pixelSize = 1;
    if (pixelSize > 512) pixelSize = 512;
    // Sizes that round to the same 1/64 pixel share an atlas: 16.5 gives 1056.
    AtlasKey key(fontFile, int(std::lround(pixelSize * 64)));
    auto found = atlases().find(key);
    if (found != atlases().end()) return found->second.get();
    auto* atlas = new FontAtlas();
    // An empty name asks for the default font.
    bool ok = fontFile.empty() ? atlas->open(defaultFontFile(), pixelSize) : atlas->open(fontFile, pixelSize);
    if (!ok && !fontFile.empty()) {
        std::string fallback = defaultFontFile();
        log("FontAtlas: cannot read the font '%s', using the default font %s", fontFile.c_str(), fallback.c_str());
        ok = atlas->open(fallback, pixelSize);
        // The fallback is cached under the requested name, so the missing file is not tried again
        // at this size while the entry lives.
        atlas->fallback_ = true;
        if (!ok) log("FontAtlas: cannot read the default font %s either", fallback.c_str());
    }
    if (!ok) {
        atlas->release();
        return nullptr;
    }
    atlases()[key] = RefPtr<FontAtlas>(atlas);
    atlas->release();  // the cache's reference remains
    return atlas;
}

void FontAtlas::purgeUnused() {
    auto& cache = atlases();
    for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 means that only the cache holds the atlas.
        if (it->second->referenceCount() == 1) it = cache.erase(it);
        else ++it;
    }
}

// Fields are set only after the last check that can fail, so get() can call this again with the
// default font after a failure.
bool FontAtlas::open(const std::string& file, float pixelSize) {
    FT_Library lib = library();
    if (!lib) return false;
    FileUtils& files = FileUtils::instance();
    std::string path = files.isAbsolutePath(file) ? file : files.fullPathForFilename(file);
    size_t size = 0;
    unsigned char* bytes = files.getFileData(path, "rb", &size);
    if (!bytes || size == 0) {
        delete[] bytes;
        return false;
    }
    auto face = std::make_unique<Face>();
    // FreeType does not copy a memory font, so these bytes must stay unchanged and in place as
    // long as the face lives.
    face->data.assign(bytes, bytes + size);
    delete[] bytes;
    if (FT_New_Memory_Face(lib, face->data.data(), FT_Long(face->data.size()), 0, &face->face) != 0) return false;
    // Bitmap-only fonts are refused, since they cannot be scaled to the requested size.
    if (!FT_IS_SCALABLE(face->face)) return false;
    FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
    // At 72 dpi a point is one pixel, so the size, in 26.6 fixed point, is in pixels.
    if (FT_Set_Char_Size(face->face, 0, FT_F26Dot6(std::lround(pixelSize * 64)), 72, 72) != 0) return false;
    FT_Stroker_New(lib, &face->stroker);
    const FT_Size_Metrics& m = face->face->size->metrics;
    ascender_ = float(m.ascender) / 64.f;
    lineHeight_ = float(m.height) / 64.f;
    if (lineHeight_ <= 0) lineHeight_ = pixelSize;
    face_ = std::move(face);
    fontFile_ = file;
    pixelSize_ = pixelSize;
    return true;
}

const GlyphInfo& FontAtlas::glyph(char32_t codePoint) {
    if (codePoint >= kDirectGlyphs) return outlineGlyph(codePoint, 0);
    // The map's entries never move or go: their addresses may be kept.
    const GlyphInfo*& direct = directGlyphs_[codePoint];
    // The first request goes through the keyed cache; later ones cost one array read.
    if (!direct) direct = &outlineGlyph(codePoint, 0);
    return *direct;
}

const GlyphInfo& FontAtlas::outlineGlyph(char32_t codePoint, float outline) {
    return blurredGlyph(codePoint, outline, 0);
}

const GlyphInfo& FontAtlas::blurredGlyph(char32_t codePoint, float outline, float blur) {
    if (!(outline > 0)) outline = 0;
    if (outline > 64) outline = 64;
    if (!(blur > 0)) blur = 0;
    if (blur > kMaxGlyphBlur) blur = kMaxGlyphBlur;
    // Blur is rounded to quarter pixels before drawing, so the cached image matches its key: 1.3
    // gives 5 quarters, drawn as 1.25.
    const uint64_t quarters = uint64_t(std::lround(blur * 4));
    blur = float(quarters) / 4;
    // Code point in the low 32 bits, outline in 1/64 pixel from bit 32, blur quarters from bit 48.
    // The outline limit of 64 gives at most 4096, which stays below bit 48.
    uint64_t key = uint64_t(codePoint) | (uint64_t(std::lround(outline * 64)) << 32) | (quarters << 48);
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second;
    return glyphs_.emplace(key, render(codePoint, outline, blur)).first->second;
}

namespace {
// An A8 image of w x h (rows of `pitch` bytes) blurred into a new one grown
// by `reach` on every side: two separable passes of a Gaussian whose
// standard deviation is half the reach.
std::vector<uint8_t> blurA8(const unsigned char* src, int pitch, int w, int h, int reach, int* outW, int* outH) {
    // `reach` must be above 0, or sigma is 0 and the weights are undefined. A reach of 2 gives
    // sigma 1 and five weights, the middle one about 0.40 after normalising.
    const int W = w + 2 * reach, H = h + 2 * reach;
    const float sigma = float(reach) / 2;
    std::vector<float> kernel(size_t(2 * reach + 1));
    float sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[size_t(i + reach)] = std::exp(-float(i * i) / (2 * sigma * sigma));
        sum += kernel[size_t(i + reach)];
    }
    for (float& k : kernel) k /= sum;
    std::vector<float> grown(size_t(W) * size_t(H), 0), across(grown.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grown[size_t(y + reach) * size_t(W) + size_t(x + reach)] = src[y * pitch + x];
    // Rows first, then columns: two short sums per pixel instead of one over the whole square.
    // Samples outside the image count as empty.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float v = 0;
            for (int i = -reach; i <= reach; ++i)
                if (x + i >= 0 && x + i < W) v += kernel[size_t(i + reach)] * grown[size_t(y) * size_t(W) + size_t(x + i)];
            across[size_t(y) * size_t(W) + size_t(x)] = v;
        }
    std::vector<uint8_t> out(grown.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float v = 0;
            for (int i = -reach; i <= reach; ++i)
                if (y + i >= 0 && y + i < H) v += kernel[size_t(i + reach)] * across[size_t(y + i) * size_t(W) + size_t(x)];
            out[size_t(y) * size_t(W) + size_t(x)] = uint8_t(std::min(255.f, v + 0.5f));
        }
    *outW = W;
    *outH = H;
    return out;
}
}  // namespace

uint32_t FontAtlas::glyphIndex(char32_t codePoint) {
    uint32_t index = 0;
    if (kernings_.findIndex(codePoint, &index)) return index;
    index = FT_Get_Char_Index(face_->face, FT_ULong(codePoint));
    kernings_.storeIndex(codePoint, index);
    return index;
}

// Asks the font itself, so it is false for characters that render() would draw as a replacement.
bool FontAtlas::hasGlyph(char32_t codePoint) const {
    return face_ && FT_Get_Char_Index(face_->face, FT_ULong(codePoint)) != 0;
}

float FontAtlas::kerning(char32_t left, char32_t right) {
    if (!face_ || !FT_HAS_KERNING(face_->face)) return 0;
    int32_t amount = 0;
    if (!kernings_.findPair(left, right, &amount)) {
        FT_Vector k{0, 0};
        FT_UInt a = glyphIndex(left), b = glyphIndex(right);
        // A missing glyph or a failed lookup counts as 0 and is stored as well. Amounts are in
        // 1/64 pixel: -96 is returned as -1.5.
        amount = a && b && FT_Get_Kerning(face_->face, a, b, FT_KERNING_DEFAULT, &k) == 0 ? int32_t(k.x) : 0;
        kernings_.storePair(left, right, amount);
    }
    return float(amount) / 64.f;
}

GlyphInfo FontAtlas::render(char32_t codePoint, float outline, float blur) {
    GlyphInfo info;
    if (!face_) return info;
    FT_Face face = face_->face;
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(codePoint));
    // Not in the font: its replacement character, else its missing-glyph box.
    if (index == 0) index = FT_Get_Char_Index(face, 0xFFFD);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0 && FT_Load_Glyph(face, 0, FT_LOAD_NO_BITMAP) != 0)
        return info;
    // Taken before stroking and blurring, so the effects do not change the spacing. The early
    // returns below keep this advance without an image.
    info.advance = float(face->glyph->advance.x) / 64.f;
    FT_Glyph g = nullptr;
    if (FT_Get_Glyph(face->glyph, &g) != 0) return info;
    if (outline > 0 && g->format == FT_GLYPH_FORMAT_OUTLINE && face_->stroker) {
        FT_Stroker_Set(face_->stroker, FT_Fixed(std::lround(outline * 64)), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        // Strokes the outside border and replaces `g`, giving a solid, fattened glyph rather than
        // a hollow ring.
        FT_Glyph_StrokeBorder(&g, face_->stroker, 0, 1);
    }
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(g);
        return info;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
    const FT_Bitmap& bm = bg->bitmap;
    int w = int(bm.width), h = int(bm.rows);
    // Blank glyphs such as the space have no pixels and take no room in a page.
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const unsigned char* pixels = bm.buffer;
        int pitch = bm.pitch;
        // Rounded up to whole pixels: a blur of 1.25 grows the image by 2 on each side.
        const int reach = int(std::ceil(blur));
        std::vector<uint8_t> blurred;
        if (reach > 0) {
            // Updates w and h to the grown size, which place() must reserve.
            blurred = blurA8(bm.buffer, bm.pitch, w, h, reach, &w, &h);
            pixels = blurred.data();
            pitch = w;
        }
        int page, x, y;
        if (place(w, h, &page, &x, &y)) {
            Page& p = pages_[size_t(page)];
            for (int row = 0; row < h; ++row) {
                const unsigned char* src = pixels + std::ptrdiff_t(row) * pitch;
                std::memcpy(&p.pixels[size_t(y + row) * kFontAtlasPageSize + size_t(x)], src, size_t(w));
            }
            p.dirty = true;
            info.page = page;
            info.texRect = Rect(float(x), float(y), float(w), float(h));
            info.width = float(w);
            info.height = float(h);
            // The blur margin moves the top-left corner out; top counts upwards from the baseline.
            // With reach 2, left 1 and top 12 become -1 and 14.
            info.left = float(bg->left - reach);
            info.top = float(bg->top + reach);
        } else {
            log("FontAtlas: a glyph of %dx%d pixels does not fit a page", w, h);
        }
    }
    FT_Done_Glyph(g);
    return info;
}

// Fills the last page in shelves, left to right and then downwards. Earlier pages are not
// revisited, so places already given stay valid. False only when the glyph with its padding
// exceeds a whole page.
bool FontAtlas::place(int w, int h, int* page, int* x, int* y) {
    const int S = kFontAtlasPageSize;
    if (w + 2 * kPadding > S || h + 2 * kPadding > S) return false;
    if (!pages_.empty()) {
        Page& p = pages_.back();
        if (p.shelfX + w + kPadding > S) {  // next shelf
            p.shelfY += p.shelfHeight + kPadding;
            p.shelfX = kPadding;
            p.shelfHeight = 0;
        }
        if (p.shelfY + h + kPadding <= S) {
            *page = int(pages_.size() - 1);
            *x = p.shelfX;
            *y = p.shelfY;
            p.shelfX += w + kPadding;
            // Nothing lies below the current shelf yet, so a taller glyph may still deepen it.
            p.shelfHeight = std::max(p.shelfHeight, h);
            return true;
        }
    }
    // No page yet, or the last one lacks the height: this glyph opens a new one at its top-left
    // corner.
    Page fresh;
    fresh.pixels.assign(size_t(S) * size_t(S), 0);
    fresh.shelfX = kPadding + w + kPadding;
    fresh.shelfY = kPadding;
    fresh.shelfHeight = h;
    pages_.push_back(std::move(fresh));
    *page = int(pages_.size() - 1);
    *x = kPadding;
    *y = kPadding;
    return true;
}

Texture2D* FontAtlas::pageTexture(int page) {
    if (page < 0 || size_t(page) >= pages_.size()) return nullptr;
    Page& p = pages_[size_t(page)];
    if (!p.texture) {
        p.texture = RefPtr<Texture2D>(Texture2D::create());
        p.dirty = true;
    }
    // Also when the GL context changed since the last upload.
    if (p.dirty || (GLContext::current() && !p.texture->hasLiveName())) {
        // The whole page is sent, not just the new glyphs.
        p.texture->initWithData(p.pixels.data(), p.pixels.size(), PixelFormat::A8, kFontAtlasPageSize,
                                kFontAtlasPageSize, Size(kFontAtlasPageSize, kFontAtlasPageSize), false);
        p.dirty = false;
    }
    return p.texture.get();
}

// Brings changed pages up to date in one go; clean ones are skipped without checking their
// texture.
void FontAtlas::uploadDirtyPages() {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].dirty) pageTexture(int(i));
}

}  // namespace engine
