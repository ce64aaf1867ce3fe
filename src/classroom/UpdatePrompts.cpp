/*
 * Shows the two update dialogs, each of which sends the user to the download page and then quits
 * the application.
 */
#include "classroom/UpdatePrompts.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "core/UserInterface.h"

namespace veltrin {
namespace {

// Base of both links; each function adds its own query.
constexpr char kDownloadPage[] = "https://www.veltrin.example/downloads";

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void offerUpdate(UserInterface& ui) {
    const int answer = ui.showMessage(
        QStringLiteral("Update available!"),
        QStringLiteral("A newer updated version of the classroom is available. Would you like to update now?"),
        {QStringLiteral("Yes"), QStringLiteral("No, Not Now.")}, MessageStyle::Informational);
    // Answer 0 is the first button, "Yes"; any other answer leaves the classroom running without
    // opening anything.
    if (answer != 0) return;
    QUrl url(QString::fromLatin1(kDownloadPage));
    // A fixed query: the optional offer carries no server version.
    url.setQuery(QStringLiteral("topic=plugindownload&mac=yes"));
    ui.openUrl(url);
    ui.quit();
}

void requireUpdate(UserInterface& ui, const std::string& serverVersion, const std::string& serverDate) {
    // One button only, so the answer is ignored: whatever the user does, the page opens and the
    // application quits.
    ui.showMessage(QStringLiteral("Update Needed"),
                    QStringLiteral("You are using an outdated version of the virtual classroom. You have to update your "
                                   "application before you can continue. You will be taken to a downloads page to do "
                                   "so. \n\nPlease download and install the latest virtual classroom and then try to "
                                   "connect again."),
                    {QStringLiteral("OK")}, MessageStyle::Informational);
    QUrl url(QString::fromLatin1(kDownloadPage));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("topic"), QStringLiteral("plugindownload"));
    query.addQueryItem(QStringLiteral("mac"), QStringLiteral("yes"));
    // The server's version and date are added as the v and vd items, after the fixed topic and mac
    // items.
    query.addQueryItem(QStringLiteral("v"), qs(serverVersion));
    query.addQueryItem(QStringLiteral("vd"), qs(serverDate));
    url.setQuery(query);
    ui.openUrl(url);
    ui.quit();
}

}  // namespace veltrin
