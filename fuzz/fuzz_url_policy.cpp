// The guided browser's address rules on any text: addresses from the room (a shared address, a
// link to open) and typed ones. Input: one byte for how the rest becomes text (UTF-8, UTF-16,
// Latin-1), then the text. Only http and https addresses with a host, and about:blank, may ever be
// followed, whatever surrounds or hides the scheme; trimming settles at once; and an address the
// announcement takes fits its field.
#include <cstring>

#include <QString>
#include <QUrl>

#include "FuzzSupport.h"
#include "classroom/browser/AddressRules.h"

using namespace veltrin;

namespace {

QString textOf(std::uint8_t form, const std::uint8_t* data, std::size_t size) {
    const auto* chars = reinterpret_cast<const char*>(data);
    switch (form % 3) {
    case 0: return QString::fromUtf8(chars, static_cast<qsizetype>(size));
    case 1: return QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / 2));
    default: return QString::fromLatin1(chars, static_cast<qsizetype>(size));
    }
}

bool isEdge(QChar c) { return c == QChar(u'\0') || c == QChar(u'\n'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    // fromUtf16 wants aligned data.
    Bytes copy(data + 1, data + size);
    const QString address = textOf(data[0], copy.data(), copy.size());

    const QString trimmed = trimAddress(address);
    fuzz::check(trimAddress(trimmed) == trimmed);
    fuzz::check(trimmed.isEmpty() || (!isEdge(trimmed.front()) && !isEdge(trimmed.back())));

    const bool followable = isFollowableAddress(address);
    fuzz::check(isFollowableAddress(trimmed) == followable);
    if (followable) {
        fuzz::check(!trimmed.contains(QChar(u'\0')));
        const QUrl url(trimmed, QUrl::StrictMode);
        fuzz::check(isFollowableUrl(url));
        const QString scheme = url.scheme().toLower();
        fuzz::check(scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                    scheme == QLatin1String("about"));
        if (scheme != QLatin1String("about")) fuzz::check(!url.host().isEmpty());
        // What the web view is handed is what was judged.
        const QUrl loaded(url.toString(QUrl::FullyEncoded));
        fuzz::check(loaded.scheme().toLower() == scheme);
    }

    const QString typed = normaliseTypedAddress(address);
    fuzz::check(typed == address || typed == QStringLiteral("http://") + address);
    if (fitsAnnouncement(address)) fuzz::check(address.toUtf8().size() <= 200);

    if (size >= 9) {
        int uid = 0;
        int type = 0;
        std::memcpy(&uid, data + 1, 4);
        std::memcpy(&type, data + 5, 4);
        const QUrl tips = tipsAddress(uid, type);
        fuzz::check(tips.isValid() && tips.query().contains(QStringLiteral("uid=") + QString::number(uid)));
    }
    const auto kind = static_cast<NavigationKind>(data[0] % 7);
    const bool moderator = (data[0] & 0x80) != 0;
    fuzz::check(!isAnnouncedNavigation(kind, false));
    (void)isAnnouncedNavigation(kind, moderator);
    return 0;
}
