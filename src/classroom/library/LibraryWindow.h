#pragma once

#include <QPointer>
#include <QWidget>

#include "classroom/library/LibraryFeature.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace veltrin {

// The icon of a library entry by its file type ("fi_pdf.png" …, "fi_any.png" when none fits);
// web-page types only in the documents and links windows.
QString libraryIconName(const std::string& fileType, bool webTypes);

// One library window: documents, "Web Links" or presentations. A table of the feature's list —
// name and details, the type icon, launch and (for moderators) delete — and for presentations the
// tag filter, the no-files panel and the upload panel with its progress. The feature keeps the
// state; this only shows it and forwards the user's clicks.
class LibraryWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    enum Column { NameColumn, LaunchColumn, DeleteColumn };

    LibraryWindow(LibraryFeature& feature, LibraryKind kind, QWidget* parent);

    void showCentred();
    void refresh();
    void refreshUpload();

    QTableWidget* table() const { return table_; }
    QLineEdit* tagEdit() const { return tagEdit_; }
    QProgressBar* progress() const { return progress_; }
    QWidget* noFilesPanel() const { return noFiles_; }
    QWidget* uploadPanel() const { return uploadPanel_; }

private:
    LibraryFeature& feature_;
    LibraryKind kind_;
    QTableWidget* table_ = nullptr;
    QLineEdit* tagEdit_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* noFiles_ = nullptr;
    QWidget* uploadPanel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QProgressBar* bytes_ = nullptr;
};

}  // namespace veltrin
