/*
 * Turns a launch argument into a LaunchLink. A plain path or a file: URL becomes a recording file,
 * a vcc8join link is split into session parameters, and a vc8http or vc8https link is rewritten
 * into an HTTP(S) playback address. Any other scheme stays Ignored. A failed parse goes through
 * refuse, which empties the session and records a reason. applyTo later copies only the fields the
 * link filled into the application's SessionParameters. Every link text that reaches logLines
 * passes through maskLaunchLinkForLog first.
 */
#include "core/LaunchLink.h"

#include <QDir>
#include <QUrl>

#include <limits>
#include <optional>

#include "core/Branding.h"

namespace veltrin {
namespace {

// The mask that maskLaunchLinkForLog puts in place of any password.
constexpr char PasswordMask[] = "****";
// Schemes are compared with the lower-cased result of schemeOf, so these constants must stay lower
// case.
constexpr char JoinScheme[] = "vcc8join";
constexpr char HttpPlaybackScheme[] = "vc8http";
constexpr char HttpsPlaybackScheme[] = "vc8https";

bool isSchemeText(QStringView text) {
    // The first character must be an ASCII letter. The rest may be ASCII letters, digits, '+', '-'
    // or '.'. Anything else means the text before the colon is not a scheme.
    if (text.isEmpty() || !text.front().isLetter() || text.front().unicode() > 0x7f) return false;
    for (const QChar c : text) {
        const bool ok = (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
        if (!ok) return false;
    }
    return true;
}

// The lower-cased scheme of a URL text, or nothing for a plain path. "/tmp/a:b.vc8" has none.
QString schemeOf(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    // A missing colon (-1) or a leading colon (0) means there is no scheme.
    if (colon <= 0) return {};
    const QStringView candidate = QStringView(text).left(colon);
    // "/tmp/a:b.vc8" gives "/tmp/a" as the candidate; the slash fails isSchemeText, so the text is
    // treated as a path.
    return isSchemeText(candidate) ? candidate.toString().toLower() : QString();
}

// Only plain ASCII digits: a sign, spaces or a trailing word make a link malformed rather than
// silently turning into some other number.
std::optional<int> parseNumber(QStringView text, int maximum) {
    // An int has at most 10 digits. Capping the length keeps the qint64 accumulator from
    // overflowing: 9999999999 still fits before the maximum check.
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    // For example, "65536" against the port limit 65535 is refused, while "0" is accepted.
    if (value > maximum) return std::nullopt;
    return static_cast<int>(value);
}

// Used on each path part separately, after splitting, so encoded separators inside a part survive.
QString decodeComponent(const QString& encoded) { return QUrl::fromPercentEncoding(encoded.toUtf8()); }

// Keeps the logLines gathered so far and appends the error. It clears session so that no part of
// the credentials stays in a refused link.
LaunchLink refuse(LaunchLink link, const QString& reason) {
    link.kind = LaunchKind::Invalid;
    // 2 is the struct's default launch mode, the value that starts nothing.
    link.launchMode = 2;
    link.session = SessionParameters{};
    link.error = reason;
    link.logLines << QStringLiteral("Error: ") + reason;
    return link;
}

// Expects the path "/user/password/room[/token[/port2[/port3]]]". Splitting on '/' yields an empty
// parts[0] ahead of the user name.
LaunchLink parseJoin(const QString& text, LaunchLink link) {
    constexpr int MaxPort = 65535;
    const QUrl url(text, QUrl::TolerantMode);
    // QUrl's own error strings quote the whole link, password included, so they are never logged.
    if (!url.isValid()) return refuse(link, QStringLiteral("the session link is malformed (server or port)"));
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty()) return refuse(link, QStringLiteral("the session link names no server"));

    // Split before decoding, so that an encoded "/" inside a user name or password stays part of it.
    const QStringList parts = url.path(QUrl::FullyEncoded).split(u'/');
    if (parts.size() < 4) return refuse(link, QStringLiteral("the session link names no room"));
    const std::optional<int> room = parseNumber(decodeComponent(parts[3]), std::numeric_limits<int>::max());
    if (!room) return refuse(link, QStringLiteral("the room of the session link is not a number"));

    SessionParameters& s = link.session;
    s.Host = host;
    // The port given in the authority, or 0 when the link names none.
    s.Port1 = url.port(0);
    s.Port2 = SessionParameters::DefaultPort2;
    s.Port3 = SessionParameters::DefaultPort3;
    s.UserName = decodeComponent(parts[1]);
    s.Password = decodeComponent(parts[2]);
    s.RoomID = *room;
    // Starts from the no-token value, so a link without a token part still carries the server's
    // default token.
    s.resetToken();
    // An empty trailing component (a link ending in "/") means the value is absent, not empty: an
    // empty token would be refused by the server and end the session.
    if (parts.size() >= 5 && !parts[4].isEmpty()) s.Token = decodeComponent(parts[4]);
    // A sixth part overrides DefaultPort2. If it is present but not a valid port, the whole link
    // is refused instead of being ignored.
    if (parts.size() > 5 && !parts[5].isEmpty()) {
        const std::optional<int> port = parseNumber(decodeComponent(parts[5]), MaxPort);
        if (!port) return refuse(link, QStringLiteral("the second port of the session link is not a port number"));
        s.Port2 = *port;
    }
    // The seventh part does the same for DefaultPort3.
    if (parts.size() >= 7 && !parts[6].isEmpty()) {
        const std::optional<int> port = parseNumber(decodeComponent(parts[6]), MaxPort);
        if (!port) return refuse(link, QStringLiteral("the third port of the session link is not a port number"));
        s.Port3 = *port;
    }
    link.kind = LaunchKind::Join;
    // Only a fully parsed join link reaches launch mode 0.
    link.launchMode = 0;
    return link;
}

LaunchLink parsePlayback(const QString& text, const QString& scheme, LaunchLink link) {
    QString address = text;
    if (scheme == QLatin1String(HttpsPlaybackScheme))
        address.replace(QStringLiteral("vc8https:"), QStringLiteral("https:"), Qt::CaseInsensitive);
    else
        address.replace(QStringLiteral("vc8http:"), QStringLiteral("http:"), Qt::CaseInsensitive);
    // Logs the rewritten address, masked, in addition to the original text logged by
    // parseLaunchLink.
    link.logLines << QStringLiteral("url: ") + maskLaunchLinkForLog(address);
    const QUrl url(address, QUrl::TolerantMode);
    // A recording link needs a host; a link without a host is refused.
    if (!url.isValid() || url.host().isEmpty())
        return refuse(link, QStringLiteral("the recording link is malformed"));
    link.session.PlaybackURL = url;
    link.kind = LaunchKind::Playback;
    link.launchMode = 1;
    return link;
}

LaunchLink recordingFile(const QString& path) {
    LaunchLink link;
    link.kind = LaunchKind::RecordingFile;
    link.launchMode = 3;
    // Relative paths are resolved against the current working folder, and cleanPath folds "." and
    // ".." parts. Neither the existence nor the extension of the file is checked.
    link.recordingPath = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return link;
}

}  // namespace

void LaunchLink::applyTo(SessionParameters& target) const {
    switch (kind) {
    case LaunchKind::Join: {
        // Saves ConnectedPort and PlaybackURL first, because the whole-struct assignment below
        // would overwrite them.
        const int connectedPort = target.ConnectedPort;
        const QUrl playbackUrl = target.PlaybackURL;
        target = session;
        target.ConnectedPort = connectedPort;
        target.PlaybackURL = playbackUrl;
        break;
    }
    case LaunchKind::Playback:
        // Leaves every connection field of the target untouched.
        target.PlaybackURL = session.PlaybackURL;
        break;
    // These kinds carry nothing for the session: a recording path is read from recordingPath
    // instead.
    case LaunchKind::Ignored:
    case LaunchKind::RecordingFile:
    case LaunchKind::Invalid:
        break;
    }
}

LaunchLink parseLaunchLink(const QString& argument) {
    // Surrounding whitespace is dropped first. A blank argument then yields a default, Ignored
    // link.
    const QString text = argument.trimmed();
    if (text.isEmpty()) return {};
    const QString scheme = schemeOf(text);
    // Text without a scheme is taken as a file path.
    if (scheme.isEmpty()) return recordingFile(text);
    if (scheme == QLatin1String("file")) {
        const QString path = QUrl(text).toLocalFile();
        // A file: URL that gives no local path is ignored rather than refused.
        return path.isEmpty() ? LaunchLink{} : recordingFile(path);
    }

    LaunchLink link;
    // Even a link of a foreign scheme keeps this masked log line, though its kind stays Ignored.
    link.logLines << QStringLiteral("url = ") + maskLaunchLinkForLog(text);
    if (scheme == QLatin1String(JoinScheme)) return parseJoin(text, link);
    if (scheme == QLatin1String(HttpPlaybackScheme) || scheme == QLatin1String(HttpsPlaybackScheme))
        return parsePlayback(text, scheme, link);
    return link;
}

QString invalidUrlMessage() {
    return QStringLiteral(
               "The URL for your session is either invalid or contains invalid characters. \n\nPlease contact "
               "Veltrin Support for help at ") +
           QLatin1String(branding::SupportEmail);
}

// Works on any scheme. It masks a user-info password in the authority and, for join links, the
// third path part.
QString maskLaunchLinkForLog(const QString& link) {
    const qsizetype separator = link.indexOf(QStringLiteral("://"));
    if (separator < 0) return link;
    const qsizetype authorityStart = separator + 3;
    const qsizetype pathStart = link.indexOf(u'/', authorityStart);
    // The authority runs from just after "://" up to the next '/', or to the end when there is no
    // path.
    QString authority = link.mid(authorityStart, pathStart < 0 ? -1 : pathStart - authorityStart);
    const qsizetype at = authority.lastIndexOf(u'@');
    const qsizetype colon = authority.indexOf(u':');
    // Only a ':' before the last '@' marks a password, e.g. "bob:pw@h" becomes "bob:****@h". A
    // host:port without '@' is left as it is.
    if (at >= 0 && colon >= 0 && colon < at)
        authority = authority.left(colon + 1) + QLatin1String(PasswordMask) + authority.mid(at);

    QString masked = link.left(authorityStart) + authority;
    if (pathStart < 0) return masked;
    QString path = link.mid(pathStart);
    // schemeOf lower-cases, so a join link in any letter case is masked.
    if (schemeOf(link) == QLatin1String(JoinScheme)) {
        QStringList parts = path.split(u'/');
        // "/alice/secret/17" splits into "", "alice", "secret" and "17", so parts[2] is the
        // password. An empty password stays empty.
        if (parts.size() > 2 && !parts[2].isEmpty()) parts[2] = QLatin1String(PasswordMask);
        path = parts.join(u'/');
    }
    return masked + path;
}

}  // namespace veltrin
