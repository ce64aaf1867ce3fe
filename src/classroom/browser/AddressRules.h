#pragma once

#include <QString>
#include <QUrl>

namespace veltrin {

// The rules of the guided browser's addresses, apart from any web view so they can be tested
// alone.

// The characters U+0000 and U+000A taken off both ends of an address.
QString trimAddress(const QString& address);

// Whether an address may be loaded: http and https addresses with a host, and about:blank, judged
// by the parsed scheme after trimming. Everything else (file:, javascript:, data:, blob:, ftp:,
// view-source:, custom schemes) could run script or show local files, so it is never followed,
// whoever sent it.
bool isFollowableAddress(const QString& address);
bool isFollowableUrl(const QUrl& url);

// What the address field makes of typed text: "http://" in front unless the text holds one of
// "http://", "https://", "ftp://", "ftps://" anywhere (case as typed).
QString normaliseTypedAddress(const QString& typed);

// Whether an address fits the announcement's 200-byte field once percent-encoded. A longer one
// would be cut and send the others elsewhere, so it is loaded locally but not announced.
bool fitsAnnouncement(const QString& address);

// The kinds of navigation the web view reports before it happens.
enum class NavigationKind { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };

// Navigations a moderator's guided browser announces to the room.
bool isAnnouncedNavigation(NavigationKind kind, bool moderator);

// The moderator tips page: `base` (the support site's page, or $VELTRIN_TIPS_URL when set) with
// the query keys v, vd, uid and utid.
QUrl tipsAddress(int uid, int userTypeId);
QString defaultTipsBase();

}  // namespace veltrin
