#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QSize>

#include "whiteboard/BoardAppearance.h"
#include "whiteboard/BoardGeometry.h"
#include "whiteboard/PaintColor.h"
#include "whiteboard/PaintObjectList.h"

class QPainter;

namespace veltrin::wb {

// Paints a whole board: backdrop, background colour and image, the objects in list order with the
// selection decoration, and the object being drawn. The finished part is kept as a picture and
// reused while nothing it depends on changed (view size, placement, appearance, list revision),
// so that repainting an unchanged board is one image copy. Objects appended on top since the
// picture was made (a finished stroke, a remote object) are drawn onto it rather than rebuilding it.
//
// The pictures of the last few boards shown are kept as well, so that going back to one of them
// (which reloads its objects from the server, giving a new list revision) costs a lookup and an
// image copy rather than a full redraw. A kept picture is reused only when everything it was made
// from is the same again: view size, placement, appearance, and a fingerprint of the objects (in
// order, with the selection) and of the background image's pixels. At most kMaxKeptLayers pictures
// and kMaxKeptBytes of pixels are kept besides the shown one; the least recently shown goes first.
//
// Used from the main thread only. The pictures for a new size are built on a thread of the
// renderer's own (see setProgressive), from copies taken on the main thread.
class BoardRenderer {
public:
    BoardRenderer();
    ~BoardRenderer();
    BoardRenderer(const BoardRenderer&) = delete;
    BoardRenderer& operator=(const BoardRenderer&) = delete;

    static QColor backdropColor();

    // Paints onto `painter` whose device is `viewSize` points; answers the placement it used.
    // `inProgress` (may be null) is drawn on top, never cached.
    BoardPlacement paint(QPainter& painter, const QSize& viewSize, const BoardAppearance& appearance,
                         const PaintObjectList& objects, const TPaintObject* inProgress);

    // The same picture without the cache, for comparison and for export.
    static BoardPlacement paintDirect(QPainter& painter, const QSize& viewSize, const BoardAppearance& appearance,
                                      const PaintObjectList& objects, const TPaintObject* inProgress);

    void setCaching(bool enabled);
    // When the same board is to be shown at another size, placement or scale, the picture shown
    // so far is drawn stretched to the new place at once and the new one is built on the
    // renderer's "BoardLayerBuilder" thread from a copy of the objects and the appearance. A newer
    // geometry gives up the build under way. When a build is done, `built` is called on that thread
    // (it should only schedule a paint); the next paint shows the new picture if the board still
    // looks as it was copied (objects appended since are drawn onto it), and starts another build
    // otherwise. Off by default: every paint is then final.
    void setProgressive(bool enabled, std::function<void()> built = {});
    // A picture for a new geometry is being built or waits for a paint to take it up.
    bool buildPending() const { return pending_.has_value(); }
    // Waits until the builder is idle (its picture, if any, waits for the next paint); false when
    // it is still busy after `timeout`. For tests and benchmarks.
    bool waitForBuild(std::chrono::milliseconds timeout);
    // How many paints showed a stretched stand-in rather than the finished picture.
    std::uint64_t interimPaints() const { return interims_; }
    void invalidate() {
        cacheValid_ = false;
        cancelBuild();
    }
    // How many times the finished part was drawn afresh (for tests and benchmarks).
    std::uint64_t cacheRebuilds() const { return rebuilds_; }
    // How many times objects appended on top were drawn onto the kept picture instead.
    std::uint64_t cacheExtensions() const { return extensions_; }
    // How many times the picture of a board shown earlier was taken up again instead of redrawn.
    std::uint64_t layerReuses() const { return reuses_; }

    static constexpr std::size_t kMaxKeptLayers = 4;
    static constexpr std::size_t kMaxKeptBytes = std::size_t(64) << 20;
    // The pictures of boards not shown now, and the pixel bytes they hold.
    std::size_t keptLayers() const { return kept_.size(); }
    std::size_t keptBytes() const;
    bool keepsLayerOf(std::int32_t boardIndex) const;
    // Forgets the kept picture of a board (a removed board).
    void dropKeptLayer(std::int32_t boardIndex);

private:
    struct CacheKey {
        QSize viewSize;
        qreal devicePixelRatio = 1;
        BoardPlacement placement;
        PaintColor backgroundColor;
        bool hasBgImage = false;
        bool boardLoaded = false;
        bool markupVisible = true;
        std::uint64_t backgroundRevision = 0;
        std::uint64_t listRevision = 0;
        std::int32_t boardIndex = 0;
        bool operator==(const CacheKey&) const = default;
        bool sameExceptList(const CacheKey& other) const;
        // The same picture, revisions aside (a reloaded board gets new ones for the same content).
        bool sameExceptRevisions(const CacheKey& other) const;
    };

    // What a build handed to the builder was made from (the copy itself went with it).
    struct PendingBuild {
        CacheKey key;
        std::uint64_t generation = 0;
    };
    // The thread that builds pictures for a new geometry, with its job and result slots.
    class Builder;
    struct BuildJob;
    struct BuildResult;

    // A picture of a board not shown now, with what it was made from.
    struct KeptLayer {
        CacheKey key;
        std::uint64_t objectsPrint = 0;
        std::uint64_t backgroundPrint = 0;
        QImage image;
        std::size_t objectsDrawn = 0;
    };

    // The backdrop, the board's colour and its background image.
    static void paintBackground(QPainter& painter, const QSize& viewSize, const BoardPlacement& placement,
                                const BoardAppearance& appearance);
    // Answers how many objects were drawn. `print`, when given, is carried on over each object
    // drawn (pictures that are kept need it; a direct paint does not).
    static std::size_t paintFinished(QPainter& painter, const QSize& viewSize, const BoardPlacement& placement,
                                     const BoardAppearance& appearance, const PaintObjectList& objects,
                                     std::uint64_t* print);
    // Draws the objects from position `first` on, each with its decoration when selected.
    static std::size_t paintObjects(QPainter& painter, const BoardPlacement& placement, const PaintObjectList& objects,
                                    std::size_t first, std::uint64_t* print);
    // One object with its decoration when selected: the step of the whole pass, of the objects drawn
    // onto a kept picture and of the builder.
    static void paintObject(QPainter& painter, const BoardPlacement& placement, const TPaintObject& object,
                            bool selected, std::uint64_t* print);
    // The fingerprint paintObjects would carry from the start over the whole list.
    static std::uint64_t objectsPrint(const PaintObjectList& objects);
    std::uint64_t backgroundPrint(const BoardAppearance& appearance);
    // Keeps the shown picture for its board, evicting the oldest beyond the bounds.
    void keepCurrent();
    // Takes up a kept picture of `key`'s board when it shows the same content; answers whether it did.
    bool reuseKept(const CacheKey& key, const BoardAppearance& appearance, const PaintObjectList& objects);
    // The shown board's content was replaced by an equal copy (its kept copy by the server's): the
    // picture stands; answers whether it did.
    bool stillShowsSame(const CacheKey& key, const BoardAppearance& appearance, const PaintObjectList& objects);
    // Takes up the builder's finished picture when it still shows the board as it is now (objects
    // appended since aside); answers whether it did.
    bool adoptBuilt(const CacheKey& key, const BoardAppearance& appearance, const PaintObjectList& objects);
    // Hands a copy of everything the picture of `key` is made from to the builder.
    void startBuild(const CacheKey& key, const BoardAppearance& appearance, const PaintObjectList& objects);
    // Gives up the build under way, if any.
    void cancelBuild();
    // Paints the stretched stand-in, starting a build when none is under way for `key`; false when
    // the caller should paint as usual (nothing to stand in for, or the new picture was taken up).
    bool paintInterim(QPainter& painter, const CacheKey& key, const BoardAppearance& appearance,
                      const PaintObjectList& objects);
    static void paintInProgress(QPainter& painter, const BoardPlacement& placement, const TPaintObject* inProgress);

    bool caching_ = true;
    bool cacheValid_ = false;
    CacheKey key_;
    QImage cache_;
    std::size_t cachedObjects_ = 0;
    std::uint64_t cachedObjectsPrint_ = 0;
    std::uint64_t cachedBackgroundPrint_ = 0;
    // Most recently shown last.
    std::vector<KeptLayer> kept_;
    // The background fingerprint of the image with this cache key, so one image is hashed once.
    qint64 printedBackground_ = 0;
    std::uint64_t printedBackgroundValue_ = 0;
    std::uint64_t rebuilds_ = 0;
    std::uint64_t extensions_ = 0;
    std::uint64_t reuses_ = 0;
    bool progressive_ = false;
    std::function<void()> built_;
    std::optional<PendingBuild> pending_;
    std::uint64_t interims_ = 0;
    // Started with the first build; joined (its build given up) on destruction.
    std::unique_ptr<Builder> builder_;
};

}  // namespace veltrin::wb
