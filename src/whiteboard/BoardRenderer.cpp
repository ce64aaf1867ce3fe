/*
 * Draws a whiteboard (backdrop, board background, finished objects and the object in progress)
 * and, when caching is on, keeps a picture of the finished board under a key of geometry, look and
 * revisions. paint chooses among drawing the objects appended since onto the kept picture, keeping
 * it when its fingerprints still match, taking up a picture kept for that board, or rebuilding. In
 * progressive mode a new geometry is first shown by scaling the old picture, while the Builder
 * thread draws the new one from copies. Its result is matched by generation and taken up by
 * adoptBuilt on the next paint.
 */
#include "whiteboard/BoardRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QHashFunctions>
#include <QPainter>

#include "platform/ThreadName.h"
#include "whiteboard/PaintObjectRenderer.h"

namespace veltrin::wb {

namespace {

// Fingerprints only decide whether a kept picture may stand for a board again; a collision would
// show an old picture, so they are 64 bits over every field the drawing reads.
constexpr std::uint64_t kPrintStart = 0x243f6a8885a308d3ull;

// Each call folds one value into the running print, so the same values mixed in another order give
// another print.
std::uint64_t mix(std::uint64_t print, std::uint64_t value) {
    std::uint64_t z = print ^ (value + 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The length is mixed in before the hash of the bytes, so where one field ends and the next begins
// changes the print, and an empty field still counts.
std::uint64_t mixBytes(std::uint64_t print, const void* data, std::size_t size) {
    return mix(mix(print, size), static_cast<std::uint64_t>(qHashBits(data, size, 0x5bd1e995)));
}

// A null image prints as 0. Width, height and format are mixed before the pixels, so equal bytes
// in another shape give another print.
std::uint64_t imagePrint(const QImage& image) {
    if (image.isNull()) return 0;
    std::uint64_t print = mix(kPrintStart, static_cast<std::uint64_t>(image.width()));
    print = mix(print, static_cast<std::uint64_t>(image.height()));
    print = mix(print, static_cast<std::uint64_t>(image.format()));
    return mixBytes(print, image.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
}

// Every field the drawing reads goes in, including the selection. Colour channels go in as their
// bit patterns, and the text and point counts come before their bytes.
std::uint64_t objectPrint(std::uint64_t print, const TPaintObject& o, bool selected) {
    // The fixed-size fields go through one hash call: a switch back fingerprints every object.
    const std::array<std::uint64_t, 30> fields{
        std::uint64_t(o.FObjectID), std::uint64_t(o.FUserID), std::uint64_t(o.FTyp), std::uint64_t(o.FX),
        std::uint64_t(o.FY), std::uint64_t(o.FX2), std::uint64_t(o.FY2), std::uint64_t(o.FTransparent),
        std::uint64_t(o.FPenWidth), std::uint64_t(o.FRndRectRadius), std::uint64_t(o.FFrame),
        std::uint64_t(o.FMultiLine), std::uint64_t(o.FQuadrant), std::uint64_t(o.FImageType),
        std::uint64_t(o.FFont.fontSize), std::uint64_t(o.FFont.isBold) | std::uint64_t(o.FFont.isItalic) << 1 |
                                             std::uint64_t(selected) << 2,
        std::bit_cast<std::uint64_t>(o.FFont.fontColor.red), std::bit_cast<std::uint64_t>(o.FFont.fontColor.green),
        std::bit_cast<std::uint64_t>(o.FFont.fontColor.blue), std::bit_cast<std::uint64_t>(o.FFont.fontColor.alpha),
        std::bit_cast<std::uint64_t>(o.FColor.red), std::bit_cast<std::uint64_t>(o.FColor.green),
        std::bit_cast<std::uint64_t>(o.FColor.blue), std::bit_cast<std::uint64_t>(o.FColor.alpha),
        std::bit_cast<std::uint64_t>(o.FBackColor.red), std::bit_cast<std::uint64_t>(o.FBackColor.green),
        std::bit_cast<std::uint64_t>(o.FBackColor.blue), std::bit_cast<std::uint64_t>(o.FBackColor.alpha),
        std::uint64_t(o.FText.size()), std::uint64_t(o.FHandPoints.size())};
    print = mixBytes(print, fields.data(), sizeof(fields));
    if (!o.FText.empty()) print = mixBytes(print, o.FText.data(), o.FText.size());
    print = mixBytes(print, o.FFont.fontName.data(), o.FFont.fontName.size());
    static_assert(sizeof(HandPoint) == 2 * sizeof(double), "hand points are hashed as their bytes");
    if (!o.FHandPoints.empty())
        print = mixBytes(print, o.FHandPoints.data(), o.FHandPoints.size() * sizeof(HandPoint));
    // Only an object that has an image adds the image's print.
    return o.hasImage() ? mix(print, imagePrint(o.FObjectImage)) : print;
}

}  // namespace

// Fills the view around the board's scaled rectangle.
QColor BoardRenderer::backdropColor() { return QColor(255, 249, 232); }

// A picture for a new geometry, to be built from copies: the main thread changes the listed
// objects in place, so the builder never sees them.
struct BoardRenderer::BuildJob {
    // Set by submit; the build compares it with the builder's current generation between objects.
    std::uint64_t generation = 0;
    CacheKey key;
    BoardAppearance appearance;
    std::vector<TPaintObject> objects;
    // The index of the selected object among the copied objects; the largest size_t means none is
    // selected.
    std::size_t selected = static_cast<std::size_t>(-1);
};

struct BoardRenderer::BuildResult {
    std::uint64_t generation = 0;
    CacheKey key;
    QImage image;  // null when there was no memory for it
    // Lets a taken-up picture be extended later from the first object it lacks.
    std::size_t objectsDrawn = 0;
    std::uint64_t objectsPrint = 0;
};

// One job slot and one result slot: a job handed over replaces one not started, and the atomic
// generation lets the build under way notice between objects that it is no longer wanted.
class BoardRenderer::Builder {
public:
    // The thread starts in the initializer after built_ and the other members, since thread_ is
    // declared last.
    explicit Builder(std::function<void()> built) : built_(std::move(built)), thread_([this] { run(); }) {}

    ~Builder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            // Raising the generation makes a build under way return at its next object, so the
            // join below does not wait for the whole board.
            generation_.fetch_add(1);
        }
        wake_.notify_all();
        thread_.join();
    }

    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // Answers the job's generation.
    std::uint64_t submit(BuildJob job) {
        // Any job not yet started is replaced. A finished result is taken out under the lock but
        // destroyed after it is released, since dropped outlives the scope of the guard.
        std::uint64_t generation = 0;
        std::optional<BuildResult> dropped;
        {
            std::lock_guard lock(mutex_);
            generation = generation_.fetch_add(1) + 1;
            job.generation = generation;
            job_ = std::move(job);
            dropped = std::move(result_);
            result_.reset();
        }
        wake_.notify_all();
        return generation;
    }

    void cancel() {
        // Declared before the guard, so the dropped job and result are destroyed after the lock is
        // released. Raising the generation makes a build under way throw its result away.
        std::optional<BuildJob> droppedJob;
        std::optional<BuildResult> droppedResult;
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1);
        droppedJob = std::move(job_);
        job_.reset();
        droppedResult = std::move(result_);
        result_.reset();
    }

    // Empties the slot, so a result is taken up at most once.
    std::optional<BuildResult> takeResult() {
        std::lock_guard lock(mutex_);
        std::optional<BuildResult> result = std::move(result_);
        result_.reset();
        return result;
    }

    // True once no job waits and none is being built; false if the timeout passes first.
    bool waitIdle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, timeout, [this] { return !busy_ && !job_; });
    }

private:
    void run() {
        nameThisThread("BoardLayerBuilder");
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || job_.has_value(); });
            if (stop_) return;
            std::optional<BuildJob> job = std::move(job_);
            job_.reset();
            busy_ = true;
            // The lock is released while drawing, so submit, cancel and takeResult never wait for
            // a build.
            lock.unlock();
            std::optional<BuildResult> result = build(*job, generation_);
            // The copies are let go of outside the lock.
            job.reset();
            lock.lock();
            // A result is stored only if no submit or cancel came since its job was taken;
            // otherwise it is dropped.
            const bool wanted = result && result->generation == generation_.load();
            if (wanted) result_ = std::move(result);
            lock.unlock();
            // Told before the builder counts as idle, so that whoever waits for it sees the call made.
            if (wanted && built_) built_();
            result.reset();
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
    }

    static std::optional<BuildResult> build(const BuildJob& job, const std::atomic<std::uint64_t>& generation) {
        const CacheKey& key = job.key;
        BuildResult result;
        result.generation = job.generation;
        result.key = key;
        result.objectsPrint = kPrintStart;
        // Sized in device pixels: an 800 × 600 view at a ratio of 2 gives 1600 × 1200.
        result.image = QImage(key.viewSize * key.devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
        // A null image is still returned as a result, so the job counts as finished; adoptBuilt
        // rejects it.
        if (result.image.isNull()) return result;
        result.image.setDevicePixelRatio(key.devicePixelRatio);
        result.image.fill(Qt::transparent);
        {
            QPainter p(&result.image);
            paintBackground(p, key.viewSize, key.placement, job.appearance);
            // With markup hidden only the background is drawn, leaving objectsDrawn at 0 and the
            // print at kPrintStart, which is what reuse compares against for hidden markup.
            for (std::size_t i = 0; job.appearance.markupVisible && i < job.objects.size(); ++i) {
                // A relaxed read is enough, since the value is only compared. The nullopt is
                // dropped by run.
                if (generation.load(std::memory_order_relaxed) != job.generation) return std::nullopt;
                paintObject(p, key.placement, job.objects[i], i == job.selected, &result.objectsPrint);
                ++result.objectsDrawn;
            }
        }
        return result;
    }

    const std::function<void()> built_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<BuildJob> job_;
    std::optional<BuildResult> result_;
    bool busy_ = false;
    bool stop_ = false;
    std::atomic<std::uint64_t> generation_{0};
    // Last: started once everything it uses is.
    std::thread thread_;
};

BoardRenderer::BoardRenderer() = default;

// The builder is joined here, its build given up between two objects.
BoardRenderer::~BoardRenderer() = default;

// Copies other with this key's listRevision, so every field except the list revision is compared.
bool BoardRenderer::CacheKey::sameExceptList(const CacheKey& other) const {
    CacheKey copy = other;
    copy.listRevision = listRevision;
    return copy == *this;
}

// The background revision is also ignored; whether the background still matches is then decided by
// its fingerprint.
bool BoardRenderer::CacheKey::sameExceptRevisions(const CacheKey& other) const {
    CacheKey copy = other;
    copy.listRevision = listRevision;
    copy.backgroundRevision = backgroundRevision;
    return copy == *this;
}

void BoardRenderer::paintObject(QPainter& p, const BoardPlacement& placement, const TPaintObject& o, bool selected,
                                std::uint64_t* print) {
    // The print is updated before drawing, in the same order as objectsPrint, so both give equal
    // prints for the same list.
    if (print != nullptr) *print = objectPrint(*print, o, selected);
    const double offX = placement.offsetX();
    const double offY = placement.offsetY();
    p.save();
    PaintObjectRenderer::drawObject(p, o, offX, offY, placement.scaleX, placement.scaleY);
    p.restore();
    if (selected) {
        p.save();
        PaintObjectRenderer::drawSelection(p, o, offX, offY, placement.scaleX, placement.scaleY);
        p.restore();
    }
}

// Draws from index first onward and answers the number now in the picture: starting at 5 and
// drawing 3 gives 8.
std::size_t BoardRenderer::paintObjects(QPainter& p, const BoardPlacement& placement, const PaintObjectList& objects,
                                        std::size_t first, std::uint64_t* print) {
    const PaintObjectPtr selected = objects.selected();
    std::size_t drawn = 0;
    objects.forEachObjectFrom(first, [&](const TPaintObject& o) {
        ++drawn;
        paintObject(p, placement, o, selected.get() == &o, print);
    });
    return first + drawn;
}

void BoardRenderer::paintBackground(QPainter& p, const QSize& viewSize, const BoardPlacement& placement,
                                    const BoardAppearance& a) {
    p.fillRect(QRect(QPoint(0, 0), viewSize), backdropColor());
    p.fillRect(placement.scaledRect, toQColor(a.backgroundColor));
    // Drawn with Source composition, so the image's pixels, alpha included, replace the board
    // colour beneath them.
    if (!a.backgroundImage.isNull() && a.hasBgImage && a.boardLoaded) {
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setOpacity(1.0);
        p.drawImage(placement.scaledRect, a.backgroundImage);
        p.restore();
    }
}

std::size_t BoardRenderer::paintFinished(QPainter& p, const QSize& viewSize, const BoardPlacement& placement,
                                         const BoardAppearance& a, const PaintObjectList& objects,
                                         std::uint64_t* print) {
    paintBackground(p, viewSize, placement, a);
    // With markup hidden no objects are drawn and 0 are counted.
    if (!a.markupVisible) return 0;
    return paintObjects(p, placement, objects, 0, print);
}

// The object in progress is never part of a kept picture; it is drawn over it on every paint.
void BoardRenderer::paintInProgress(QPainter& p, const BoardPlacement& placement, const TPaintObject* inProgress) {
    // Strokes and text being made are shown by the canvas as they are drawn or typed.
    if (!inProgress || inProgress->FTyp == kText || inProgress->isStroke()) return;
    p.save();
    PaintObjectRenderer::drawObject(p, *inProgress, placement.offsetX(), placement.offsetY(), placement.scaleX,
                                    placement.scaleY);
    p.restore();
}

BoardPlacement BoardRenderer::paintDirect(QPainter& p, const QSize& viewSize, const BoardAppearance& a,
                                          const PaintObjectList& objects, const TPaintObject* inProgress) {
    const BoardPlacement placement = placeBoard(QSizeF(viewSize), a.originalW, a.originalH, a.scaleType, a.dxOfset,
                                                a.dyOfset);
    // Nothing is kept from a direct paint, so no fingerprint is taken.
    paintFinished(p, viewSize, placement, a, objects, nullptr);
    paintInProgress(p, placement, inProgress);
    return placement;
}

// Turning caching off drops the build, the picture and every kept layer, so their memory is freed
// at once.
void BoardRenderer::setCaching(bool enabled) {
    caching_ = enabled;
    if (!enabled) {
        cancelBuild();
        cache_ = QImage();
        cacheValid_ = false;
        kept_.clear();
    }
}

void BoardRenderer::setProgressive(bool enabled, std::function<void()> built) {
    cancelBuild();
    // The builder carries the callback it was started with; the next build starts one with this.
    builder_.reset();
    progressive_ = enabled;
    built_ = std::move(built);
}

bool BoardRenderer::waitForBuild(std::chrono::milliseconds timeout) {
    // With no builder there is nothing to wait for, so the answer is true.
    return builder_ == nullptr || builder_->waitIdle(timeout);
}

void BoardRenderer::cancelBuild() {
    if (builder_) builder_->cancel();
    pending_.reset();
}

void BoardRenderer::startBuild(const CacheKey& key, const BoardAppearance& a, const PaintObjectList& objects) {
    BuildJob job;
    job.key = key;
    job.appearance = a;
    // Objects are copied only when they will be drawn. The selected one's index is taken while
    // copying, since the copies have other addresses.
    if (a.markupVisible) {
        const PaintObjectPtr selected = objects.selected();
        job.objects.reserve(objects.size());
        objects.forEachObject([&](const TPaintObject& o) {
            if (selected.get() == &o) job.selected = job.objects.size();
            job.objects.push_back(o);
        });
    }
    // Made lazily, with the callback current at this moment.
    if (!builder_) builder_ = std::make_unique<Builder>(built_);
    pending_ = PendingBuild{key, builder_->submit(std::move(job))};
}

bool BoardRenderer::adoptBuilt(const CacheKey& key, const BoardAppearance& a, const PaintObjectList& objects) {
    if (!pending_ || !builder_) return false;
    std::optional<BuildResult> built = builder_->takeResult();
    // A result from an older job is discarded; it was already taken out of the slot.
    if (!built || built->generation != pending_->generation) return false;
    pending_.reset();
    // Built for the shown board at the geometry asked for; the picture shown so far is of the same
    // board, so it is simply replaced.
    if (built->image.isNull() || !built->key.sameExceptList(key) || !objects.onlyAppendedSince(built->key.listRevision))
        return false;
    cache_ = std::move(built->image);
    cachedObjects_ = built->objectsDrawn;
    cachedObjectsPrint_ = built->objectsPrint;
    cachedBackgroundPrint_ = backgroundPrint(a);
    key_ = built->key;
    cacheValid_ = true;
    ++rebuilds_;
    // Pictures kept at another size or ratio can no longer be shown and are freed.
    std::erase_if(kept_, [&](const KeptLayer& layer) {
        return layer.key.viewSize != key.viewSize || layer.key.devicePixelRatio != key.devicePixelRatio;
    });
    return true;
}

bool BoardRenderer::paintInterim(QPainter& p, const CacheKey& key, const BoardAppearance& a,
                                 const PaintObjectList& objects) {
    if (!progressive_) return false;
    if (adoptBuilt(key, a, objects)) return false;
    const bool newGeometry = key.viewSize != key_.viewSize || key.devicePixelRatio != key_.devicePixelRatio ||
                             !(key.placement == key_.placement);
    // With no picture, or the same geometry, there is nothing to scale, so any build is cancelled
    // and paint draws the board itself.
    if (!cacheValid_ || !newGeometry) {
        cancelBuild();
        return false;
    }
    // The shown picture stands in only for the same board, looking the same, at another size or
    // place; objects appended since are missing from it until the new picture is taken up.
    CacheKey sameGeometry = key;
    sameGeometry.viewSize = key_.viewSize;
    sameGeometry.devicePixelRatio = key_.devicePixelRatio;
    sameGeometry.placement = key_.placement;
    if (!sameGeometry.sameExceptList(key_) || !objects.onlyAppendedSince(key_.listRevision) ||
        key_.placement.scaledRect.isEmpty() || key.placement.scaledRect.isEmpty()) {
        cancelBuild();
        return false;
    }
    // A build under way for this geometry goes on while the board only got objects on top; they
    // are drawn onto its picture when it is taken up.
    if (!pending_ || !pending_->key.sameExceptList(key) || !objects.onlyAppendedSince(pending_->key.listRevision))
        startBuild(key, a, objects);
    // The scaled board may not cover the view, so the backdrop is filled first.
    p.fillRect(QRect(QPoint(0, 0), key.viewSize), backdropColor());
    const QRectF from = key_.placement.scaledRect;
    const qreal dpr = key_.devicePixelRatio;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The source rectangle is in device pixels of the picture: 100, 50, 400 × 300 at a ratio of 2
    // becomes 200, 100, 800 × 600.
    p.drawImage(key.placement.scaledRect, cache_,
                QRectF(from.x() * dpr, from.y() * dpr, from.width() * dpr, from.height() * dpr));
    p.restore();
    ++interims_;
    return true;
}

// Uses the same order and selection flag as paintObjects, so it equals the print gathered while
// drawing every object from kPrintStart.
std::uint64_t BoardRenderer::objectsPrint(const PaintObjectList& objects) {
    const PaintObjectPtr selected = objects.selected();
    std::uint64_t print = kPrintStart;
    objects.forEachObject([&](const TPaintObject& o) { print = objectPrint(print, o, selected.get() == &o); });
    return print;
}

std::uint64_t BoardRenderer::backgroundPrint(const BoardAppearance& a) {
    // A null image prints as 0. Otherwise the print is recomputed only when the image's cacheKey
    // differs from the last one hashed.
    if (a.backgroundImage.isNull()) return 0;
    // The cache key changes whenever the pixels may have, so it names the pixels hashed.
    if (printedBackground_ != a.backgroundImage.cacheKey()) {
        printedBackgroundValue_ = imagePrint(a.backgroundImage);
        printedBackground_ = a.backgroundImage.cacheKey();
    }
    return printedBackgroundValue_;
}

std::size_t BoardRenderer::keptBytes() const {
    std::size_t bytes = 0;
    for (const KeptLayer& layer : kept_) bytes += static_cast<std::size_t>(layer.image.sizeInBytes());
    return bytes;
}

bool BoardRenderer::keepsLayerOf(std::int32_t boardIndex) const {
    return std::any_of(kept_.begin(), kept_.end(),
                       [&](const KeptLayer& layer) { return layer.key.boardIndex == boardIndex; });
}

void BoardRenderer::dropKeptLayer(std::int32_t boardIndex) {
    std::erase_if(kept_, [&](const KeptLayer& layer) { return layer.key.boardIndex == boardIndex; });
}

void BoardRenderer::keepCurrent() {
    // Moves the picture into the kept list in place of any earlier layer of its board. A picture
    // over the byte limit on its own is dropped, and the oldest layers go first until both the
    // count and the byte limits hold.
    if (!cacheValid_) return;
    dropKeptLayer(key_.boardIndex);
    KeptLayer layer{key_, cachedObjectsPrint_, cachedBackgroundPrint_, std::move(cache_), cachedObjects_};
    cache_ = QImage();
    cacheValid_ = false;
    if (static_cast<std::size_t>(layer.image.sizeInBytes()) > kMaxKeptBytes) return;
    kept_.push_back(std::move(layer));
    while (kept_.size() > kMaxKeptLayers || keptBytes() > kMaxKeptBytes) kept_.erase(kept_.begin());
}

bool BoardRenderer::reuseKept(const CacheKey& key, const BoardAppearance& a, const PaintObjectList& objects) {
    const auto found = std::find_if(kept_.begin(), kept_.end(),
                                    [&](const KeptLayer& layer) { return layer.key.boardIndex == key.boardIndex; });
    if (found == kept_.end()) return false;
    // Taken out either way: a picture that does not match shows a board that has changed since.
    KeptLayer layer = std::move(*found);
    kept_.erase(found);
    if (!layer.key.sameExceptRevisions(key) || layer.backgroundPrint != backgroundPrint(a)) return false;
    // With markup hidden the picture is compared with kPrintStart, the print of a picture drawn
    // without objects.
    if (layer.objectsPrint != (a.markupVisible ? objectsPrint(objects) : kPrintStart)) return false;
    cache_ = std::move(layer.image);
    cachedObjects_ = layer.objectsDrawn;
    cachedObjectsPrint_ = layer.objectsPrint;
    cachedBackgroundPrint_ = layer.backgroundPrint;
    // key_ takes the current key, revisions included, so the next paint with the same state finds
    // key == key_.
    key_ = key;
    cacheValid_ = true;
    ++reuses_;
    return true;
}

bool BoardRenderer::stillShowsSame(const CacheKey& key, const BoardAppearance& a, const PaintObjectList& objects) {
    // Lets a revision change that alters nothing drawn keep the picture: same board, same look,
    // and equal fingerprints of the background and the objects.
    if (!cacheValid_ || key_.boardIndex != key.boardIndex || !key_.sameExceptRevisions(key)) return false;
    if (cachedBackgroundPrint_ != backgroundPrint(a)) return false;
    if (cachedObjectsPrint_ != (a.markupVisible ? objectsPrint(objects) : kPrintStart)) return false;
    key_ = key;
    ++reuses_;
    return true;
}

BoardPlacement BoardRenderer::paint(QPainter& p, const QSize& viewSize, const BoardAppearance& a,
                                    const PaintObjectList& objects, const TPaintObject* inProgress) {
    if (!caching_) return paintDirect(p, viewSize, a, objects, inProgress);
    const BoardPlacement placement = placeBoard(QSizeF(viewSize), a.originalW, a.originalH, a.scaleType, a.dxOfset,
                                                a.dyOfset);
    // Without a paint device the ratio is taken as 1.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const CacheKey key{viewSize,     dpr,          placement,           a.backgroundColor,  a.hasBgImage,
                       a.boardLoaded, a.markupVisible, a.backgroundRevision, objects.revision(),
                       objects.boardIndex()};
    if (paintInterim(p, key, a, objects)) {
        paintInProgress(p, placement, inProgress);
        return placement;
    }
    // Objects appended since the picture was made are drawn onto it from cachedObjects_ on. With
    // markup hidden nothing is drawn, but the key still moves on.
    if (cacheValid_ && !(key == key_) && key.sameExceptList(key_) && objects.onlyAppendedSince(key_.listRevision)) {
        if (a.markupVisible) {
            QPainter cp(&cache_);
            cachedObjects_ = paintObjects(cp, placement, objects, cachedObjects_, &cachedObjectsPrint_);
        }
        key_ = key;
        ++extensions_;
    } else if (!cacheValid_ || !(key == key_)) {
        // The board shown so far is kept before another is drawn, so switching back can reuse its
        // picture.
        if (cacheValid_ && key_.boardIndex != key.boardIndex) keepCurrent();
        // Cheapest first: keep the current picture, then take up a kept one, and only then draw
        // the whole board anew.
        if (!stillShowsSame(key, a, objects) && !reuseKept(key, a, objects)) {
            cache_ = QImage(viewSize * dpr, QImage::Format_ARGB32_Premultiplied);
            cache_.setDevicePixelRatio(dpr);
            cache_.fill(Qt::transparent);
            QPainter cp(&cache_);
            cachedObjectsPrint_ = kPrintStart;
            cachedObjects_ = paintFinished(cp, viewSize, placement, a, objects, &cachedObjectsPrint_);
            cp.end();
            cachedBackgroundPrint_ = backgroundPrint(a);
            key_ = key;
            cacheValid_ = true;
            ++rebuilds_;
        }
        // Pictures made at another size can no longer be shown; their memory is better freed.
        std::erase_if(kept_, [&](const KeptLayer& layer) {
            return layer.key.viewSize != key.viewSize || layer.key.devicePixelRatio != key.devicePixelRatio;
        });
    }
    p.save();
    // Source composition copies the cached picture over whatever the device held, rather than
    // blending with it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), cache_);
    p.restore();
    paintInProgress(p, placement, inProgress);
    return placement;
}

}  // namespace veltrin::wb
