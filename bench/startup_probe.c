// A small X11 client for the start-up benchmark and its check. It starts the game itself, so
// every time is in milliseconds since the game's process began (fork), and follows the window
// frame by frame through the X DAMAGE extension:
//   startup_probe start <exe> [args]
//       prints "<pid> <mapped> <game frame> <first glyph> <first line>" (ms, -1 when not
//       seen within 10 s) and leaves the game running;
//   startup_probe capture <dir> <ms> <exe> [args]
//       saves every distinct frame of the window over <ms> as <dir>/NNN-<ms>.ppm, prints one
//       line per frame with what the start-up measure makes of it, then ends the game;
//   startup_probe resize <w> <h> [<dir>]
//       resizes the running game's window and prints the ms from the request to the first
//       complete frame at the new size (-1 when not seen within 10 s); with <dir>, saves every
//       distinct frame until then and for 300 ms after, as capture does;
//   startup_probe fps <ms>
//       the frames per second the running game's window shows over <ms>.
// The regions below are those of the layout at scale 1; at any window size they are scaled
// and centred as the game scales and centres its screen (by the height in landscape, by the
// width in portrait). A frame is the window's pixels after a change. It is:
//   - a fill (the window before its first frame) or the preloader while everything outside
//     the preloader's bar rows is one colour;
//   - a game frame otherwise;
//   - a frame with glyphs when it is a game frame, the text box's background shows in the
//     first row of cells (not one dark block) and glyph pixels (darker than the box) are
//     there.
// The first line is complete at the first frame whose first row of cells holds 98 % of the
// glyph cores it ends with (the most seen, once that has not grown by 1 % for a second).
// After a resize, a frame is complete when it has the new size, shows glyphs in the first row
// of cells of the new layout, and no pixel of its last row or last column is left black (the
// window's parts that the game has not drawn yet: nothing the game draws there is black).
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The first row of character cells at scale 1, in the landscape (1200 x 800) and the
// portrait (600 x 800) layout.
enum { kBaseHeight = 800, kYokoWidth = 1200, kTateWidth = 600 };
typedef struct {
    int x, y, w, h;
} Box;
static const Box kYokoRow = {100, 582, 1000, 30};
static const Box kTateRow = {30, 394, 540, 30};
// The preloader's bar: 6 rows at the vertical centre; a margin of 10 rows around them.
enum { kBarMargin = 10 };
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
    uint32_t* px;  // 0x..RRGGBB: read through PX, which drops the top byte
    int ownPx;     // px is a copy of ours, not the shared memory itself
    XImage* image;
} Frame;

#define PX(f, i) ((f)->px[i] & 0xFFFFFF)

// Shared memory for the server to write frames into, as large as the screen: a whole window
// is copied at memory speed, where XGetImage would send 138 MB through the socket for
// 7200 x 4800. It is made and touched once, before anything is measured: the server writing
// into fresh pages took as long as the game's own frame at that size, and delayed it.
static XShmSegmentInfo shm;
static int shmReady = 0;

static int prepareShm(Display* d) {
    if (shmReady) return 1;
    const size_t size =
        (size_t)DisplayWidth(d, DefaultScreen(d)) * DisplayHeight(d, DefaultScreen(d)) * 4;
    shm.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shm.shmid < 0) return 0;
    shm.shmaddr = shmat(shm.shmid, NULL, 0);
    shmctl(shm.shmid, IPC_RMID, NULL);  // gone once both sides let go
    if (shm.shmaddr == (char*)-1) return 0;
    memset(shm.shmaddr, 0, size);
    shm.readOnly = False;
    XShmAttach(d, &shm);
    // The server's side of the pages, touched once.
    XImage* all = XShmCreateImage(
        d, DefaultVisual(d, DefaultScreen(d)), DefaultDepth(d, DefaultScreen(d)), ZPixmap,
        shm.shmaddr, &shm, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
    if (all) {
        XShmGetImage(d, DefaultRootWindow(d), all, 0, 0, AllPlanes);
        XDestroyImage(all);
    }
    XSync(d, False);
    shmReady = 1;
    return 1;
}

static void release(Display* d, Frame* f) {
    (void)d;
    if (f->ownPx) free(f->px);
    f->px = NULL;
    f->ownPx = 0;
    if (f->image) XDestroyImage(f->image);  // the header only: the memory stays
    f->image = NULL;
}

static int grab(Display* d, Window win, Frame* f) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a) || a.map_state != IsViewable) return 0;
    if (!prepareShm(d)) return 0;
    if (!f->image || f->w != a.width || f->h != a.height) {
        release(d, f);
        f->w = a.width;
        f->h = a.height;
        f->image =
            XShmCreateImage(d, a.visual, a.depth, ZPixmap, shm.shmaddr, &shm, a.width, a.height);
        if (!f->image) return 0;
    }
    if (!XShmGetImage(d, win, f->image, 0, 0, AllPlanes)) return 0;
    XImage* img = f->image;
    // The frame is read where the server wrote it: copying it first took as long as the
    // server's copy, and made a probe late for the next frame of a large window.
    if (img->bits_per_pixel == 32 && img->bytes_per_line == f->w * 4) {
        f->px = (uint32_t*)img->data;
        return 1;
    }
    if (!f->ownPx) {
        f->px = malloc(sizeof(uint32_t) * f->w * f->h);
        f->ownPx = 1;
    }
    for (int y = 0; y < f->h; ++y)
        for (int x = 0; x < f->w; ++x) f->px[y * f->w + x] = XGetPixel(img, x, y);
    return 1;
}

// The first row of cells in a window of w x h: the layout's, scaled and centred.
static Box firstRow(int w, int h) {
    const int tate = w < h;
    const double baseW = tate ? kTateWidth : kYokoWidth;
    const double s = tate ? w / baseW : h / (double)kBaseHeight;
    const double ox = (w - baseW * s) / 2, oy = (h - kBaseHeight * s) / 2;
    const Box base = tate ? kTateRow : kYokoRow;
    Box r = {(int)(ox + base.x * s), (int)(oy + base.y * s), (int)(base.w * s), (int)(base.h * s)};
    if (r.x < 0) r.x = 0;
    if (r.y < 0) r.y = 0;
    if (r.x + r.w > w) r.w = w - r.x;
    if (r.y + r.h > h) r.h = h - r.y;
    if (r.w < 0) r.w = 0;
    if (r.h < 0) r.h = 0;
    return r;
}

static int luma(uint32_t p) {
    return (int)((((p >> 16) & 255) * 299 + ((p >> 8) & 255) * 587 + (p & 255) * 114) / 1000);
}
static int glyphPixel(uint32_t p) { return luma(p) < kGlyphLuma; }

// 0 fill or preloader, 1 game frame, 2 game frame with glyphs in the first row of cells.
static int classify(const Frame* f) {
    if (f->w <= 0 || f->h <= 0) return 0;
    const int barTop = (f->h - 6) / 2 - kBarMargin, barBottom = (f->h - 6) / 2 + 6 + kBarMargin;
    uint32_t first = PX(f, 0);
    int uniform = 1;
    for (int y = 0; y < f->h && uniform; y += 4) {
        if (y >= barTop && y < barBottom) continue;
        for (int x = 0; x < f->w; x += 4)
            if (PX(f, (long)y * f->w + x) != first) {
                uniform = 0;
                break;
            }
    }
    if (uniform) return 0;
    const Box row = firstRow(f->w, f->h);
    long glyph = 0;
    for (int y = row.y; y < row.y + row.h; ++y)
        for (int x = row.x; x < row.x + row.w; ++x) glyph += glyphPixel(PX(f, (long)y * f->w + x));
    // Glyphs are thin: a row mostly dark is no text box background.
    if (glyph >= kGlyphPixels && glyph < (long)row.w * row.h / 2) return 2;
    return 1;
}

// Glyph cores in the first row of cells: pixels darker than 40 % grey, which a glyph passes
// only past half its fade-in; their number grows with the fade-in up to its last step, and
// rain showing through the box behind a glyph's soft edge moves it by a few pixels only.
static long rowCores(const Frame* f) {
    const Box row = firstRow(f->w, f->h);
    long n = 0;
    for (int y = row.y; y < row.y + row.h; ++y)
        for (int x = row.x; x < row.x + row.w; ++x)
            n += luma(PX(f, (long)y * f->w + x)) < kCoreLuma;
    return n;
}

// Whether the game has drawn the whole window: no black pixel in its last row and column.
static int edgesDrawn(const Frame* f) {
    for (int x = 0; x < f->w; ++x)
        if (PX(f, (long)(f->h - 1) * f->w + x) == 0) return 0;
    for (int y = 0; y < f->h; ++y)
        if (PX(f, (long)y * f->w + f->w - 1) == 0) return 0;
    return 1;
}

// Tells frames apart: every pixel of the first row of cells (where glyphs appear) and a
// sparse grid elsewhere, so that hashing a 7200 x 4800 frame takes no longer than grabbing it.
static uint64_t frameHash(const Frame* f) {
    uint64_t h = 1469598103934665603ull ^ (uint64_t)f->w * 65537u ^ (uint64_t)f->h;
    const Box row = firstRow(f->w, f->h);
    for (int y = row.y; y < row.y + row.h; ++y)
        for (int x = row.x; x < row.x + row.w; ++x)
            h = (h ^ PX(f, (long)y * f->w + x)) * 1099511628211ull;
    for (long i = 0; i < (long)f->w * f->h; i += 7) h = (h ^ PX(f, i)) * 1099511628211ull;
    return h;
}

static void savePpm(const Frame* f, const char* path) {
    FILE* out = fopen(path, "wb");
    if (!out) return;
    fprintf(out, "P6\n%d %d\n255\n", f->w, f->h);
    unsigned char* row = malloc((size_t)f->w * 3);
    for (int y = 0; y < f->h; ++y) {
        for (int x = 0; x < f->w; ++x) {
            const uint32_t p = PX(f, (long)y * f->w + x);
            row[x * 3] = (p >> 16) & 255;
            row[x * 3 + 1] = (p >> 8) & 255;
            row[x * 3 + 2] = p & 255;
        }
        fwrite(row, 3, (size_t)f->w, out);
    }
    free(row);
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
    Frame f = {0, 0, NULL, 0, NULL};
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
    release(d, &f);
    return 1;
}

// Resizes the window to w x h and follows its frames until the first complete one at that
// size (its time since the request in *at) and, with `dir`, for 300 ms more, saving each
// distinct frame there.
static int followResize(Display* d, Window win, int w, int h, const char* dir, double* at) {
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(d, &eventBase, &errorBase)) return 0;
    XDamage damage = XDamageCreate(d, win, DAMAGE_REPORT_NON_EMPTY);
    XDamageSubtract(d, damage, None, None);
    XSync(d, False);
    Frame f = {0, 0, NULL, 0, NULL};
    uint64_t lastHash = 0;
    int saved = 0, changed = 0;
    *at = -1;
    prepareShm(d);
    const double t0 = nowMs();
    XResizeWindow(d, win, (unsigned)w, (unsigned)h);
    XFlush(d);
    while (nowMs() - t0 < 10000) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == eventBase) changed = 1;
        }
        if (changed) {
            changed = 0;
            const double t = nowMs() - t0;
            XDamageSubtract(d, damage, None, None);
            if (!grab(d, win, &f)) continue;
            const uint64_t hash = frameHash(&f);
            if (hash != lastHash) {
                lastHash = hash;
                const int complete = f.w == w && f.h == h && classify(&f) == 2 && edgesDrawn(&f);
                if (complete && *at < 0) *at = t;
                if (dir) {
                    char path[4096];
                    snprintf(path, sizeof path, "%s/%03d-%06.1f.ppm", dir, saved++, t);
                    savePpm(&f, path);
                    printf("%7.1f ms  %5dx%-5d  %-10s  %s\n", t, f.w, f.h,
                           complete ? "complete" : "incomplete", path);
                }
            }
        }
        if (*at >= 0 && (!dir || nowMs() - t0 - *at > 300)) break;
        XFlush(d);
        usleep(500);
    }
    release(d, &f);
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
                "startup_probe start <exe> [args] | capture <dir> <ms> <exe> [args] |"
                " resize <w> <h> [<dir>] | fps <ms>\n");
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
    if (strcmp(argv[1], "resize") == 0) {
        Window w = findByName(d, DefaultRootWindow(d), "Quenda2");
        if (!w || argc < 4) {
            fprintf(stderr, "startup_probe: no window\n");
            return 1;
        }
        const char* dir = argc > 4 ? argv[4] : NULL;
        if (dir) mkdir(dir, 0755);
        double at = -1;
        followResize(d, w, atoi(argv[2]), atoi(argv[3]), dir, &at);
        if (dir)
            printf("complete frame %.1f\n", at);
        else
            printf("%.1f\n", at);
        return at >= 0 ? 0 : 1;
    }
    const int capture = strcmp(argv[1], "capture") == 0;
    if (capture && argc < 5) return 2;
    const char* dir = capture ? argv[2] : NULL;
    if (dir) mkdir(dir, 0755);
    prepareShm(d);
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
