/*
 * Gives the library desktop access through Qt: a native file dialog for uploads, a Downloads
 * folder, and opening files with the system's default application.
 */
#include "classroom/library/LibraryDesktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

namespace veltrin {

std::optional<QString> DesktopLibrary::selectFileToUpload(const QStringList& fileTypes) {
    QString filter;
    if (!fileTypes.isEmpty()) {
        QStringList patterns;
        // The types pdf and txt give the filter "*.pdf *.txt"; no types means no filter.
        for (const QString& t : fileTypes) patterns << QStringLiteral("*.") + t;
        filter = patterns.join(QLatin1Char(' '));
    }
    const QString path = QFileDialog::getOpenFileName(parent_, QString(), QString(), filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

QString DesktopLibrary::downloadsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Falls back to Downloads in the home folder when Qt has no download location; mkpath creates
    // the folder if it is missing.
    if (folder.isEmpty()) folder = QDir::home().filePath(QStringLiteral("Downloads"));
    QDir().mkpath(folder);
    return folder;
}

void DesktopLibrary::openFile(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace veltrin
