/*
 * Finds the resource files. resourceRoot tries the environment variable, then the installed folder
 * relative to the executable, then the build path compiled into the program. resourcePath joins a
 * folder and a bare name under that root and answers empty unless a regular file exists there.
 */
#include "core/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace veltrin {

QString resourceRoot() {
    const QString fromEnvironment = qEnvironmentVariable("VELTRIN_RESOURCES");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    // applicationDirPath needs an application object. Without one, the installed location is
    // skipped.
    if (QCoreApplication::instance()) {
        const QString installed =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/veltrin/resources"));
        if (QFileInfo(installed).isDir()) return QDir::cleanPath(installed);
    }
    return QStringLiteral(VELTRIN_BUILD_RESOURCES_DIR);
}

QString resourcePath(const char* folder, const QString& name) {
    // A leading '.' refuses both ".." and hidden names. Refusing both separators stops any name
    // from reaching another folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')))
        return {};
    const QString path = QDir(resourceRoot()).filePath(QLatin1String(folder) + QLatin1Char('/') + name);
    // Directories and missing files both give an empty string.
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace veltrin
