#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace veltrin {

// What the library asks of the desktop: a file to upload, the Downloads folder and opening a
// downloaded file. The real one uses dialogs and the desktop's default applications; tests record.
class LibraryDesktop {
public:
    virtual ~LibraryDesktop() = default;
    // One existing file; nothing when the user cancels. `fileTypes` limits the choice ("pdf"), empty: any.
    virtual std::optional<QString> selectFileToUpload(const QStringList& fileTypes) = 0;
    virtual QString downloadsFolder() = 0;
    virtual void openFile(const QString& path) = 0;
};

// Dialogs over `parent`, the user's Downloads folder (made when missing), the default application.
class DesktopLibrary final : public LibraryDesktop {
public:
    explicit DesktopLibrary(QWidget* parent) : parent_(parent) {}
    std::optional<QString> selectFileToUpload(const QStringList& fileTypes) override;
    QString downloadsFolder() override;
    void openFile(const QString& path) override;

private:
    QWidget* parent_;
};

}  // namespace veltrin
