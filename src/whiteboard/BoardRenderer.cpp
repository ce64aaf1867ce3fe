#include "whiteboard/BoardRenderer.h"

#include <algorithm>
#include <array>
#include <bit>

#include <QHashFunctions>
#include <QPainter>

#include "whiteboard/PaintObjectRenderer.h"

namespace veltrin::wb {

namespace {

// Fingerprints only decide whether a kept picture may stand for a board again; a collision would
// show an old picture, so they are 64 bits over every field the drawing reads.
constexpr std::uint64_t kPrintStart = 0x243f6a8885a308d3ull;

std::uint64_t mix(std::uint64_t print, std::uint64_t value) {
    std::uint64_t z = print ^ (value + 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::uint64_t mixBytes(std::uint64_t print, const void* data, std::size_t size) {
    return mix(mix(print, size), static_cast<std::uint64_t>(qHashBits(data, size, 0x5bd1e995)));
}

std::uint64_t imagePrint(const QImage& image) {
    if (image.isNull()) return 0;
    std::uint64_t print = mix(kPrintStart, static_cast<std::uint64_t>(image.width()));
    print = mix(print, static_cast<std::uint64_t>(image.height()));
    print = mix(print, static_cast<std::uint64_t>(image.format()));
    return mixBytes(print, image.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
}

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
    return o.hasImage() ? mix(print, imagePrint(o.FObjectImage)) : print;
}

}  // namespace

QColor BoardRenderer::backdropColor() { return QColor(255, 249, 232); }

bool BoardRenderer::CacheKey::sameExceptList(const CacheKey& other) const {
    CacheKey copy = other;
    copy.listRevision = listRevision;
    return copy == *this;
}

bool BoardRenderer::CacheKey::sameExceptRevisions(const CacheKey& other) const {
    CacheKey copy = other;
    copy.listRevision = listRevision;
    copy.backgroundRevision = backgroundRevision;
    return copy == *this;
}

void BoardRenderer::paintObject(QPainter& p, const BoardPlacement& placement, const TPaintObject& o, bool selected,
                                std::uint64_t* print) {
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

std::size_t BoardRenderer::paintFinished(QPainter& p, const QSize& viewSize, const BoardPlacement& placement,
                                         const BoardAppearance& a, const PaintObjectList& objects,
                                         std::uint64_t* print) {
    p.fillRect(QRect(QPoint(0, 0), viewSize), backdropColor());
    p.fillRect(placement.scaledRect, toQColor(a.backgroundColor));
    if (!a.backgroundImage.isNull() && a.hasBgImage && a.boardLoaded) {
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setOpacity(1.0);
        p.drawImage(placement.scaledRect, a.backgroundImage);
        p.restore();
    }
    if (!a.markupVisible) return 0;
    return paintObjects(p, placement, objects, 0, print);
}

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

void BoardRenderer::setCaching(bool enabled) {
    caching_ = enabled;
    if (!enabled) {
        cache_ = QImage();
        cacheValid_ = false;
        kept_.clear();
        pending_.reset();
    }
}

void BoardRenderer::setProgressive(bool enabled, std::chrono::microseconds sliceBudget) {
    progressive_ = enabled;
    sliceBudget_ = sliceBudget;
    if (!enabled) pending_.reset();
}

bool BoardRenderer::paintInterim(QPainter& p, const CacheKey& key, const BoardAppearance& a,
                                 const PaintObjectList& objects) {
    const bool newGeometry = key.viewSize != key_.viewSize || key.devicePixelRatio != key_.devicePixelRatio ||
                             !(key.placement == key_.placement);
    if (!progressive_ || !cacheValid_ || !newGeometry) {
        pending_.reset();
        return false;
    }
    // The shown picture stands in only for the same board, looking the same, at another size or
    // place; objects appended since are missing from it for the few paints the build takes.
    CacheKey sameGeometry = key;
    sameGeometry.viewSize = key_.viewSize;
    sameGeometry.devicePixelRatio = key_.devicePixelRatio;
    sameGeometry.placement = key_.placement;
    if (!sameGeometry.sameExceptList(key_) || !objects.onlyAppendedSince(key_.listRevision) ||
        key_.placement.scaledRect.isEmpty() || key.placement.scaledRect.isEmpty()) {
        pending_.reset();
        return false;
    }
    if (!pending_ || !pending_->key.sameExceptList(key) || !objects.onlyAppendedSince(pending_->key.listRevision)) {
        PendingBuild build;
        build.key = key;
        build.image = QImage(key.viewSize * key.devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
        build.image.setDevicePixelRatio(key.devicePixelRatio);
        build.image.fill(Qt::transparent);
        build.objectsPrint = kPrintStart;
        QPainter bp(&build.image);
        BoardAppearance backgroundOnly = a;
        backgroundOnly.markupVisible = false;
        paintFinished(bp, key.viewSize, key.placement, backgroundOnly, objects, &build.objectsPrint);
        pending_ = std::move(build);
    }
    pending_->key = key;
    if (a.markupVisible) {
        const std::vector<PaintObjectPtr> all = objects.objects();
        const PaintObjectPtr selected = objects.selected();
        QPainter bp(&pending_->image);
        const auto until = std::chrono::steady_clock::now() + sliceBudget_;
        // At least one object a slice, so that the build always gets on.
        do {
            if (pending_->next >= all.size()) break;
            const TPaintObject& o = *all[pending_->next++];
            paintObject(bp, key.placement, o, selected.get() == &o, &pending_->objectsPrint);
        } while (std::chrono::steady_clock::now() < until);
        if (pending_->next < all.size()) {
            p.fillRect(QRect(QPoint(0, 0), key.viewSize), backdropColor());
            const QRectF from = key_.placement.scaledRect;
            const qreal dpr = key_.devicePixelRatio;
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(key.placement.scaledRect, cache_,
                        QRectF(from.x() * dpr, from.y() * dpr, from.width() * dpr, from.height() * dpr));
            p.restore();
            ++interims_;
            return true;
        }
    }
    cache_ = std::move(pending_->image);
    cachedObjects_ = pending_->next;
    cachedObjectsPrint_ = pending_->objectsPrint;
    cachedBackgroundPrint_ = backgroundPrint(a);
    key_ = key;
    pending_.reset();
    ++rebuilds_;
    return false;
}

std::uint64_t BoardRenderer::objectsPrint(const PaintObjectList& objects) {
    const PaintObjectPtr selected = objects.selected();
    std::uint64_t print = kPrintStart;
    objects.forEachObject([&](const TPaintObject& o) { print = objectPrint(print, o, selected.get() == &o); });
    return print;
}

std::uint64_t BoardRenderer::backgroundPrint(const BoardAppearance& a) {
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
    if (layer.objectsPrint != (a.markupVisible ? objectsPrint(objects) : kPrintStart)) return false;
    cache_ = std::move(layer.image);
    cachedObjects_ = layer.objectsDrawn;
    cachedObjectsPrint_ = layer.objectsPrint;
    cachedBackgroundPrint_ = layer.backgroundPrint;
    key_ = key;
    cacheValid_ = true;
    ++reuses_;
    return true;
}

bool BoardRenderer::stillShowsSame(const CacheKey& key, const BoardAppearance& a, const PaintObjectList& objects) {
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
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const CacheKey key{viewSize,     dpr,          placement,           a.backgroundColor,  a.hasBgImage,
                       a.boardLoaded, a.markupVisible, a.backgroundRevision, objects.revision(),
                       objects.boardIndex()};
    if (paintInterim(p, key, a, objects)) {
        paintInProgress(p, placement, inProgress);
        return placement;
    }
    if (cacheValid_ && !(key == key_) && key.sameExceptList(key_) && objects.onlyAppendedSince(key_.listRevision)) {
        if (a.markupVisible) {
            QPainter cp(&cache_);
            cachedObjects_ = paintObjects(cp, placement, objects, cachedObjects_, &cachedObjectsPrint_);
        }
        key_ = key;
        ++extensions_;
    } else if (!cacheValid_ || !(key == key_)) {
        if (cacheValid_ && key_.boardIndex != key.boardIndex) keepCurrent();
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
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), cache_);
    p.restore();
    paintInProgress(p, placement, inProgress);
    return placement;
}

}  // namespace veltrin::wb
