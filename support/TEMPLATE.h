#pragma once
// TEMPLATE: builds a display tree from an XML layout file (the creation pass) and later
// sizes and places the objects of that tree from a layout of the same form (the
// positioning pass). Layouts are the text assets "data/" + layoutName + ".xml".
// Never instantiated.
//
// Errors raised by either pass end it and every enclosing call and go to the caller;
// objects created or placed before the error stay.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>

#include "platform/core/Dynamic.h"
#include "platform/core/String.h"
#include "platform/geom/Point.h"

namespace plat {
class DisplayObject;
class Sprite;
}  // namespace plat

namespace velmo::etc {

// Loop id -> record of repetitions: each field is one repetition, its name the key and its
// value the item whose fields fill the placeholders "${name}".
using LoopData = std::map<plat::String, plat::RecordPtr>;

class TEMPLATE {
  public:
    TEMPLATE() = delete;

    // ---------------------------------------------------------------------------------
    // Creation pass
    // ---------------------------------------------------------------------------------

    // Reads the layout and builds the objects of its root's element children into parent.
    static void addStage(plat::Sprite& parent, const plat::String& layoutName,
                         const std::optional<plat::String>& namePrefix = std::nullopt,
                         const std::optional<LoopData>& loopData = std::nullopt);

    // Builds the element children of element into parent, stacked one under the other
    // from y 0, each named namePrefix + its "name". Elements of unknown names are skipped
    // with their children.
    static void addStage2Xml(plat::Sprite& parent, const pugi::xml_node& element,
                             const std::optional<plat::String>& namePrefix = std::nullopt,
                             const std::optional<LoopData>& loopData = std::nullopt);

    // ---------------------------------------------------------------------------------
    // Positioning pass
    // ---------------------------------------------------------------------------------

    // Reads the layout and sizes and places the children of container that its elements
    // name; returns the final running position. A null container changes nothing.
    static plat::Point posStage(plat::Sprite* container, const plat::String& layoutName,
                                const std::optional<plat::String>& namePrefix = std::nullopt,
                                std::optional<double> baseWidth = std::nullopt,
                                std::optional<double> baseHeight = std::nullopt,
                                std::optional<double> originX = std::nullopt,
                                std::optional<double> originY = std::nullopt,
                                std::optional<double> scale = std::nullopt,
                                const std::optional<LoopData>& loopData = std::nullopt);

    // The pixels posStage would count against maxLayoutPixels with these arguments, found
    // without changing, allocating or drawing anything. Every size the pass gives is known
    // in advance but that of a text field that sizes itself to its text, which counts at the
    // size the element gives it, else at its size now. Raises what the pass would raise but
    // the budget.
    static int64_t posStagePixels(plat::Sprite* container, const plat::String& layoutName,
                                  const std::optional<plat::String>& namePrefix,
                                  std::optional<double> baseWidth, std::optional<double> baseHeight,
                                  double scale,
                                  const std::optional<LoopData>& loopData = std::nullopt);

    static plat::Point posStage2Xml(plat::Sprite* container, const pugi::xml_node& element,
                                    const std::optional<plat::String>& namePrefix = std::nullopt,
                                    std::optional<double> baseWidth = std::nullopt,
                                    std::optional<double> baseHeight = std::nullopt,
                                    std::optional<double> originX = std::nullopt,
                                    std::optional<double> originY = std::nullopt,
                                    std::optional<double> scale = std::nullopt,
                                    const std::optional<LoopData>& loopData = std::nullopt);

    // Places one object by the element's placing rules and returns the running position
    // for the next object. A null child only moves the running position of a "pos".
    static plat::Point possingChild(const pugi::xml_node& element, plat::DisplayObject* child,
                                    plat::DisplayObject* previous, double runX, double runY,
                                    double spacingX, double spacingY,
                                    std::optional<double> baseWidth,
                                    std::optional<double> baseHeight,
                                    std::optional<double> scale = std::nullopt);

    // ---------------------------------------------------------------------------------
    // Shared by both passes
    // ---------------------------------------------------------------------------------

    // Sprites and loop repetitions nest at most this deep; a deeper layout raises instead
    // of running the stack out.
    static constexpr int maxNesting = 256;
    // The largest layout file read: the game's are a few kilobytes; a larger one is refused,
    // named on stderr, and counts as missing.
    static constexpr std::size_t maxLayoutBytes = std::size_t(1) << 20;

    // What one pass may take, in pixels: the canvases its "img" elements make, and the own
    // size of every text field, button and scroll bar it makes or sizes (each draws into a
    // bitmap of that size), summed. Going past it raises, naming the element and the layout
    // file, before the pixels that go past are allocated. 48 Mi pixels are 192 MiB of ARGB32;
    // the game's landscape screen takes 35 Mi of them at 3840 x 2160.
    static constexpr int64_t maxLayoutPixels = int64_t(48) << 20;
    // The most objects one creation pass makes, sprites included: each costs memory and
    // drawing time of its own whatever its size (a hundred thousand buttons take 800 MB and
    // seconds a frame); past it the pass raises as for the pixels. The game's take 30.
    static constexpr int maxLayoutObjects = 10'000;
    // The most text one creation pass puts into its text fields and buttons, in 16-bit
    // units, from their attributes and the text files they read: what one text file may
    // hold. Three hundred fields reading a file of 4 MB would hold 5 GB.
    static constexpr int64_t maxLayoutText = int64_t(4) << 20;

    // Parses the layout into doc and returns its first element. Raises, naming the file,
    // when the asset is missing, the text does not parse (the parser's message with the
    // line and column) or it holds no element.
    static pugi::xml_node loadLayout(pugi::xml_document& doc, const plat::String& layoutName);

    // Parses text into doc and returns its first element; where names the text in errors.
    static pugi::xml_node parseText(pugi::xml_document& doc, const plat::String& text,
                                    const plat::String& where);

    // The attribute's value where the element has it (whatever the value), else nothing.
    static std::optional<plat::String> attribute(const pugi::xml_node& element, const char* name);

    // The loop's record of repetitions from loopData (null where absent). Raises
    // "loop is missing attribute id" for a loop without "id", after the layout file's name
    // and ": " while a file is being read.
    static plat::RecordPtr loopRecord(const pugi::xml_node& loop,
                                      const std::optional<LoopData>& loopData);

    // One repetition's text: every placeholder "${n}" filled from the item's field n, else
    // "${id}" with key, else "${motoid}" with loopId; others stay. Values go in unescaped.
    // Raises, naming the loop, when values keep bringing their placeholders back, or when a
    // replacement would make the text longer than a million characters.
    static plat::String substitute(const plat::String& text, const plat::Dynamic& item,
                                   const plat::String& key, const plat::String& loopId);

    // Raises, naming the "img" element and the layout file, where a canvas of the layout's
    // own size width x height, before any scale for the window, is negative or larger than a
    // decoded picture may be (BitmapData::sizeAllowed). A canvas scaled for the window is
    // judged at that size whatever the scale: the window may make it larger than a picture,
    // the layout file may not, and a small window lets through nothing a larger one refuses.
    static void checkCanvas(double width, double height, const plat::String& name);

    // Counts the pixels that the element of that kind and object name makes or sizes into the
    // running pass (see maxLayoutPixels), and raises where the pass goes past the budget. Out
    // of any pass it only checks the one count.
    static void take(double pixels, const char* kind, const plat::String& name);
    // Counts one object that the element of that kind and name is about to make, and raises
    // where the pass makes more than maxLayoutObjects.
    static void countObject(const char* kind, const plat::String& name);
    // Counts the text that the element of that kind and name is about to hold, and raises
    // where the pass puts more than maxLayoutText into its objects.
    static void takeText(std::size_t units, const char* kind, const plat::String& name);

    // The count of the running pass: opened by the outermost addStage2Xml, posStage2Xml or
    // posStagePixels, which the calls inside join. A measuring count never raises for the
    // budget, and its pass changes nothing.
    class Tally {
      public:
        explicit Tally(bool measuring = false);
        ~Tally();
        Tally(const Tally&) = delete;
        Tally& operator=(const Tally&) = delete;
        // The pixels counted so far in the running pass.
        static int64_t pixels();
        static bool measuring();
        // The first child of container named name, as getChildByName gives it, from an index
        // made once per container and pass: the passes add and remove no children.
        static std::shared_ptr<plat::DisplayObject> child(plat::Sprite& container,
                                                          const plat::String& name);

      private:
        bool opened_;
    };

    // Counts one level of nesting for the lifetime of the object; raises past maxNesting.
    class Nesting {
      public:
        explicit Nesting(const pugi::xml_node& element);
        ~Nesting();
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    };

    // The layout file being read by the innermost addStage or posStage, for error texts
    // ("" outside them).
    static plat::String currentFile();

    class FileScope {
      public:
        explicit FileScope(const plat::String& file);
        ~FileScope();
        FileScope(const FileScope&) = delete;
        FileScope& operator=(const FileScope&) = delete;

      private:
        plat::String previous_;
    };
};

}  // namespace velmo::etc
