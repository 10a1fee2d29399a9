// A small X11 client for the start-up benchmark and its check. It starts the game itself, so
// every time is in milliseconds since the game's process began (fork), and follows the window
// frame by frame through the X DAMAGE extension:
//   startup_probe start <exe> [args]
//       prints "<pid> <mapped> <game frame> <first glyph> <first line>" (ms, -1 when not
//       seen within 10 s) and leaves the game running;
//   startup_probe capture <dir> <ms> <exe> [args]
//       saves every distinct frame of the window over <ms> as <dir>/NNN-<ms>.ppm, prints one
//       line per frame with what the start-up measure makes of it, then ends the game;
//   startup_probe fps <ms>
//       the frames per second the running game's window shows over <ms>.
// A frame is the window's pixels after a change. At 1200 x 800 it is:
//   - a fill (the window before its first frame) or the preloader while everything outside
//     the preloader's bar rows is one colour;
//   - a game frame otherwise;
//   - a frame with glyphs when it is a game frame, the text box's background shows in the
//     first row of cells (not one dark block) and glyph pixels (darker than the box) are
//     there.
// The first line is complete at the first frame whose first row of cells holds 98 % of the
// glyph cores it ends with (the most seen, once that has not grown by 1 % for a second).
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kWidth = 1200, kHeight = 800 };
// The first row of character cells of the landscape layout at 1200 x 800.
enum { kRowX = 100, kRowY = 582, kRowW = 1000, kRowH = 30 };
// The preloader's bar: 6 rows at the vertical centre; a margin around them.
enum { kBarTop = 390, kBarBottom = 410 };
// Glyph pixels: darker than 69 % grey (the box behind the text is a light grey, 75 % and up;
// text is black and fades in from 10 % alpha, which already passes this at the first step).
enum { kGlyphLuma = 176, kGlyphPixels = 8, kCoreLuma = 100 };

static double nowMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignoreErrors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static Window findByName(Display* d, Window w, const char* name) {
    char* wmName = NULL;
    if (XFetchName(d, w, &wmName) && wmName) {
        int same = strcmp(wmName, name) == 0;
        XFree(wmName);
        if (same) return w;
    }
    Window root, parent, *kids = NULL;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = findByName(d, kids[i], name);
    if (kids) XFree(kids);
    return found;
}

// libXdamage, whose headers need not be installed.
typedef XID XDamage;
XDamage XDamageCreate(Display*, Drawable, int level);
Bool XDamageQueryExtension(Display*, int* eventBase, int* errorBase);
void XDamageSubtract(Display*, XDamage, XID repair, XID parts);
#define DAMAGE_REPORT_NON_EMPTY 3

typedef struct {
    int w, h;
    uint32_t* px;  // 0xRRGGBB
} Frame;

static int grab(Display* d, Window win, Frame* f) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a) || a.map_state != IsViewable) return 0;
    XImage* img = XGetImage(d, win, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return 0;
    if (f->w != a.width || f->h != a.height) {
        free(f->px);
        f->w = a.width;
        f->h = a.height;
        f->px = malloc(sizeof(uint32_t) * f->w * f->h);
    }
    for (int y = 0; y < f->h; ++y) {
        if (img->bits_per_pixel == 32) {
            const uint32_t* row = (const uint32_t*)(img->data + (long)y * img->bytes_per_line);
            for (int x = 0; x < f->w; ++x) f->px[y * f->w + x] = row[x] & 0xFFFFFF;
        } else {
            for (int x = 0; x < f->w; ++x) f->px[y * f->w + x] = XGetPixel(img, x, y) & 0xFFFFFF;
        }
    }
    XDestroyImage(img);
    return 1;
}

static int luma(uint32_t p) {
    return (int)((((p >> 16) & 255) * 299 + ((p >> 8) & 255) * 587 + (p & 255) * 114) / 1000);
}
static int glyphPixel(uint32_t p) { return luma(p) < kGlyphLuma; }

// 0 fill or preloader, 1 game frame, 2 game frame with glyphs in the first row of cells.
static int classify(const Frame* f) {
    if (f->w != kWidth || f->h != kHeight) return 0;
    uint32_t first = f->px[0];
    int uniform = 1;
    for (int y = 0; y < f->h && uniform; y += 4) {
        if (y >= kBarTop && y < kBarBottom) continue;
        for (int x = 0; x < f->w; x += 4)
            if (f->px[y * f->w + x] != first) {
                uniform = 0;
                break;
            }
    }
    if (uniform) return 0;
    long glyph = 0;
    for (int y = kRowY; y < kRowY + kRowH; ++y)
        for (int x = kRowX; x < kRowX + kRowW; ++x) glyph += glyphPixel(f->px[y * f->w + x]);
    // Glyphs are thin: a row mostly dark is no text box background.
    if (glyph >= kGlyphPixels && glyph < (long)kRowW * kRowH / 2) return 2;
    return 1;
}

// Glyph cores in the first row of cells: pixels darker than 40 % grey, which a glyph passes
// only past half its fade-in; their number grows with the fade-in up to its last step, and
// rain showing through the box behind a glyph's soft edge moves it by a few pixels only.
static long rowCores(const Frame* f) {
    if (f->w != kWidth || f->h != kHeight) return 0;
    long n = 0;
    for (int y = kRowY; y < kRowY + kRowH; ++y)
        for (int x = kRowX; x < kRowX + kRowW; ++x) n += luma(f->px[y * f->w + x]) < kCoreLuma;
    return n;
}

static uint64_t frameHash(const Frame* f) {
    uint64_t h = 1469598103934665603ull;
    for (long i = 0; i < (long)f->w * f->h; ++i) h = (h ^ f->px[i]) * 1099511628211ull;
    return h;
}

static void savePpm(const Frame* f, const char* path) {
    FILE* out = fopen(path, "wb");
    if (!out) return;
    fprintf(out, "P6\n%d %d\n255\n", f->w, f->h);
    for (long i = 0; i < (long)f->w * f->h; ++i) {
        unsigned char rgb[3] = {(f->px[i] >> 16) & 255, (f->px[i] >> 8) & 255, f->px[i] & 255};
        fwrite(rgb, 1, 3, out);
    }
    fclose(out);
}

static pid_t startGame(char** argv) {
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

// Waits for the game's window to be mapped; its time in *mapped.
static Window waitForWindow(Display* d, double t0, double* mapped) {
    while (nowMs() - t0 < 10000) {
        Window w = findByName(d, DefaultRootWindow(d), "Quenda2");
        XWindowAttributes a;
        if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
            *mapped = nowMs() - t0;
            return w;
        }
        usleep(500);
    }
    return 0;
}

// Follows the frames until the first line is complete or `spanMs` has passed (capture: all
// of `spanMs`, saving each distinct frame into `dir`).
static int follow(Display* d, Window w, double t0, double spanMs, const char* dir, double out[3]) {
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(d, &eventBase, &errorBase)) return 0;
    XDamage damage = XDamageCreate(d, w, DAMAGE_REPORT_NON_EMPTY);
    XSync(d, False);
    Frame f = {0, 0, NULL};
    uint64_t lastHash = 0;
    enum { kMaxFrames = 4096 };
    static double times[kMaxFrames];
    static long cores[kMaxFrames];
    int frames = 0;
    long most = 0;
    double grown = -1;  // when the number of cores last grew by more than 1 %
    int saved = 0;
    out[0] = out[1] = out[2] = -1;
    int changed = 1;  // the mapped window's first contents count as a frame
    while (nowMs() - t0 < spanMs) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == eventBase) changed = 1;
        }
        if (changed) {
            changed = 0;
            // The frame was on screen when its damage arrived: that is its time, not the end of
            // the grab, which takes a few ms for a whole window.
            double t = nowMs() - t0;
            XDamageSubtract(d, damage, None, None);
            if (!grab(d, w, &f)) continue;
            uint64_t h = frameHash(&f);
            if (h != lastHash) {
                lastHash = h;
                int kind = classify(&f);
                if (kind >= 1 && out[0] < 0) out[0] = t;
                if (kind == 2 && out[1] < 0) out[1] = t;
                long n = rowCores(&f);
                if (out[1] >= 0 && frames < kMaxFrames) {
                    times[frames] = t;
                    cores[frames++] = n;
                    if (n * 100 > most * 101) grown = t;
                    if (n > most) most = n;
                }
                if (dir) {
                    char path[4096];
                    snprintf(path, sizeof path, "%s/%03d-%06.1f.ppm", dir, saved++, t);
                    savePpm(&f, path);
                    printf("%7.1f ms  %-14s  %6ld cores  %s\n", t,
                           kind == 0   ? "fill/preloader"
                           : kind == 1 ? "game"
                                       : "game+glyphs",
                           n, path);
                }
            }
        }
        if (!dir && grown >= 0 && nowMs() - t0 - grown > 1000) break;
        XFlush(d);
        usleep(500);
    }
    for (int i = 0; i < frames && most > 0; ++i)
        if (cores[i] * 100 >= most * 98) {
            out[2] = times[i];
            break;
        }
    free(f.px);
    return 1;
}

static double framesPerSecond(Display* d, Window w, double spanMs) {
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(d, &eventBase, &errorBase)) return -1;
    XDamage damage = XDamageCreate(d, w, DAMAGE_REPORT_NON_EMPTY);
    XDamageSubtract(d, damage, None, None);
    XSync(d, False);
    long frames = 0;
    double t0 = nowMs();
    while (nowMs() - t0 < spanMs) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == eventBase) {
                ++frames;
                XDamageSubtract(d, damage, None, None);
            }
        }
        XFlush(d);
        usleep(500);
    }
    return frames * 1000.0 / spanMs;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr,
                "startup_probe start <exe> [args] | capture <dir> <ms> <exe> [args] | fps <ms>\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "startup_probe: no display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    if (strcmp(argv[1], "fps") == 0) {
        Window w = findByName(d, DefaultRootWindow(d), "Quenda2");
        if (!w) {
            fprintf(stderr, "startup_probe: no window\n");
            return 1;
        }
        printf("%.1f\n", framesPerSecond(d, w, atof(argv[2])));
        return 0;
    }
    const int capture = strcmp(argv[1], "capture") == 0;
    if (capture && argc < 5) return 2;
    const char* dir = capture ? argv[2] : NULL;
    if (dir) mkdir(dir, 0755);
    double t0 = nowMs();
    pid_t pid = startGame(argv + (capture ? 4 : 2));
    double mapped = -1, at[3] = {-1, -1, -1};
    Window w = waitForWindow(d, t0, &mapped);
    if (w) follow(d, w, t0, capture ? atof(argv[3]) : 10000, dir, at);
    if (capture) {
        printf("mapped %.1f  game frame %.1f  first glyph %.1f  first line %.1f\n", mapped, at[0],
               at[1], at[2]);
        kill(pid, SIGTERM);
    } else {
        printf("%d %.1f %.1f %.1f %.1f\n", (int)pid, mapped, at[0], at[1], at[2]);
    }
    return w && at[1] >= 0 ? 0 : 1;
}
