#pragma once
// Kazari: the falling decorations. A fixed number of elements, each moved by a constant step
// plus two random amounts per step, handed to the owner's draw callback, and respawned at a
// random place once it strays beyond the stage by more than safe_ryouiki. Draws nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velmo::game {

// A position or a size: {x, y}.
struct KazariXY {
    double x = 0.0;
    double y = 0.0;
};

// Colour record {r, g, b, alpha}: plain numbers, never clamped; their meaning is the draw
// callback's.
struct KazariColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double alpha = 0.0;
};

// Change record: each step adds move + ranF(fura) + ranF(fura2), per axis.
struct KazariChange {
    KazariXY move;
    KazariXY fura;
    KazariXY fura2;
};

// One decoration element {pos, color, size}. Its records are written in place, never
// replaced, so a step allocates nothing.
struct KazariElement {
    KazariXY pos;
    KazariColor color;
    KazariXY size;
};

class Kazari {
  public:
    // Called once per element per step with the element itself; what it writes into the
    // element is what the bounds test sees.
    std::function<void(KazariElement&)> drawFunc;
    // Elements 0..kazari_max-1 are live; a later start with a smaller count leaves the rest
    // in place, unstepped.
    std::vector<KazariElement> kazari;
    int32_t stage_width = 0;
    int32_t stage_height = 0;
    int32_t kazari_max = 0;
    int32_t safe_ryouiki = 100;
    double kazari_width = 0.0;   // for the owner; never read here
    double kazari_height = 0.0;  // for the owner; never read here
    // Configuration records, shared with the owner and only read here; null means none.
    std::shared_ptr<KazariColor> color_start;   // copied into an element at each spawn
    std::shared_ptr<KazariColor> color_change;  // added to every element's colour each step
    int32_t start_width = 0;
    int32_t start_height = 0;  // may be negative: spawns upwards
    int32_t start_width_min = 0;
    int32_t start_height_min = 0;
    std::shared_ptr<KazariChange> pos_change;
    std::shared_ptr<KazariChange> size_change;

    void set(int32_t count, std::function<void(KazariElement&)> draw);
    void reSize_set(int32_t width, int32_t height);
    // Builds kazari_max fresh elements (all zero) at indices 0.. and spawns each.
    void start();
    // Respawns element i: x and y drawn from the spawn ranges, colour from color_start if
    // set; the size is kept. Raises plat::Error for an index outside the array.
    void clearPos(int32_t i);
    // One step over elements 0..kazari_max-1: move, grow, tint, draw, then respawn the ones
    // out of bounds. Raises plat::Error when there is no draw callback (after the first
    // element's changes) or when start has not built the elements.
    void show();
};

}  // namespace velmo::game
