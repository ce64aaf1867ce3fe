/*
 * Pure helpers that decide which addresses the guided browser may load or announce, with no web
 * view involved. isFollowableAddress trims and strictly parses the text before isFollowableUrl
 * checks its scheme and host. The remaining helpers add a scheme to typed text, check the
 * announcement's size limit, choose which navigations are announced and build the tips page
 * address.
 */
#include "classroom/browser/AddressRules.h"

#include <QUrlQuery>

namespace veltrin {
namespace {

constexpr int kAnnouncementBytes = 200;
constexpr char kClientVersion[] = "8.0";
constexpr char kClientDate[] = "Mar-01-2015";

// Only NUL and line feed are trimmed; spaces, tabs and carriage returns stay part of the address.
bool trimmed(QChar c) { return c == QChar(u'\0') || c == QChar(u'\n'); }

}  // namespace

QString trimAddress(const QString& address) {
    qsizetype begin = 0;
    qsizetype end = address.size();
    while (begin < end && trimmed(address[begin])) ++begin;
    while (end > begin && trimmed(address[end - 1])) --end;
    return address.mid(begin, end - begin);
}

// The scheme is compared case-insensitively. http and https also need a non-empty host, and about:
// passes only as exactly "blank" with no query or fragment.
bool isFollowableUrl(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    return scheme == QLatin1String("about") && url.path() == QLatin1String("blank") && !url.hasQuery() &&
           !url.hasFragment();
}

bool isFollowableAddress(const QString& address) {
    const QString text = trimAddress(address);
    // A NUL inside the address would be cut differently by every reader of it.
    if (text.contains(QChar(u'\0'))) return false;
    return isFollowableUrl(QUrl(text, QUrl::StrictMode));
}

QString normaliseTypedAddress(const QString& typed) {
    for (const char* scheme : {"http://", "https://", "ftp://", "ftps://"})
        if (typed.contains(QLatin1String(scheme))) return typed;
    return QStringLiteral("http://") + typed;
}

// Both the percent-encoded form and the raw UTF-8 bytes must be at most 200 bytes.
bool fitsAnnouncement(const QString& address) {
    return QUrl(address).toEncoded().size() <= kAnnouncementBytes && address.toUtf8().size() <= kAnnouncementBytes;
}

// For a moderator, only link clicks, back/forward steps and reloads are announced; a non-moderator
// announces nothing.
bool isAnnouncedNavigation(NavigationKind kind, bool moderator) {
    if (!moderator) return false;
    return kind == NavigationKind::LinkClicked || kind == NavigationKind::BackForward || kind == NavigationKind::Reload;
}

// A non-empty environment value, read as UTF-8, takes precedence over the built-in base.
QString defaultTipsBase() {
    const QByteArray fromEnvironment = qgetenv("VELTRIN_TIPS_URL");
    if (!fromEnvironment.isEmpty()) return QString::fromUtf8(fromEnvironment);
    return QStringLiteral("https://support.veltrin.example/tips/");
}

// The four items are added after any query the base already has.
QUrl tipsAddress(int uid, int userTypeId) {
    QUrl url(defaultTipsBase());
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("v"), QLatin1String(kClientVersion));
    query.addQueryItem(QStringLiteral("vd"), QLatin1String(kClientDate));
    query.addQueryItem(QStringLiteral("uid"), QString::number(uid));
    query.addQueryItem(QStringLiteral("utid"), QString::number(userTypeId));
    url.setQuery(query);
    return url;
}

}  // namespace veltrin
